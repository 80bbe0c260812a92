// stress's command line: the options of both forms on CLI11, each number option checked to be
// what it says in words (integers decimal only, reals finite, each in its stated range), and
// what CLI11 cannot check (family and labelling names, --min-n against MAXN, --save).
#pragma once

#include "stress_options.hpp"

// Parses argv into `o`; false with the exit status in `status` (0 after --help, 2 after a
// usage error named on standard error).
bool parse_stress_command_line(int argc, char** argv, stress_options& o, int& status);
