// One run of a setter's solution in stress --solution, under its limits (--time-limit,
// --memory-limit, --stack-limit), and what the run says against the reference's answer: no
// fault, a wrong answer, a crash, not a number, a time-out, or a memory fault (the run failed at
// the memory limit). run_solution_once is the one place a solution is started.
#pragma once

#include <cstdint>
#include <string>

#include "process_runner.hpp"

enum class fault_kind { none, wrong_answer, crash, not_a_number, time_out, memory };

// "wrong answer", "crash", "not a number", "time-out", "memory", "none".
const char* fault_text(fault_kind k);

struct solution_limits {
    double time_limit = 2;  // CPU seconds, also the wall deadline
    uint64_t memory_mib = 256;
    uint64_t stack_mib = 64;  // never above memory_mib
};

struct solution_run {
    run_outcome run;
    bool memory_limit_hit = false;  // the run failed at its memory limit
};

// Runs `solution` on `input` within `limits`. Under setrlimit (RLIMIT_AS for memory,
// RLIMIT_STACK, RLIMIT_CPU): the memory limit counts per process, and a run that hit it is one
// that ended abnormally saying that an allocation failed (std::bad_alloc, "Cannot allocate
// memory", "out of memory").
solution_run run_solution_once(const std::string& solution,
                               const std::string& input,
                               const solution_limits& limits);

// With the sandbox whole: true; else false with what is missing (or why there is none).
bool sandbox_whole(std::string& missing);

struct solution_verdict {
    fault_kind kind = fault_kind::none;
    std::string actual;  // its answer, or how it went wrong ("SIGSEGV", "CPU 2.31 s")
};

// What run `r` says against the reference's answer `expected`; a pure function.
solution_verdict classify_solution_run(const solution_run& r,
                                       const solution_limits& limits,
                                       const std::string& expected);
