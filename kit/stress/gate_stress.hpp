// stress of the gates (stress without --solution): each round draws a tree (draw_round: from
// SEED and the round alone), gives its text to the four gates and the height probe through
// their standard input, and checks that exactly the gates whose subtask holds the tree accept
// it with one integer line each and the same sum, that the others refuse it with the expected
// check, and that the probe prints its height. Rounds run on --jobs worker processes
// (run_striped, forked before any thread exists; the five tools of a round run side by side)
// and are taken in order, so the first fault is the same for every N: it is printed first,
// then its input is saved as stress-SEED-ROUND.txt in --save. A run in which no round had two
// accepting gates compared no sums: it says so and is a fault. --json prints one JSON document
// instead of the text (its fields: kit/README.md).
#pragma once

#include "stress_options.hpp"

// Runs the rounds and prints the outcome; returns the exit status (0 no fault, 1 a fault or
// nothing cross-checked, 2 a file error or lost output, 130/143 stopped).
int run_gate_stress(const stress_options& o);
