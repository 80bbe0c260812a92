// judge: a setter's solutions run on every test of a test set with real limits, each run given
// a verdict, and the verdicts gathered per solution and subtask (the subtasks of a test are the
// report's own: the test set is the model's, from build_report or handed over by a caller that
// made it; the tests named as samples score nothing and are gathered apart), checked against the
// setter's expectations and set beside the time limit. Building the data (judge_tests) is apart
// from printing it (print_judge), so the same data can be shown as text, JSON or a page. Cost:
// the report's gate runs on every test (none when the test set is handed over) plus one run per
// solution and test (none for a run the caller knows). Verified by kit/judge/tests/judge_test.cpp
// and, for the caller's test set and runs, kit/problem/tests/problem_build_test.cpp.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "judge_data.hpp"
#include "process_runner.hpp"
#include "sandbox.hpp"
#include "test_check.hpp"
#include "test_files.hpp"
#include "test_set.hpp"

// Output a solution may print on each of standard output and standard error: beyond it the
// run ends at once and is RTE ("output limit").
constexpr std::size_t judge_output_cap = std::size_t{64} << 10;
// The least memory limit: what an empty C program needs to start under RLIMIT_AS, with room.
constexpr uint64_t judge_min_memory_mib = sandbox_min_memory_mib;
// The stack limit when none is given (never above the memory limit).
constexpr uint64_t judge_default_stack_mib = 64;
// The wall time at which a run is killed when no wall limit is given: twice the time limit and
// a second, so that a solution waiting is told from one computing.
constexpr double judge_default_wall_limit(double time_limit) {
    return 2 * time_limit + 1;
}

struct judge_options {
    std::string test_dir;
    std::vector<std::string> solutions;  // paths of executables
    double time_limit = 1;               // seconds of CPU time
    double wall_limit = 0;               // seconds of wall time; 0: judge_default_wall_limit
    uint64_t memory_limit_mib = 256;
    uint64_t stack_limit_mib = 0;  // 0: 64 MiB, or the memory limit when that is less
    int jobs = 1;
    std::vector<std::string> expects;  // "NAME=SUBTASKS" as given
    // The names of the tests that are samples: judged and shown, in no subtask's verdict.
    std::vector<std::string> samples;
    // With --points: the points of each subtask, per gate of the gate table (the exports' rule,
    // see parse_export_points); empty: no score.
    std::vector<double> points;
    std::string tools_dir;
    double tool_timeout = 120;                  // seconds a gate may run on a test
    sandbox_mode sandbox = sandbox_mode::full;  // which parts of the sandbox may be used
    bool require_sandbox = false;               // a missing part is an error (exit 2), not a note
    std::string guard_path;                     // "": the run guard beside the executable
    bool show_progress = true;
    // Set by a signal handler: no new run starts, judge_tests returns 128 + the signal.
    const std::atomic<int>* stop = nullptr;
    // The test set as the caller's report made it (each test's check, subtasks and answer):
    // judge takes it and runs no gate. Null: judge makes it with build_report.
    const report_data* report = nullptr;
    // The sandbox the runs go through, opened by the caller; null: judge opens its own.
    ::sandbox* box = nullptr;
    // Runs made before (treekit build's cache), asked of every run before any starts (on the
    // calling thread): true with run's verdict, detail, times and memory filled when solution
    // `s`'s run on test `t` against `expected` is known, and then the solution does not run; the
    // known times also order the runs to be made, longest first. Unset: every run is made.
    std::function<
        bool(std::size_t s, const test_result& t, const std::string& expected, solution_run& run)>
        recall;
};

// Everything judge found: the data it shows and the test set behind it, as build_report made it.
struct judge_result {
    judge_data data;
    report_data report;                     // the test set: rows, skipped entries, answers, ...
    std::vector<std::string> not_judged;    // "07: REJECTED by gate_full", listing order
    std::vector<std::string> answer_notes;  // "07.out says 12, gate_full 13 (judged by the file)"
    std::vector<std::string> judged;        // names of the tests judged, listing order
    std::vector<std::string> expected;      // the expected answer of each, in that order
    int jobs = 1;
    std::string jobs_note;      // "--jobs 40 is more than the 15 cores: 15 at a time"
    std::size_t runs_done = 0;  // when stopped: the runs finished
};

// "brute=50,500" (subtask names of the gate table, "" or "none" for no subtask); false with
// `error` naming the bad part and what is accepted.
bool parse_expectation(const std::string& text, expectation& e, std::string& error);

struct run_verdict {
    verdict v = verdict::AC;
    std::string detail;
};

// What a run printed, as a verdict shows it: its one word ("27"), "no output", or the start of
// what it printed.
std::string answer_shown(const run_outcome& r);

// How one run ends, from its outcome: RTE for a start failure or output beyond the cap ("output
// limit"); TLE when its CPU time is above the limit, also when killed at the wall deadline; WALL
// when killed at the wall deadline with CPU time under the limit (it waited, or the machine was
// too busy); else MLE when the cgroup killed it for memory (oom_kills > 0), its peak is above
// the limit, it died by a signal or a non-zero status while the cgroup had met its limit
// (`limit_reached`), or (under RLIMIT_AS, where a failed allocation shows as a crash) it ended
// abnormally saying so on standard error; else RTE for a signal or a non-zero exit status; else
// WA unless its output is exactly one token equal to `expected`.
run_verdict classify_run(const run_outcome& r,
                         const std::string& expected,
                         double time_limit,
                         uint64_t memory_limit_bytes,
                         uint64_t peak_bytes,
                         uint64_t oom_kills,
                         bool by_rlimit,
                         bool limit_reached = false);

// classify_run of a run in the sandbox, with the sandbox's account of its memory (the cgroup's
// OOM kills and whether it met the limit; `by_rlimit`: there was no cgroup, RLIMIT_AS limited
// it). The one classifier of a solution's run: judge's and stress's runs end in these words.
run_verdict classify_sandboxed_run(const sandboxed_outcome& so,
                                   const std::string& expected,
                                   double time_limit,
                                   uint64_t memory_limit_bytes,
                                   bool by_rlimit);

// Rank for "worst": AC < WA < RTE < MLE < WALL < TLE.
int verdict_rank(verdict v);

// How judge names answer files: as --answers=.in:.ans does (01.in gives 01.ans, a name without
// .in gets .ans appended), so that two tests that would share an answer name (a and a.in) are
// refused up front; NAME.out is paired too (see pair_answers).
answer_naming judge_answer_naming();

// Runs everything; returns 0 when done (expectations judged into result.data), 2 with `error`
// set on a usage or file error (also an empty or unreadable test set, two tests whose answer
// names collide, a solution that cannot be started, a test or answer file changed by the
// runs, a missing sandbox part under require_sandbox), 128 + the signal when stopped
// (result.runs_done says how far it got).
int judge_tests(const judge_options& o, judge_result& result, std::string& error);

// The text: the limits and how memory is limited, the table (solution by subtask), the failed
// runs, the expectations, the time-limit margins and a one-line summary.
void print_judge(const judge_result& r, std::FILE* out);

// 1 when some expectation is not met, else 0.
int judge_exit_status(const judge_data& d);

// The one-line summary: "treekit judge: 6 solutions on 9 tests, 54 runs: 40 AC, ...; expectations:
// 6 of 6 met".
std::string judge_summary(const judge_result& r);
