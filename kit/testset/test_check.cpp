// One test judged from one snapshot (see test_check.hpp): the snapshot's own facts
// (test_facts: hashes, the numbers by the gates' own reader from memory, the canonical-form
// warnings, the shape), the gates and the probe run on the same bytes, the status and the notes.
// Then the subtask limits and the duplicate groups over a test set. Cost per test: five process
// runs plus O(size); the summaries O(tests * limits). Verified by
// kit/testset/tests/testset_report_test.cpp (fixture rows, stand-in gates, trailing input,
// format warnings, the MISSING hints run through gen_tree and the gates).
#include "test_check.hpp"

#include <algorithm>
#include <map>

#include "gate_table.hpp"
#include "test_facts.hpp"
#include "text.hpp"

namespace {

// Captured output kept in a test_result once it is judged; notes show less still.
constexpr std::size_t kept_capture = 256;
// A length in bytes that includes the three dots capped() puts at the end of a cut note.
constexpr std::size_t note_limit = 200;

bool is_digit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// Whether refusing condition `cond` says nothing about the test: a gate's bound on n below the
// test's n, or a shape check the tree does not meet.
bool expected_refusal(int g, const std::string& cond, const test_result& t, bool tree) {
    // `g` indexes gate_table unchecked, so callers must pass 0..gate_count - 1.
    const gate_constants& c = gate_table[g];
    // Both the size and the condition must fit: with a bound of 50 and n = 200 a range_n refusal
    // is expected, but the same gate refusing for another condition is still worth a note.
    if (t.n_known && t.n > c.bound && cond == c.range_n.text) return true;
    // `tree` matters because perfect_binary is also false for input that is no tree at all; there
    // the refusal does say something about the test.
    if (c.shape == gate_shape::perfect_binary && tree && !t.perfect_binary && cond == c.tree.text)
        return true;
    return false;
}

// An empty part adds neither text nor separator, so callers can pass a result that may be empty
// without testing it first.
void join(std::string& to, const std::string& part, const char* sep = "; ") {
    if (part.empty()) return;
    if (!to.empty()) to += sep;
    to += part;
}

std::string capped(std::string s) {
    if (s.size() <= note_limit) return s;
    // With the limit at 200 this keeps 197 bytes, and the dots bring the note back to exactly 200.
    s.resize(note_limit - 3);
    return s + "...";
}

bool parse_height(const std::string& out, int64_t& h) {
    // is_integer_line must come first: it guarantees at least two characters, which makes out[0]
    // valid, and a newline at the end, which the loop below leaves out. `h` is not touched when
    // this returns false.
    if (!is_integer_line(out) || out[0] == '-' || out.size() > 20) return false;
    h = 0;
    for (std::size_t i = 0; i + 1 < out.size(); ++i) h = h * 10 + (out[i] - '0');
    return true;
}

}  // namespace

const char* status_text(test_status s) {
    switch (s) {
        case test_status::ok:
            return "ok";
        case test_status::differ:
            return "DIFFER";
        case test_status::rejected:
            return "REJECTED";
        case test_status::invalid:
            return "INVALID";
        case test_status::failed:
            return "FAILED";
        case test_status::unreadable:
            return "UNREADABLE";
    }
    // Reached only by a value that is none of the enumerators. As the switch has no default, a
    // compiler can warn when a new status is given no text.
    return "";
}

bool is_integer_line(std::string_view s) {
    // The shortest valid line is one digit and its newline.
    if (s.size() < 2 || s.back() != '\n') return false;
    // `i` is the first digit and `end` the newline. For "-\n" both are 1, so a lone sign is turned
    // down before s[i] is taken for a digit.
    std::size_t i = s[0] == '-' ? 1 : 0;
    const std::size_t end = s.size() - 1;
    if (i == end) return false;
    // "0\n" passes and "07\n" does not. Together with the ban on "-0" below, this leaves one
    // spelling for each number, which lets decide_status compare sums as text.
    if (s[i] == '0' && end - i > 1) return false;
    if (s[0] == '-' && s[i] == '0') return false;
    // A blank, a carriage return or a second newline before the last one fails here too, so the
    // text is a single line.
    for (; i < end; ++i)
        if (!is_digit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

gate_result classify_gate(int gate, run_outcome run) {
    gate_result r;
    // `run` is moved from here on; `o` refers to the copy kept in the result.
    r.run = std::move(run);
    const run_outcome& o = r.run;
    // Both flags stay false, which decide_status counts as a failure and check_test describes in
    // the notes.
    if (!o.exited()) return r;
    // A capture that was cut cannot show that the integer was all the gate printed, and any byte
    // on standard error spoils an acceptance even with a good answer.
    if (o.exit_status == 0 && o.err_bytes == 0 && !o.out_cut() && is_integer_line(o.out)) {
        r.accepted = true;
        r.sum = o.out.substr(0, o.out.size() - 1);
    } else if (o.exit_status == 1) {
        // Exit status 1 alone is not a refusal: the first diagnostic line must also match one of
        // the gate's check sites, or the run stays a failure.
        const gate_constants& c = gate_table[gate];
        const std::string_view line = first_line(o.err);
        for (const check_site& site :
             {c.read_n, c.range_n, c.read_parent, c.range_parent, c.tree, c.trailing_input}) {
            if (site.line == 0) continue;
            const std::string where = std::string(c.source) + ":" + std::to_string(site.line) + ":";
            if (line.find(where) != std::string_view::npos &&
                line.find(std::string("'") + site.text + "'") != std::string_view::npos) {
                r.refused = true;
                r.condition = site.text;
                break;
            }
        }
    }
    return r;
}

test_status decide_status(const std::vector<gate_result>& gates,
                          const probe_result& probe,
                          bool trailing) {
    // A probe that did not run is no failure; check_test skips it when no gate accepts.
    bool any_accepted = false, differ = false, failure = probe.ran && !probe.ok;
    // Points into `gates`, so nothing is copied. Every later accepted sum is compared with this
    // first one, which is enough to find any disagreement.
    const std::string* first_sum = nullptr;
    for (const gate_result& r : gates) {
        failure = failure || (!r.accepted && !r.refused);
        if (!r.accepted) continue;
        any_accepted = true;
        if (!first_sum) first_sum = &r.sum;
        differ = differ || r.sum != *first_sum;
    }
    // The order of these tests decides between causes: if two gates print 12 and 13 while a third
    // crashes, the result is FAILED, not DIFFER.
    if (failure) return test_status::failed;
    if (!any_accepted) return test_status::rejected;
    if (differ) return test_status::differ;
    // The size test comes first so that a vector shorter than the gate table is not read past its
    // end.
    if (gates.size() <= static_cast<std::size_t>(gate_full_id) || !gates[gate_full_id].accepted)
        return test_status::invalid;
    return trailing ? test_status::rejected : test_status::ok;
}

namespace {

// A gate's run that neither accepts nor refuses, in words: "gate_500 exit 1: what it said".
std::string gate_failure(int g, const gate_result& r, const run_options& limits) {
    std::string why = std::string(gate_table[g].name) + " " + how_it_ended(r.run, limits);
    const run_outcome& o = r.run;
    if (o.exited()) {
        // An exit 0 with a proper integer line still gets here if standard error was not empty or
        // the output was cut; it then takes the next branch, which quotes the diagnostic if there
        // is one. For other exit statuses how_it_ended has to say enough.
        if (o.exit_status == 0 && !is_integer_line(o.out))
            why += " with the answer " + shortened(first_line(o.out), 40);
        else if (o.exit_status == 0 || o.exit_status == 1)
            why += o.err.empty() ? std::string(" without a diagnostic")
                                 : ": " + shortened(first_line(o.err), 60);
    }
    return why;
}

// The probe on the snapshot, and what is wrong with its run in `failures`.
probe_result run_probe(const shared_input& input,
                       const tool_set& tools,
                       const run_options& limits,
                       const snapshot_facts& f,
                       std::string& failures) {
    probe_result p;
    p.ran = true;
    const run_outcome o = input.run({tools.path(probe_name)}, limits);
    int64_t h = 0;
    if (o.exited_ok() && parse_height(o.out, h)) {
        // Set even when the height disagrees with the walk, so check_test still records what the
        // probe printed while the status becomes FAILED.
        p.height_known = true;
        p.height = h;
        // When the test is not a tree there is no walked height to compare with, and a well-formed
        // height is enough.
        p.ok = !f.tree || h == f.walked_height;
        if (!p.ok)
            join(failures, std::string(probe_name) + " prints " + std::to_string(h) +
                               ", the tree's height is " + std::to_string(f.walked_height));
    } else {
        std::string why = std::string(probe_name) + " " + how_it_ended(o, limits);
        if (o.exited_ok()) why += " with the answer " + shortened(first_line(o.out), 40);
        join(failures, why);
    }
    return p;
}

// The refusals that say something about an ok test, grouped by condition text:
// "gate_500, gate_50 refuse: CONDITION".
std::string telling_refusals(const test_result& t, bool tree) {
    // A vector rather than a map, so that the groups come out in the gate table's order.
    std::vector<std::pair<std::string, std::string>> groups;  // condition, gate names
    for (int g = 0; g < gate_count; ++g) {
        const gate_result& r = t.gates[g];
        if (!r.refused || expected_refusal(g, r.condition, t, tree)) continue;
        auto it = std::find_if(groups.begin(), groups.end(),
                               [&](const auto& e) { return e.first == r.condition; });
        if (it == groups.end())
            groups.push_back({r.condition, gate_table[g].name});
        else
            it->second += std::string(", ") + gate_table[g].name;
    }
    std::string notes;
    // A comma in the names means more than one gate, which picks the verb: "gate_500 refuses", but
    // "gate_500, gate_50 refuse".
    for (const auto& e : groups)
        join(notes, e.second + " refuse" + (e.second.find(',') == std::string::npos ? "s" : "") +
                        ": " + e.first);
    return notes;
}

// The notes of a test whose status is decided.
std::string status_notes(const test_result& t,
                         const snapshot_facts& f,
                         const std::string& failures) {
    // Relies on check_test having stored one result per gate, in table order.
    const gate_result& full = t.gates[gate_full_id];
    bool any_accepted = false;
    for (const gate_result& r : t.gates) any_accepted = any_accepted || r.accepted;
    std::string notes;
    if (t.status == test_status::failed) return failures;
    // Since the status is not FAILED, each gate that did not accept has refused, so gate_full has
    // a condition to show here and in the INVALID note below.
    if (t.status == test_status::rejected && !any_accepted) return full.condition;
    if (t.status == test_status::differ) {
        for (int g = 0; g < gate_count; ++g)
            if (t.gates[g].accepted)
                join(notes, std::string(gate_table[g].name) + " " + t.gates[g].sum, ", ");
        return notes;
    }
    if (t.status == test_status::invalid)
        return std::string(gate_table[gate_full_id].name) + " refuses: " + full.condition;
    if (t.status == test_status::rejected)  // accepted, but trailing input
        notes = "trailing input after the last parent: " + shortened(f.trailing_text, 30);
    // Reached by ok tests, and by tests rejected for trailing input, whose note then goes on with
    // the other gates' refusals.
    join(notes, telling_refusals(t, f.tree));
    return notes;
}

// Keeps little of each capture: a set of many tests must not hold 64 KiB per tool run.
void trim_captures(test_result& t) {
    for (gate_result& r : t.gates) {
        if (r.run.out.size() > kept_capture) r.run.out.resize(kept_capture);
        if (r.run.err.size() > kept_capture) r.run.err.resize(kept_capture);
        // resize leaves the capacity as it was; this asks for the memory itself to be given back.
        r.run.out.shrink_to_fit();
        r.run.err.shrink_to_fit();
    }
}

}  // namespace

test_result check_test(const std::string& name,
                       const std::string& path,
                       const std::string& content,
                       const tool_set& tools,
                       const run_options& limits) {
    test_result t;
    t.name = name;
    t.path = path;
    // Runs before the gates are judged because it fills in n, trailing and perfect_binary, which
    // the status and the notes rely on.
    const snapshot_facts f = read_facts(content, t);
    const shared_input input(content);
    bool any_accepted = false;
    std::string failures;
    for (int g = 0; g < gate_count; ++g) {
        t.gates.push_back(classify_gate(g, input.run({tools.path(gate_table[g].name)}, limits)));
        // Refers into t.gates, so it holds only until the next push_back; it must not outlive this
        // turn of the loop.
        const gate_result& r = t.gates.back();
        any_accepted = any_accepted || r.accepted;
        if (!r.accepted && !r.refused) join(failures, gate_failure(g, r, limits));
    }
    // Left at its defaults when no gate accepts, so the height stays unknown.
    probe_result probe;
    if (any_accepted) probe = run_probe(input, tools, limits, f, failures);
    t.height_known = probe.height_known;
    t.height = probe.height;
    t.status = decide_status(t.gates, probe, t.trailing);
    const gate_result& full = t.gates[gate_full_id];
    if (full.accepted) {
        t.sum = full.sum;
    } else {
        // Takes the first accepting gate's sum. An accepted sum has at least one digit, so an
        // empty t.sum means none was found yet.
        for (const gate_result& r : t.gates)
            if (r.accepted && t.sum.empty()) t.sum = r.sum;
    }
    t.notes = capped(status_notes(t, f, failures));
    // Has to follow status_notes and gate_failure, which read the captures in full.
    trim_captures(t);
    return t;
}

namespace {

// One limit of a subtask: the tests with property `has`, measured by `measure`; reached when
// some such test measures `target`.
struct limit_rule {
    std::string label;
    bool (*has)(const test_result&);
    int64_t (*measure)(const test_result&);
    const char* unit;
    int64_t target;
    std::string how_to_reach;
};

bool any_test(const test_result&) {
    return true;
}
// Height counts edges: n = 1 with height 0 is a chain, and n = 2 with height 1 is both a chain and
// a star.
bool is_chain(const test_result& t) {
    return t.height_known && t.height == t.n - 1;
}
bool is_star(const test_result& t) {
    return t.height_known && t.n >= 2 && t.height == 1;
}
bool is_perfect_binary(const test_result& t) {
    return t.perfect_binary;
}
bool is_shuffled(const test_result& t) {
    return t.shuffled;
}
int64_t n_of(const test_result& t) {
    return t.n;
}
int64_t parent_of(const test_result& t) {
    return t.max_parent;
}

// The limits of gate g's subtask, each with a `treekit gen` command that reaches it: `reverse`
// labels turn natural label v >= 2 into N + 2 - v, so node 2's label becomes N (a parent in a
// chain and in a perfect binary tree of 3 or more nodes) and every parent label exceeds its
// child's.
std::vector<limit_rule> limits_of(int g) {
    const gate_constants& c = gate_table[g];
    const int64_t top = largest_perfect_binary(c.bound);
    const std::string b = std::to_string(c.bound), tb = std::to_string(top), gen = "treekit gen ";
    if (c.shape == gate_shape::perfect_binary) {
        return {
            {"largest perfect binary tree, n = " + tb, is_perfect_binary, n_of, "n", top,
             gen + "binary " + tb + " 1"},
            {"parent label at the largest n, " + tb, any_test, parent_of, "parent label", top,
             gen + "binary " + tb + " 1 reverse"},
            {"shuffled labels, n = " + tb, is_shuffled, n_of, "n", top,
             gen + "binary " + tb + " 1 random"},
        };
    }
    // With a bound of 500, the reversed chain gives natural node 2 the label 500 and node 3 the
    // label 499. Node 2 is node 3's parent, so the parent label 500 is reached and lies above its
    // child's.
    return {
        {"n at the bound, n = " + b, any_test, n_of, "n", c.bound, gen + "random " + b + " 1"},
        {"chain (height n - 1), n = " + b, is_chain, n_of, "n", c.bound, gen + "chain " + b + " 1"},
        {"star (height 1), n = " + b, is_star, n_of, "n", c.bound, gen + "star " + b + " 1"},
        {"largest perfect binary tree, n = " + tb, is_perfect_binary, n_of, "n", top,
         gen + "binary " + tb + " 1"},
        {"parent label at the bound, " + b, any_test, parent_of, "parent label", c.bound,
         gen + "chain " + b + " 1 reverse"},
        {"shuffled labels, n = " + b, is_shuffled, n_of, "n", c.bound,
         gen + "random " + b + " 1 reverse"},
    };
}

}  // namespace

std::vector<subtask_summary> summarise_subtasks(const std::vector<test_result>& tests) {
    std::vector<subtask_summary> out;
    for (int g = 0; g < gate_count; ++g) {
        subtask_summary s;
        s.gate = g;
        // Pointers into `tests`, valid for this call because the set is not changed.
        std::vector<const test_result*> in;
        for (const test_result& t : tests) {
            // Acceptance by the gate is not enough: a test that is, say, rejected for trailing
            // input reaches no limit. An ok test counts in every subtask whose gate accepts it.
            if (!t.ok() || !t.in_subtask(g)) continue;
            in.push_back(&t);
            s.tests.push_back(t.name);
        }
        for (const limit_rule& rule : limits_of(g)) {
            subtask_limit l;
            l.label = rule.label;
            const test_result* best = nullptr;
            for (const test_result* t : in) {
                if (!rule.has(*t)) continue;
                const int64_t m = rule.measure(*t);
                // For n = 200, 500, 500 and a target of 500, the second test is named and `more`
                // becomes 1.
                if (m == rule.target) {
                    if (!l.reached) {
                        l.reached = true;
                        l.test = t->name;
                    } else {
                        ++l.more;
                    }
                }
                // The strict comparison keeps the earliest test when several measure the same.
                if (!best || m > rule.measure(*best)) best = t;
            }
            if (!l.reached) {
                // `best` is null when no test of the subtask has the property at all, whatever its
                // size.
                l.largest = best ? "largest: " + display_name(best->name) + " (" + rule.unit +
                                       " = " + std::to_string(rule.measure(*best)) + ")"
                                 : "no such test";
                l.how_to_reach = rule.how_to_reach;
            }
            s.limits.push_back(std::move(l));
        }
        out.push_back(std::move(s));
    }
    return out;
}

std::vector<duplicate_group> find_duplicates(const std::vector<test_result>& tests) {
    std::map<uint64_t, std::vector<std::size_t>> by_form;  // normalised hash -> tests
    std::vector<uint64_t> order;                           // first appearance
    for (std::size_t i = 0; i < tests.size(); ++i) {
        // Unreadable tests have no content to compare; with hashes left at the default 0 they
        // would form a group of their own.
        if (tests[i].status == test_status::unreadable) continue;
        auto& v = by_form[tests[i].normalised_hash];
        // Empty exactly when this hash is new, so `order` gets it once and the groups follow the
        // listing, not the hash values.
        if (v.empty()) order.push_back(tests[i].normalised_hash);
        v.push_back(i);
    }
    std::vector<duplicate_group> groups;
    for (const uint64_t h : order) {
        const std::vector<std::size_t>& v = by_form[h];
        if (v.size() < 2) continue;
        duplicate_group d;
        d.same_bytes = true;
        for (const std::size_t i : v) {
            d.names.push_back(tests[i].name);
            // One differing hash clears the flag for the whole group: "3\n1 1\n" and "3\n1  1\n"
            // share a normalised hash but not their bytes.
            if (tests[i].hash != tests[v[0]].hash) d.same_bytes = false;
        }
        groups.push_back(std::move(d));
    }
    return groups;
}

std::vector<stale_answer> find_stale_answers(const std::vector<answer_file>& answers,
                                             const answer_naming& naming,
                                             const std::vector<test_result>& tests,
                                             bool check_contents) {
    // Filled in the order of `tests` and `answers`, so the indices pair_answers returns can be
    // used on those vectors directly.
    std::vector<std::string> test_names, answer_names;
    for (const test_result& t : tests) test_names.push_back(t.name);
    for (const answer_file& a : answers) answer_names.push_back(a.name);
    const std::vector<std::ptrdiff_t> owner = pair_answers(test_names, answer_names, naming);
    std::vector<stale_answer> stale;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        const answer_file& a = answers[i];
        // A negative owner means that no test claims the answer.
        const test_result* t = owner[i] < 0 ? nullptr : &tests[static_cast<std::size_t>(owner[i])];
        std::string reason;
        // The reasons go from the broadest down: the content is compared only for an ok test,
        // whose sum is the agreed answer.
        if (!t) {
            reason = "its test is gone";
        } else if (!t->ok()) {
            reason = display_name(t->name) + " is " + status_text(t->status);
        } else if (check_contents) {
            std::string content, error;
            // The comparison below is exact: a file holding "13" without its newline is stale even
            // when the answer is 13. A file that cannot be read is listed with the read error as
            // its reason.
            if (!read_test({a.name, a.path}, content, error))
                reason = error;
            else if (content != t->sum + "\n")
                reason =
                    "it says " + shortened(first_line(content), 30) + ", the answer is " + t->sum;
        }
        // An empty reason means the answer is current, as far as it was checked.
        if (!reason.empty()) stale.push_back({a.name, reason});
    }
    return stale;
}
