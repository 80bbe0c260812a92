// The checks of a package's input that both formats need (see check_input in
// package_files.hpp): each refusal names the part and what is accepted. Cost: one scan of each
// test's text. Verified by kit/package/tests/package_test.cpp (a table of refusals, each by
// its message, for both writers).
#include <cmath>
#include <memory>
#include <set>

#include "canonical_text.hpp"
#include "gate_table.hpp"
#include "input_reader.hpp"
#include "package_files.hpp"
#include "text.hpp"

namespace package {

namespace {

// The longest test name: NAME.ans within the 255 bytes of a file name.
constexpr std::size_t longest_name = 251;

// The ranges are spelled out, so the result does not depend on the locale, and a byte of 0x80 or
// more matches none of them whether char is signed or not.
bool alnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Lists the subtask names in gate_table order, the order in which points and results are expected,
// so a message about a wrong count also shows how to line the values up.
std::string subtask_list() {
    std::string s;
    for (const gate_constants& g : gate_table) s += std::string(s.empty() ? "" : ", ") + g.subtask;
    return s;
}

// The strict rule for a whole package: whole points, none negative, adding up to 100. The count is
// tested first because the loop indexes `points` by gate. check_data repeats the count and sign
// tests on doubles but asks for no total.
bool check_points(const package_input& in, std::string& error) {
    if (in.points.size() != static_cast<std::size_t>(gate_count)) {
        error = "points: one value per subtask is needed (" + subtask_list() + "), got " +
                std::to_string(in.points.size());
        return false;
    }
    int sum = 0;
    // Built alongside the sum so that a wrong total is shown with its parts: 40 and 50 with the
    // rest 0 are refused as 90, followed by each subtask's share.
    std::string each;
    for (int g = 0; g < gate_count; ++g) {
        if (in.points[g] < 0) {
            error = "points of subtask " + std::string(gate_table[g].subtask) +
                    " must be 0 or more, not " + std::to_string(in.points[g]);
            return false;
        }
        sum += in.points[g];
        each += std::string(each.empty() ? "" : ", ") + gate_table[g].subtask + " " +
                std::to_string(in.points[g]);
    }
    if (sum != 100) {
        error = "points add up to " + std::to_string(sum) + ", not 100 (" + each + ")";
        return false;
    }
    return true;
}

// Stops at the first fault, so `error` names one problem at a time. An empty title, source or
// license passes here, since plain_text accepts an empty string; an empty name does not.
bool check_fields(const package_input& in, std::string& error) {
    const std::string fault = name_fault(in.name);
    if (!fault.empty()) {
        error = "problem name '" + escaped(in.name) + "' " + fault;
        return false;
    }
    const std::pair<const char*, const std::string*> texts[] = {
        {"title", &in.title}, {"source", &in.source}, {"license", &in.license}};
    for (const auto& [what, text] : texts)
        if (!plain_text(*text)) {
            error = std::string(what) + " '" + escaped(*text) + "' is not one line of UTF-8 text";
            return false;
        }
    static const char* const licenses[] = {"unknown",  "public domain", "cc0",       "cc by",
                                           "cc by-sa", "educational",   "permission"};
    // No license at all is accepted. The loop has no early exit because it also collects the full
    // list of names for the refusal.
    bool known = in.license.empty();
    std::string names;
    for (const char* l : licenses) {
        known = known || in.license == l;
        names += std::string(names.empty() ? "" : ", ") + l;
    }
    if (!known) {
        error = "license '" + escaped(in.license) + "' is not one of: " + names;
        return false;
    }
    // Written as !(x > 0) so that a NaN, which fails every comparison, is refused too; isfinite
    // then catches infinity.
    if (!(in.time_limit > 0) || !std::isfinite(in.time_limit) || in.memory_limit <= 0) {
        error = "the time limit (" + number_text(in.time_limit) + " s) and the memory limit (" +
                std::to_string(in.memory_limit) + " MiB) must be above 0";
        return false;
    }
    // The length is tested first and the loop stops at the first bad character. Groups of 8, 4, 4,
    // 4 and 12 digits put the dashes at 8, 13, 18 and 23. Upper-case hex digits are refused, and
    // the version digit is not looked at.
    bool uuid_ok = in.uuid.size() == 36;
    for (std::size_t i = 0; uuid_ok && i < in.uuid.size(); ++i) {
        const char c = in.uuid[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        uuid_ok = dash ? c == '-' : (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    }
    if (!uuid_ok) {
        error = "uuid '" + escaped(in.uuid) + "' is not a uuid (8-4-4-4-12 lowercase hex digits)";
        return false;
    }
    return check_points(in, error);
}

// The text of `t` in canonical form: the numbers as the gates' reader reads them. False with
// `why` when it cannot be (a read fails, or text follows the last parent).
bool canonical_text_of(const std::string& text, std::string& out, std::string& why) {
    const auto in = std::make_unique<input_reader>(text.data(), text.size());
    int64_t n = 0, p = 0;
    // n is bounded before the loop, as it decides how many parents are read and how long `out`
    // grows.
    if (!in->read(n) || n < 1 || n > largest_gate_bound()) {
        why = "its n cannot be read as a tree's";
        return false;
    }
    out = std::to_string(n) + "\n";
    // Node 1 is the root and has no parent, so reading starts at node 2. For n = 3 with parents 1
    // and 1 the result is "3\n1 1\n"; for n = 1 the loop does not run and "1\n" is the whole text.
    for (int64_t u = 2; u <= n; ++u) {
        if (!in->read(p)) {
            why = "parent " + std::to_string(u) + " cannot be read";
            return false;
        }
        out += std::to_string(p) + (u == n ? "\n" : " ");
    }
    if (!in->only_space_left()) {
        why = "text follows the last parent";
        return false;
    }
    // The loop above does not judge the values of the parents, so the rebuilt text goes through
    // the same check that check_test applies to an original. A null `what` means that it found no
    // departure.
    const canonical::departure d = canonical::check(out.data(), out.size());
    if (d.what != nullptr) {
        why = std::string("its numbers do not make one (") + d.what + ")";
        return false;
    }
    return true;
}

// `t` as it will be written, into `w`; false with `error` on a bad name, answer or text.
bool check_test(const test_case& t,
                bool sample,
                const package_options& options,
                written_test& w,
                std::string& error) {
    const std::string kind = sample ? "sample " : "test ";
    const std::string fault = name_fault(t.name);
    if (!fault.empty()) {
        error = kind + "name '" + escaped(t.name) + "' " + fault;
        return false;
    }
    // One trailing newline is allowed and nothing after it: "7" and "7\n" pass, while "7\n\n" is
    // refused because 1 + 1 < 3. An answer whose first line is empty is refused as well.
    const std::string_view answer = first_line(t.answer);
    if (answer.empty() || answer.size() + 1 < t.answer.size()) {
        error = kind + t.name + ": its answer must be one line, not '" + shortened(t.answer) + "'";
        return false;
    }
    // The set catches a gate listed twice, and the range test keeps later code from indexing
    // gate_table out of bounds.
    std::set<int> seen;
    for (int g : t.subtasks)
        if (g < 0 || g >= gate_count || !seen.insert(g).second) {
            error = kind + t.name + ": subtask " + std::to_string(g) + " is not a gate of the " +
                    "table, or is named twice";
            return false;
        }
    // A sample must be in gate 0 and may list other gates besides; a secret test needs at least
    // one gate, whichever it is.
    if (sample ? seen.count(0) == 0 : seen.empty()) {
        error = sample ? kind + t.name + " is not in subtask " + gate_table[0].subtask +
                             ": the package's validator would refuse it"
                       : kind + t.name + " is in no subtask";
        return false;
    }
    // `w` keeps a pointer to the caller's test, not a copy, so the input must outlive the written
    // tests. The answer is stored with exactly one newline, whether or not it came with one.
    w.source = &t;
    w.answer = std::string(answer) + "\n";
    // Text that is already canonical is taken byte for byte, even when options.canonical is set;
    // only text that departs from the form is rebuilt.
    const canonical::departure d = canonical::check(t.content.data(), t.content.size());
    if (d.what == nullptr) {
        w.content = t.content;
        return true;
    }
    const std::string where = std::string(d.what) + " (line " + std::to_string(d.line) + ")";
    std::string why;
    if (!options.canonical) {
        error = kind + t.name + " is not in canonical form: " + where +
                "; --canonical writes it canonically";
        return false;
    }
    if (!canonical_text_of(t.content, w.content, why)) {
        error = kind + t.name + " is not in canonical form (" + where +
                ") and cannot be written so: " + why;
        return false;
    }
    return true;
}

}  // namespace

// Indexed by the enumerator's value, so the strings must stay in the order of `judged`, and a new
// verdict needs its string at the same position.
const char* judged_text(judged j) {
    static const char* const text[] = {"AC", "WA", "TLE", "RTE", "MLE", "CE"};
    return text[static_cast<int>(j)];
}

// Fills `samples` and `tests` in step with the input lists, entry i from entry i. On failure they
// may be only partly filled, so callers must not use them then.
bool check_data(const std::vector<double>& points,
                const std::vector<test_case>& in_samples,
                const std::vector<test_case>& in_tests,
                const package_options& options,
                std::vector<written_test>& samples,
                std::vector<written_test>& tests,
                std::string& error) {
    if (points.size() != static_cast<std::size_t>(gate_count)) {
        error = "points: one value per subtask is needed (" + subtask_list() + "), got " +
                std::to_string(points.size());
        return false;
    }
    // A NaN fails >= 0 and is caught by the negation; infinity needs the isfinite test.
    for (int g = 0; g < gate_count; ++g)
        if (!(points[g] >= 0) || !std::isfinite(points[g])) {
            error = "points of subtask " + std::string(gate_table[g].subtask) +
                    " must be 0 or more, not " + number_text(points[g]);
            return false;
        }
    // One set serves both lists, so a sample and a secret test cannot share a name either.
    std::set<std::string> names;
    samples.assign(in_samples.size(), {});
    tests.assign(in_tests.size(), {});
    // A single index runs over the samples and then the tests: with 2 samples, i = 1 is the second
    // sample and i = 3 is in_tests[1].
    for (std::size_t i = 0; i < in_samples.size() + in_tests.size(); ++i) {
        const bool sample = i < in_samples.size();
        const test_case& t = sample ? in_samples[i] : in_tests[i - in_samples.size()];
        written_test& w = sample ? samples[i] : tests[i - in_samples.size()];
        if (!check_test(t, sample, options, w, error)) return false;
        // Comes after check_test, so the name is already known to be made of portable characters
        // and goes into the message unescaped.
        if (!names.insert(t.name).second) {
            error = "two tests are named " + t.name;
            return false;
        }
    }
    // Only secret tests count here: a subtask held by samples alone still has no test. With 0
    // points that is accepted, with more it is refused.
    for (int g = 0; g < gate_count; ++g) {
        bool held = false;
        for (const test_case& t : in_tests)
            for (int s : t.subtasks) held = held || s == g;
        if (!held && points[g] > 0) {
            error = "subtask " + std::string(gate_table[g].subtask) + " has " +
                    number_text(points[g]) + " points and no test";
            return false;
        }
    }
    return true;
}

// The settings are checked before the data, so the total of 100 has already been settled when the
// points go to check_data as doubles.
bool check_input(const package_input& in,
                 const package_options& options,
                 std::vector<written_test>& samples,
                 std::vector<written_test>& tests,
                 std::string& error) {
    if (!check_fields(in, error) ||
        !check_data(points_of(in), in.samples, in.tests, options, samples, tests, error))
        return false;
    std::set<std::string> files;
    for (const solution& s : in.solutions) {
        // Solutions are written under their file names alone, so "a/model.cpp" and "b/model.cpp"
        // collide and are refused as duplicates.
        const std::string file = file_name_of(s.path);
        const std::string fault = name_fault(file);
        if (!fault.empty()) {
            error = "solution name '" + escaped(file) + "' " + fault;
            return false;
        }
        if (!files.insert(file).second) {
            error = "two solutions are named " + file;
            return false;
        }
        if (s.results.size() != static_cast<std::size_t>(gate_count)) {
            error = "solution " + file + ": one result per subtask is needed (" + subtask_list() +
                    "), got " + std::to_string(s.results.size());
            return false;
        }
    }
    return true;
}

// A portable file name, as the Kattis format's rule has it: letters, digits, '_', '.', '-',
// starting with a letter or digit. "" when it is one, else why not.
std::string name_fault(const std::string& name) {
    // Each fault is a phrase that callers put right after the quoted name. The empty case has to
    // come first, since name[0] is read below.
    if (name.empty()) return "is empty";
    if (name.size() > longest_name)
        return "is " + std::to_string(name.size()) + " bytes long (at most " +
               std::to_string(longest_name) + ")";
    // This also refuses ".", ".." and hidden names, and as '/' is not among the accepted
    // characters, a name that passes stays within one folder.
    if (!alnum(name[0])) return "does not start with a letter or digit";
    for (char c : name)
        if (!alnum(c) && c != '_' && c != '.' && c != '-')
            return "holds a byte other than letters, digits, '_', '.' and '-'";
    return "";
}

// Valid UTF-8 with no control character: what a one-line YAML text field may hold.
bool plain_text(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7f) return false;
        // The leading bits give the number of bytes that follow: 0xC3 >> 5 is 6, so one follows. A
        // byte such as 0x80, which can only continue a sequence, matches no case and gives -1.
        const int more = c < 0x80         ? 0
                         : (c >> 5) == 6  ? 1
                         : (c >> 4) == 14 ? 2
                         : (c >> 3) == 30 ? 3
                                          : -1;
        // The last byte of the sequence must lie inside the string: a lone 0xC3 has i + more = 1
        // with size 1 and is refused before the loop below can read past the end.
        if (more < 0 || (more > 0 && i + more >= s.size())) return false;
        for (int k = 1; k <= more; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        i += static_cast<std::size_t>(more) + 1;
    }
    return true;
}

// Different names can give the same result ("a-b" and "ab"), and a name without letters or digits
// gives an empty string; one that passes name_fault has at least its first character.
std::string kattis_short_name(const std::string& name) {
    std::string s;
    for (char c : name)
        if (alnum(c)) s += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
}

}  // namespace package
