// stress --solution: rounds of generated trees (as plain stress draws them) on which a setter's
// solution is compared with a reference (gate_full, or gate_500 / gate_50 when MAXN fits them,
// or another executable); the first fault (a different answer, a crash, a non-number, a
// time-out, a failure at the memory limit) is run three more times on its tree: when it does
// not always come back it is reported as flaky, with how often it failed, and is not shrunk;
// otherwise it is shrunk to a small tree that still fails the same way on each of three runs,
// and that tree is run three more times too.
#pragma once

#include <string>
#include <vector>

#include "judge_data.hpp"
#include "stress_options.hpp"

// Runs the rounds and prints the outcome; returns the exit status (0 no fault, 1 a fault, 2 a
// usage or file error, 130/143 stopped by SIGINT/SIGTERM).
int run_solution_stress(const stress_options& o);

// One draw of rounds and the reference its trees are checked against. The command's form has
// one lane; a problem folder's stress one per subtask the solution expects to pass, its gate
// the reference.
struct stress_lane {
    std::string subtask;  // "" in the command's form
    round_space space;
    std::string reference, reference_name;  // its path and the name it is shown by
};

// What one solution's stress found, told in the words of run_solution_stress's text.
struct solution_stress_outcome {
    std::size_t rounds = 0;  // rounds judged
    bool faulted = false;
    std::string reference_error;  // set: the reference failed on the fault's round, no fault
    uint64_t fault_round = 0;     // 1-based
    std::size_t lane = 0;         // the fault round's lane
    std::string command;          // the gen_tree command of its tree
    uint32_t n = 0;
    verdict v = verdict::AC;  // judge's verdict of the fault's first run
    std::string shrunk_tree;  // the shrunk tree's input (the original when not shrunk)
    std::string lines;        // "  fault: ...", the tree, the outputs, the reproductions
    std::string summary;      // "wrong answer in round 7 of 40, shrunk from n = 183 to ..."
};

// Stresses o.solution (o's limits, rounds, jobs and shrink; its space and reference unused):
// round r is drawn from lane (r - 1) mod lanes.size() and checked against that lane's
// reference, and the first fault is followed as run_solution_stress follows it. Prints
// nothing but the progress line (with o.show_progress); the solution must be executable.
solution_stress_outcome stress_in_lanes(const stress_options& o,
                                        const std::vector<stress_lane>& lanes);
