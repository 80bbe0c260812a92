// stress --solution: rounds of generated trees (as plain stress draws them) on which a setter's
// solution is compared with a reference (gate_full, or gate_500 / gate_50 when MAXN fits them,
// or another executable); the first fault (a different answer, a crash, a non-number, a
// time-out, a failure at the memory limit) is run three more times on its tree: when it does
// not always come back it is reported as flaky, with how often it failed, and is not shrunk;
// otherwise it is shrunk to a small tree that still fails the same way on each of three runs,
// and that tree is run three more times too.
#pragma once

#include "stress_options.hpp"

// Runs the rounds and prints the outcome; returns the exit status (0 no fault, 1 a fault, 2 a
// usage or file error, 130/143 stopped by SIGINT/SIGTERM).
int run_solution_stress(const stress_options& o);
