// The one set of stress's options, for both of its forms: the shared ones (--tools, --jobs and
// --timeout, which bounds every tool run: the gates' and the probe's, and the reference's in
// stress --solution), the draw of rounds, where a failing input goes, and the options of a
// solution's stress (its limits and the shrink's budget). Plain data; filled by
// kit/commands/stress_cli.cpp and read by both forms, so verified by their tests in
// kit/stress/tests.
#pragma once

#include <cstdint>
#include <string>

#include "cli.hpp"
#include "stress_rounds.hpp"

struct stress_options {
    common_options common;  // --tools, --jobs, --timeout
    round_space space;      // SEED, --min-n, --families, --labels, MAXN
    uint64_t rounds = 1;    // ROUNDS
    std::string save_dir = ".";
    bool json = false;          // one JSON document on standard output instead of the text
    bool show_progress = true;  // the progress line on a terminal

    // stress --solution
    std::string solution;        // path of the solution; "" for the gates' stress
    std::string reference;       // "" for the default; a tool name of the gate table or a path
    std::string solution_shown;  // its name in the text; "": the path
    double time_limit = 2;       // CPU seconds per run of the solution
    double wall_limit = 0;       // wall seconds per run; 0: the time limit
    uint64_t memory_limit_mib = 256;
    uint64_t stack_limit_mib = 0;   // 0: 64 MiB; never above the memory limit
    uint64_t shrink_tries = 20000;  // candidates a shrink may try (0: no shrink)
    double shrink_seconds = 60;     // wall time that stops a shrink early; 0: none
    bool require_sandbox = false;   // a missing part of the sandbox is a usage error

    // The stack limit in force: as given, or 64 MiB, and never above the memory limit.
    uint64_t stack_mib() const {
        const uint64_t s = stack_limit_mib ? stack_limit_mib : 64;
        return s < memory_limit_mib ? s : memory_limit_mib;
    }
};
