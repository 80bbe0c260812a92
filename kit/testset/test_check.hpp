// The report's judgement of one test, shared by every command that needs it (testset_report,
// judge, the exports and the page): the four gates of the gate table and the height probe run
// on one snapshot of the test, the status that follows, the subtasks it belongs to, the
// format warnings, and the shape facts the summaries and the page show (test_facts.hpp, whose
// tree pass gives parent_tree's answers without its child lists). Then, over a test set, each
// subtask's limits (reached by which test, or MISSING with the `treekit gen` command that makes
// such a test) and the duplicates (by hash, so memory stays bounded by the largest test).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "process_runner.hpp"
#include "test_files.hpp"

enum class test_status { ok, differ, rejected, invalid, failed, unreadable };

// "ok", "DIFFER", "REJECTED", "INVALID", "FAILED", "UNREADABLE".
const char* status_text(test_status s);

// A decimal integer (an optional '-', then digits without a leading zero) and one newline,
// nothing else: the only answer line a tool may print.
bool is_integer_line(std::string_view s);

struct gate_result {
    run_outcome run;
    bool accepted = false;  // exit 0, one integer line, nothing on standard error
    bool refused = false;   // exit 1 with the gate's diagnostic line
    std::string sum;        // accepted: the answer without its newline
    std::string condition;  // refused: the condition text of its diagnostic
};

struct test_result {
    std::string name;
    std::string path;
    test_status status = test_status::ok;
    std::string read_error;  // unreadable: the reason
    uint64_t bytes = 0;
    uint64_t hash = 0;             // content_hash of the bytes
    uint64_t normalised_hash = 0;  // of the tokens joined by single blanks
    bool n_known = false;
    int64_t n = 0;
    bool height_known = false;
    int64_t height = 0;
    int64_t max_parent = 0;             // the largest parent label read
    bool shuffled = false;              // some parent label above its child's
    bool perfect_binary = false;        // a tree rooted at 1, every node with 0 or 2 children,
                                        // all leaves at one depth
    bool trailing = false;              // something but white space after the last parent
    std::vector<gate_result> gates;     // gate_table order
    std::string sum;                    // gate_full's answer (or the agreed one)
    std::string notes;                  // one line
    std::vector<std::string> warnings;  // format departures from the canonical form
    // For the page: nodes at each depth 0..height, merged into at most 256 buckets (each bucket
    // the largest count of the depths it covers); and the parents when n <= 64, as parent_tree
    // takes them: par[u] for u = 2..n, size n + 1 (par[0] and par[1] are 0).
    std::vector<int64_t> depth_profile;
    int64_t depths_per_bucket = 1;
    std::vector<int64_t> small_parents;

    bool in_subtask(int gate) const {
        return gates.size() > static_cast<std::size_t>(gate) &&
               gates[static_cast<std::size_t>(gate)].accepted;
    }
    bool ok() const { return status == test_status::ok; }
};

// Judges one gate's run: accepted (exit 0, an integer line, nothing on standard error), refused
// (exit 1 with a diagnostic that names one of the gate's check sites, by source, line and
// condition text), or neither (a failure, which check_test notes with how the run ended).
gate_result classify_gate(int gate, run_outcome run);

// What the height probe's run said: run only when some gate accepts; ok when it printed one
// height that is the tree's own (as the kit's walk finds it, when the test is a tree).
struct probe_result {
    bool ran = false;
    bool ok = false;
    bool height_known = false;
    int64_t height = 0;
};

// A test's status from the gates' judgements and the probe's, in this order: FAILED when a
// gate neither accepts nor refuses or the probe ran and is not ok; REJECTED when no gate
// accepts; DIFFER when accepting gates print different sums; INVALID when gate_full does not
// accept; REJECTED when something follows the last parent (`trailing`); else ok.
test_status decide_status(const std::vector<gate_result>& gates,
                          const probe_result& probe,
                          bool trailing);

struct tool_set {
    std::string dir;  // where gate_table's tools and the probe are
    std::string path(const char* tool) const { return dir + "/" + tool; }
};

// Runs the gates and the probe on `content` (one snapshot of the test) and judges it: the
// snapshot's own facts, the gates' runs, the probe's when some gate accepts, decide_status,
// and the notes that say why.
test_result check_test(const std::string& name,
                       const std::string& path,
                       const std::string& content,
                       const tool_set& tools,
                       const run_options& limits);

struct subtask_limit {
    std::string label;  // "chain (height n - 1), n = 500"
    bool reached = false;
    std::string test;          // the first test that reaches it
    int64_t more = 0;          // how many others do
    std::string largest;       // missing: "largest: NAME (n = 200)", or "no such test"
    std::string how_to_reach;  // missing: "treekit gen chain 500 1 random"
};

struct subtask_summary {
    int gate = 0;                    // index into gate_table
    std::vector<std::string> tests;  // the tests it holds, in listing order
    std::vector<subtask_limit> limits;
};

// Over the tests (in listing order): one summary per gate of the gate table, in its order.
std::vector<subtask_summary> summarise_subtasks(const std::vector<test_result>& tests);

struct duplicate_group {
    std::vector<std::string> names;
    bool same_bytes = false;  // false: the same after collapsing white space
};

std::vector<duplicate_group> find_duplicates(const std::vector<test_result>& tests);

struct stale_answer {
    std::string name;  // the answer file
    std::string why;   // "its test is gone", "07 is REJECTED", "it says 12, the answer is 13"
};

// The answer files of `answers` whose test is gone or not ok, or, with `check_contents`, whose
// content is not the test's answer line. An answer belongs to its test by pair_answers.
// O((answers + tests) log tests) plus reading each answer once.
std::vector<stale_answer> find_stale_answers(const std::vector<answer_file>& answers,
                                             const answer_naming& naming,
                                             const std::vector<test_result>& tests,
                                             bool check_contents);
