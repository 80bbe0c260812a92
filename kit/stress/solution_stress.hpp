// stress --solution: rounds of generated trees (as plain stress draws them) on which a setter's
// solution is compared with a reference (gate_full, or gate_500 / gate_50 when MAXN fits them,
// or another executable); the first fault (a different answer, a crash, a non-number, a
// time-out) is shrunk to a small tree that still fails the same way.
#pragma once

#include <cstdint>
#include <string>

#include "stress_rounds.hpp"

struct solution_stress_options {
    std::string solution;       // path of the solution
    std::string reference;      // "" for the default; a tool name of the gate table or a path
    std::string tools_dir;      // where the tools are
    double time_limit = 2;      // seconds per run of the solution
    double shrink_seconds = 60; // --shrink-time
    std::string save_dir;       // "" for none
    round_space space;
    uint64_t rounds = 1;
    int jobs = 1;
    bool json = false;          // one JSON document on standard output instead of text
};

// Runs the rounds and prints the outcome; returns the exit status (0 no fault, 1 a fault, 2 a
// usage or file error).
int run_solution_stress(const solution_stress_options& o);
