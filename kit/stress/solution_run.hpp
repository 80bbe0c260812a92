// One run of a setter's solution in stress, under its limits (--time-limit, --memory-limit,
// --stack-limit), and what the run says against the reference's answer: no fault, a wrong
// answer, a crash, a time-out, or a memory fault. The verdict is judge's own (classify_run, one
// classifier for both), each fault kind standing for judge's verdicts. run_solution_once is the
// one place a solution is started.
#pragma once

#include <cstdint>
#include <string>

#include "judge_data.hpp"
#include "sandbox.hpp"

enum class fault_kind { none, wrong_answer, crash, time_out, memory };

// "wrong answer", "crash", "time-out", "memory", "none".
const char* fault_text(fault_kind k);

// The fault kind of judge's verdict: AC none, WA wrong answer, RTE crash, TLE and WALL time-out,
// MLE memory.
fault_kind fault_of(verdict v);

struct solution_limits {
    double time_limit = 2;  // CPU seconds
    double wall_limit = 0;  // wall seconds at which a run is killed; 0: the time limit
    uint64_t memory_mib = 256;
    uint64_t stack_mib = 64;  // never above memory_mib
};

struct stress_run {
    sandboxed_outcome outcome;  // the run, and the sandbox's account of its memory
    bool by_rlimit = false;     // memory limited by RLIMIT_AS (no cgroup), not by a cgroup
};

// Runs `solution` on `input` within `limits`, in the sandbox; where there is none, under
// setrlimit alone (RLIMIT_AS for memory, RLIMIT_STACK, RLIMIT_CPU).
stress_run run_solution_once(const std::string& solution,
                             const std::string& input,
                             const solution_limits& limits);

// With the sandbox whole: true; else false with what is missing (or why there is none).
bool sandbox_whole(std::string& missing);

struct solution_verdict {
    verdict v = verdict::AC;  // judge's verdict of the run
    fault_kind kind = fault_kind::none;
    // Its answer (no fault, wrong answer), else how it went wrong in judge's words ("SIGSEGV",
    // "CPU 2.310 s", "output limit (standard error beyond 64 KiB)").
    std::string actual;
};

// What run `r` says against the reference's answer `expected`; a pure function.
solution_verdict classify_solution_run(const stress_run& r,
                                       const solution_limits& limits,
                                       const std::string& expected);
