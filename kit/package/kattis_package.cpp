// The Kattis problem package (legacy version of the format), as its public description has it:
//   problem.yaml, .timelimit, problem_statement/ (the statement folder, when there is one),
//   data/testdata.yaml, data/sample/ (scoring 0), data/secret/ with one group a subtask
//   (subtaskK-NAME/, smallest first) whose testdata.yaml gives its points and its subtask to the
//   input validator; a test in several groups is written in the first and linked from the
//   others (a relative symbolic link); input_validators/tree_gates/tree_gates.cpp (the
//   amalgamated validator); submissions/CATEGORY/FILE by each solution's judged results.
// The data part (data/) is write_kattis_data, which `treekit report --export kattis` writes
// alone. Every choice the format leaves open is listed in kit/README.md ("Packages for judge
// systems"). Cost: one write per test and per file. Verified by
// kit/package/tests/package_test.cpp, which reads the layout back.
#include <algorithm>
#include <map>

#include "gate_table.hpp"
#include "package_files.hpp"

namespace package {

namespace {

std::string group_folder(std::size_t k, int gate) {
    return "subtask" + std::to_string(k + 1) + "-" + gate_table[gate].subtask;
}

std::string problem_yaml(const package_input& in) {
    std::string y =
        "# The problem's settings (Kattis problem package format, legacy version). The time "
        "limit,\n# which this version takes from the submissions, is in .timelimit.\n";
    y += "name: " + yaml_quoted(in.title.empty() ? in.name : in.title) + "\n";
    y += "uuid: " + in.uuid + "\n";
    y += "type: scoring\n";
    if (!in.source.empty()) y += "source: " + yaml_quoted(in.source) + "\n";
    if (!in.license.empty()) y += "license: " + yaml_quoted(in.license) + "\n";
    y += "grading:\n  show_test_data_groups: true\n";
    y += "limits:\n  memory: " + std::to_string(in.memory_limit) + "\n";
    return y;
}

std::string root_testdata(bool samples, const std::string& total) {
    return "# The whole: the secret group's verdict and score; the samples' are ignored.\n"
           "on_reject: continue\n"
           "range: 0 " +
           total + "\n" + (samples ? "grader_flags: ignore_sample\n" : "");
}

std::string sample_testdata() {
    return std::string(
               "# The samples: judged, scoring nothing; grader flags of their own (sum, the\n"
               "# grader's default, which DOMjudge also reads), as a group inherits what it does\n"
               "# not set and ignore_sample is for the root alone.\n"
               "on_reject: continue\n"
               "grader_flags: sum\n"
               "accept_score: 0\n"
               "reject_score: 0\n"
               "range: 0 0\n"
               "input_validator_flags: ") +
           yaml_quoted(gate_table[0].subtask) + "\n";
}

std::string secret_testdata(const std::string& total) {
    return "# The subtasks: a submission scores the sum of the groups it passes.\n"
           "on_reject: continue\n"
           "grader_flags: sum accept_if_any_accepted\n"
           "range: 0 " +
           total + "\n";
}

// A group judges every test (on_reject: continue), so that its verdict is the worst of them,
// as the submissions' folders are sorted; `break` would give the first failure's.
std::string group_testdata(int gate, double points) {
    const gate_constants& g = gate_table[gate];
    const std::string p = number_text(points);
    return "# Subtask " + std::string(g.subtask) + " (" + g.name +
           ", n <= " + std::to_string(g.bound) + "): " + p +
           " points when every test passes.\n"
           "on_reject: continue\n"
           "grader_flags: min\n"
           "accept_score: " +
           p + "\nreject_score: 0\nrange: 0 " + p +
           "\ninput_validator_flags: " + yaml_quoted(g.subtask) + "\n";
}

}  // namespace

bool write_kattis_data(package_sink& out,
                       const std::vector<double>& points,
                       const std::vector<written_test>& samples,
                       const std::vector<written_test>& tests,
                       std::string& error) {
    double sum = 0;
    for (double p : points) sum += p;
    const std::string total = number_text(sum);
    if (!out.folder("data", error) ||
        !out.file("data/testdata.yaml", root_testdata(!samples.empty(), total), error))
        return false;
    if (!samples.empty()) {
        if (!out.folder("data/sample", error) ||
            !out.file("data/sample/testdata.yaml", sample_testdata(), error))
            return false;
        for (const written_test& t : samples)
            if (!out.file("data/sample/" + t.source->name + ".in", t.content, error) ||
                !out.file("data/sample/" + t.source->name + ".ans", t.answer, error))
                return false;
    }
    if (!out.folder("data/secret", error) ||
        !out.file("data/secret/testdata.yaml", secret_testdata(total), error))
        return false;
    std::map<std::string, std::string> home;  // test name -> the group folder holding its files
    std::size_t k = 0;
    for (int gate : subtask_order()) {
        std::vector<const written_test*> held;
        for (const written_test& t : tests)
            for (int s : t.source->subtasks)
                if (s == gate) held.push_back(&t);
        if (held.empty()) continue;  // a subtask of 0 points without tests (checked before)
        const std::string dir = "data/secret/" + group_folder(k++, gate);
        if (!out.folder(dir, error) ||
            !out.file(dir + "/testdata.yaml", group_testdata(gate, points[gate]), error))
            return false;
        for (const written_test* t : held) {
            const std::string stem = dir + "/" + t->source->name;
            const auto [it, first] = home.emplace(t->source->name, dir);
            const std::string earlier = it->second + "/" + t->source->name;
            if (first ? !out.file(stem + ".in", t->content, error) ||
                            !out.file(stem + ".ans", t->answer, error)
                      : !out.same_as(stem + ".in", earlier + ".in", error) ||
                            !out.same_as(stem + ".ans", earlier + ".ans", error))
                return false;
        }
    }
    return true;
}

namespace {

// The submissions folder a solution belongs in by its results on the subtasks that have
// tests (each as the checker's default grader aggregates its runs), as the checker's own
// aggregation gives it: accepted when it passes all, partially accepted when some, else the
// worst error in the checker's order (RTE and MLE, then TLE, then WA); "" for one that did not
// compile.
std::string category(const solution& s, const std::vector<written_test>& tests) {
    bool all = true, some = false, crash = false, slow = false;
    for (int g = 0; g < gate_count; ++g) {
        bool has_tests = false;
        for (const written_test& t : tests)
            for (int sub : t.source->subtasks) has_tests = has_tests || sub == g;
        const judged r = s.results[g];
        if (r == judged::CE) return "";
        if (!has_tests) continue;
        all = all && r == judged::AC;
        some = some || r == judged::AC;
        crash = crash || r == judged::RTE || r == judged::MLE;
        slow = slow || r == judged::TLE;
    }
    if (all) return "accepted";
    if (some) return "partially_accepted";
    return crash ? "run_time_error" : slow ? "time_limit_exceeded" : "wrong_answer";
}

// Whether the Kattis format knows the language of `file` by its name (the extensions of the
// languages its checker runs); a shell script or a bare executable it does not.
bool known_language(const std::string& file) {
    static const char* const extensions[] = {
        ".c",  ".cc",   ".C",   ".cpp", ".cxx",  ".c++", ".cs", ".cob",  ".fs",  ".go",
        ".hs", ".java", ".js",  ".kt",  ".lisp", ".cl",  ".ml", ".m",    ".pas", ".php",
        ".pl", ".py",   ".py2", ".py3", ".rb",   ".rs",  ".sc", ".scala"};
    const std::size_t dot = file.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    const std::string ext = file.substr(dot);
    for (const char* e : extensions)
        if (ext == e) return true;
    return false;
}

bool write_submissions(package_sink& out,
                       const package_input& in,
                       const std::vector<written_test>& tests,
                       notes& said,
                       std::string& error) {
    const std::string dir = "submissions";
    if (!out.folder(dir, error)) return false;
    bool accepted = false;
    std::map<std::string, bool> made;
    for (const solution& s : in.solutions) {
        const std::string c = category(s, tests), file = file_name_of(s.path);
        if (c.empty()) {
            said.push_back("solution " + file + " did not compile (CE): left out of submissions/");
            continue;
        }
        if (!known_language(file)) {
            said.push_back("solution " + file +
                           " is in no language the Kattis format knows by its file name: left "
                           "out of submissions/, where nothing would run it");
            continue;
        }
        if (c == "run_time_error" &&
            std::find(s.results.begin(), s.results.end(), judged::MLE) != s.results.end() &&
            std::find(s.results.begin(), s.results.end(), judged::RTE) == s.results.end())
            said.push_back("solution " + file +
                           " fails by MLE: in run_time_error/, as the legacy format has no "
                           "folder for it");
        accepted = accepted || c == "accepted";
        if (!made[c] && !out.folder(dir + "/" + c, error)) return false;
        made[c] = true;
        if (!out.file(dir + "/" + c + "/" + file, s.source, error)) return false;
    }
    if (!accepted)
        said.push_back(
            "no solution passes every subtask: the format wants one in "
            "submissions/accepted/");
    return true;
}

bool lowercase_name(const std::string& s) {
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    return !s.empty();
}

}  // namespace

bool write_kattis_into(package_sink& out,
                       const package_input& in,
                       const std::vector<written_test>& samples,
                       const std::vector<written_test>& tests,
                       notes& said,
                       std::string& error) {
    if (!out.file("problem.yaml", problem_yaml(in), error) ||
        !out.file(".timelimit", number_text(in.time_limit) + "\n", error))
        return false;
    if (!in.statement_dir.empty()) {
        if (!copy_folder(in.statement_dir, out, "problem_statement", error)) return false;
    } else {
        said.push_back("no statement: the format's checker reports problem_statement/ missing");
    }
    if (!in.license.empty() && in.license != "unknown" && in.license != "public domain" &&
        in.source.empty())
        said.push_back("license " + in.license +
                       " without a source: the format's checker wants a rights owner");
    return write_kattis_data(out, points_of(in), samples, tests, error) &&
           out.folder("input_validators", error) &&
           out.folder("input_validators/tree_gates", error) &&
           out.file("input_validators/tree_gates/tree_gates.cpp", validator_source(), error) &&
           write_submissions(out, in, tests, said, error);
}

bool write_kattis_package(const package_input& in,
                          const std::string& out,
                          std::string& error,
                          const package_options& options,
                          notes* said) {
    notes local;
    notes& n = said ? *said : local;
    if (!write_staged(in, out, options, &n, error, write_kattis_into)) return false;
    std::string leaf = file_name_of(out.substr(0, out.find_last_not_of('/') + 1));
    // An archive is named as its folder would be, and DOMjudge takes the problem's id from it.
    const bool zip_name =
        options.zip && leaf.size() > 4 && leaf.compare(leaf.size() - 4, 4, ".zip") == 0;
    if (zip_name) leaf.resize(leaf.size() - 4);
    if (!lowercase_name(leaf))
        n.push_back("the package " + std::string(options.zip ? "archive " : "folder ") + leaf +
                    (zip_name ? ".zip" : "") +
                    ": the format wants its name of lowercase letters and digits only");
    return true;
}

}  // namespace package

// Defined in the file the build amalgamates (amalgamate.cmake).
extern const char tree_gates_source[];

const char* package::validator_source() {
    return tree_gates_source;
}
