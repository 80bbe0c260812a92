// The later steps of treekit build, each a child process of this program through the kit's one
// process runner, whose documented JSON documents are read back (nlohmann-json): the report
// (`report --json --answers --html`) on DIR/tests, and judge (`judge --json --html` with
// problem.yaml's limits and points and each solution's expect line) on DIR/tests with the
// runnable solutions. Each result is cached in DIR/.treekit/ under a key of what it depends on
// (the tests' keys and files; the solutions' hashes, expectations, limits and points; the kit's
// version), so an unchanged build runs neither. Children rather than calls: the build depends
// on the commands' documented interfaces only. Cost: the report's five tool runs per test and
// one run per solution and test, or two file reads when cached. Verified by
// kit/problem/tests/problem_build_test.cpp.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "build_state.hpp"
#include "problem.hpp"
#include "programs.hpp"

struct stage_result {
    nlohmann::json doc;   // the command's document; null when it did not run (no solution)
    bool cached = false;  // taken from DIR/.treekit/
    std::string page;     // the path of its page in the cache
};

// The keys the report's and judge's documents are cached under: of every planned test's key,
// size and time as the state has them; of the report's key, the runnable solutions (name,
// hash, expect line), the limits and the points ("" when no solution runs).
std::string report_key(const problem& p, const build_state& state);
std::string judge_key(const problem& p,
                      const build_state& state,
                      const std::vector<program>& solutions);

// The report of DIR/tests; false with `error` on a failure of the report itself (status 2).
bool run_report(const problem& p,
                build_state& state,
                int jobs,
                stage_result& out,
                std::string& error);

// judge on the solutions that run; doc null when none does.
bool run_judge(const problem& p,
               build_state& state,
               const std::vector<program>& solutions,
               int jobs,
               bool require_sandbox,
               stage_result& out,
               std::string& error);
