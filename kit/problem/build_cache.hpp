// What treekit build keeps of its work between builds, finer than its documents: the facts of
// each test (DIR/.treekit/facts.json: the report's check of it, its subtasks, its answer, its
// shape, everything check_test finds) under a key of the test's bytes, the tools and the kit's
// version; and each run of a solution on a test (DIR/.treekit/runs.json: verdict, detail, CPU
// and wall time, peak memory) under a key of the solution binary's bytes, the test's bytes, the
// expected answer, the limits, the sandbox and the kit's version. So a changed test re-checks
// and re-judges that test alone, a changed solution runs that solution alone.
// Trust: a file is read only when its hash is the one the build recorded in the manifest when it
// wrote it, an entry is believed only when its key is the key of the bytes now in hand (the
// snapshot the report just read, the binary just hashed), and an entry that does not parse is
// work to redo, never a failure. Not kept: a test that FAILED (a tool crashed or timed out, which
// may be the machine's doing), a run killed at the wall deadline (WALL), text that is not UTF-8.
// Both files are written whole, staged and renamed, after a step that was not stopped.
// Cost: one file read and one written per step; a key is a hash of a few strings.
// Verified by kit/problem/tests/problem_build_test.cpp (TreekitEngine).
#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "build_state.hpp"
#include "judge.hpp"
#include "problem.hpp"
#include "test_set.hpp"

// hex_key of the bytes of the five tools in `tools_dir` ("" for one that cannot be read).
std::string tools_identity(const std::string& tools_dir);

// The facts of the tests, as the report found them.
class test_facts {
public:
    // Loads DIR/.treekit/facts.json when it is the file the build wrote; `context` (the tools'
    // identity and the tools' deadline) goes into every key.
    test_facts(const problem& p, const build_state& state, const std::string& context);

    // The facts of test `lt` when its snapshot `content` hashes to a key held; for
    // report_options::recall (thread-safe). Counts the misses.
    bool recall(const listed_test& lt, const std::string& content, test_result& t) const;
    std::size_t misses() const { return misses_; }

    // Writes the facts of every test of `r` (but those not kept, above) and records the file's
    // hash in `state`.
    bool save(const problem& p, build_state& state, const report_data& r, std::string& error) const;

private:
    std::string key(uint64_t test_hash) const;
    std::string context_;
    std::map<std::string, nlohmann::json> entries_;  // by test name
    mutable std::atomic<std::size_t> misses_{0};
};

// The runs of the solutions on the tests, as judge classified them.
class solution_runs {
public:
    // Loads DIR/.treekit/runs.json when it is the file the build wrote; `context` (the limits
    // and the sandbox's parts) goes into every key, and so does the hash of each binary, by
    // the index judge gives the solution.
    solution_runs(const problem& p,
                  const build_state& state,
                  const std::string& context,
                  std::vector<std::string> binary_hashes);

    // For judge_options::recall (thread-safe). Counts the misses.
    bool recall(std::size_t s,
                const test_result& t,
                const std::string& expected,
                solution_run& run) const;
    std::size_t misses() const { return misses_; }

    // Writes every run of `r` (but those not kept, above) and records the file's hash.
    bool save(const problem& p,
              build_state& state,
              const judge_result& r,
              std::string& error) const;

private:
    std::string key(std::size_t s, const test_result& t, const std::string& expected) const;
    std::string context_;
    std::vector<std::string> binaries_;
    std::map<std::string, nlohmann::json> entries_;  // by key
    mutable std::atomic<std::size_t> misses_{0};
};
