// judge: a setter's solutions run on every test of a test set with real limits, each run given
// a verdict, and the verdicts gathered per solution and subtask (the subtasks of a test are the
// report's own, from check_test), checked against the setter's expectations and set beside
// the time limit. Building the data (judge_tests) is apart from printing it (print_judge), so
// the same data can be shown as text, JSON or a page. Cost: the report's gate runs on every
// test plus one run per solution and test. Verified by kit/judge/tests/judge_test.cpp.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "judge_data.hpp"
#include "process_runner.hpp"
#include "test_check.hpp"
#include "test_files.hpp"

// Output a solution may print before its run is cut and RTE ("output limit").
constexpr std::size_t judge_output_cap = std::size_t{64} << 10;

struct judge_options {
    std::string test_dir;
    std::vector<std::string> solutions;  // paths of executables
    double time_limit = 1;               // seconds of CPU time
    uint64_t memory_limit_mib = 256;
    uint64_t stack_limit_mib = 0;  // 0: the memory limit
    int jobs = 1;
    std::vector<std::string> expects;  // "NAME=SUBTASKS" as given
    std::string points;                // "SUBTASK=P,..." or ""
    std::string tools_dir;
    double tool_timeout = 120;     // seconds a gate may run on a test
    bool force_setrlimit = false;  // do not try a cgroup
    bool show_progress = true;
};

// Everything judge found: the data it shows and the report's view of the tests behind it.
struct judge_result {
    judge_data data;
    std::string test_dir;
    std::vector<test_result> tests;         // every listed test, listing order
    std::vector<skipped_entry> skipped;     // directory entries that are no tests
    std::vector<stale_answer> stale;        // answer files whose test is gone or not ok
    std::vector<std::string> not_judged;    // "07: REJECTED by gate_full", listing order
    std::vector<std::string> answer_notes;  // "07.out says 12, gate_full 13 (judged by the file)"
    std::vector<std::string> judged;        // names of the tests judged, listing order
    std::string memory_fallback_reason;     // why no cgroup was used ("" when one was)
    int jobs = 1;
};

// "brute=50,500" (subtask names of the gate table, "" or "none" for no subtask); false with
// `error` naming the bad part and what is accepted.
bool parse_expectation(const std::string& text, expectation& e, std::string& error);

// "full=40,binary=20,500=25,50=15" into points per gate (a subtask not named gets 0); false
// with `error` for an unknown subtask, a repeated one or a value that is not a number >= 0.
bool parse_points(const std::string& text, std::vector<double>& per_gate, std::string& error);

struct run_verdict {
    verdict v = verdict::AC;
    std::string detail;
};

// How one run ends, from its outcome: TLE when killed at the wall deadline or its CPU time is
// above the limit; else MLE when the cgroup killed it for memory (oom_kills > 0), its peak is
// above the limit, or (under RLIMIT_AS, where a failed allocation shows as a crash) it ended
// abnormally saying so on standard error; else RTE for a start failure, cut output, a signal or
// a non-zero exit status; else WA unless its output is exactly one token equal to `expected`.
run_verdict classify_run(const run_outcome& r,
                         const std::string& expected,
                         double time_limit,
                         uint64_t memory_limit_bytes,
                         uint64_t peak_bytes,
                         uint64_t oom_kills,
                         bool by_rlimit);

// Rank for "worst": AC < WA < RTE < MLE < TLE.
int verdict_rank(verdict v);

// Runs everything; returns 0 when done (expectations judged into result.data), 2 with `error`
// set on a usage or file error.
int judge_tests(const judge_options& o, judge_result& result, std::string& error);

// The text: the limits and how memory is limited, the table (solution by subtask), the failed
// runs, the expectations, the time-limit margins and a one-line summary.
void print_judge(const judge_result& r, std::FILE* out);

// 1 when some expectation is not met, else 0.
int judge_exit_status(const judge_data& d);

// The one-line summary: "judge: 6 solutions on 9 tests, 54 runs: 40 AC, ...; expectations: 6
// of 6 met".
std::string judge_summary(const judge_result& r);
