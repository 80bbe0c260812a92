// The later steps of treekit build, each on the kit's own units in this process: the report
// (kit/testset's build_report on DIR/tests, each test's facts taken from the build's cache where
// its bytes are as they were, then its answers NAME.out, its document and its page, as `treekit
// report --json --answers --html` writes them), and judge (kit/judge's judge_tests with
// problem.yaml's limits, points and samples and each solution's expect line, handed the
// report's data, so that no gate runs twice on a test, and each run the cache knows; its runs go
// through the process's one sandbox, the compiles' own; its document and page as `treekit judge
// --json --html` writes them). The documents are also kept whole in DIR/.treekit/ under a key of
// what they depend on (the tests' keys and files; the solutions' hashes, expectations, limits
// and points; the kit's version), so an unchanged build runs neither step, and export checks
// them by that key. Cost: the report's five tool runs per test whose facts are not cached and
// one run per solution and test not cached, or two file reads when nothing changed. Verified by
// kit/problem/tests/problem_build_test.cpp.
#pragma once

#include <cstddef>
#include <future>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "build_state.hpp"
#include "problem.hpp"
#include "programs.hpp"
#include "statement_pdf.hpp"
#include "test_set.hpp"

struct stage_result {
    nlohmann::json doc;   // the step's document; null when it did not run (no solution)
    bool cached = false;  // taken from DIR/.treekit/
    std::string page;     // the path of its page in the cache
};

// What the two steps share: the tools and the runs at once they are given, the report's data
// once made, and how much work was done and how much taken from the cache.
struct build_engine {
    std::string tools;          // where the gates and the probe are
    int jobs = 1;               // runs at once
    double tool_timeout = 120;  // seconds a tool may run on a test
    bool require_sandbox = false;
    report_data tests;  // the report's data of DIR/tests, when `made`
    bool made = false;
    std::size_t tests_checked = 0, tests_cached = 0;  // tests whose tools ran, or did not
    std::size_t runs_made = 0, runs_cached = 0;       // solution runs made, or taken
};

// The keys the report's and judge's documents are cached under: of every planned test's key,
// size and time as the state has them; of the report's key, the runnable solutions (name,
// hash, expect line), the limits, the points and the samples ("" when no solution runs).
std::string report_key(const problem& p, const build_state& state);
std::string judge_key(const problem& p,
                      const build_state& state,
                      const std::vector<program>& solutions);

// The report of DIR/tests; false with `error` on a failure of the report itself (status 2).
bool run_report(const problem& p,
                build_state& state,
                build_engine& e,
                stage_result& out,
                std::string& error);

// The report's data of DIR/tests that judge takes, made now (from the facts' cache) when the
// report's document came from the cache: so a build makes it while a solution compiles, not
// after. False with `error` as run_report.
bool make_judge_data(const problem& p, build_state& state, build_engine& e, std::string& error);

// The statement's PDF (statement_pdf.hpp) made on a thread of its own beside judge (it reads the
// samples' answers the report wrote; only the page needs it), on a copy of the state: the one
// entry it writes, the hash of a new PDF, is taken back when it ends.
class statement_beside {
public:
    void start(const problem& p, const build_state& state, statement_outcome& out);
    // Waits for it (true when it was not started); false with `error` for a fault of the kit or
    // the machine, as make_statement.
    bool end(build_state& state, std::string& error);

private:
    build_state state_;
    std::string error_;
    std::future<bool> made_;  // last: its end is waited for before the rest goes
};

// judge on the solutions that run; doc null when none does.
bool run_judge(const problem& p,
               build_state& state,
               const std::vector<program>& solutions,
               build_engine& e,
               stage_result& out,
               std::string& error);
