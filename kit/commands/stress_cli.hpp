// stress's command line: the options of both forms on CLI11, each number option checked to be
// what it says in words (integers decimal only, reals finite, each in its stated range), and
// what CLI11 cannot check (family and labelling names, --min-n against MAXN, --save).
#pragma once

#include "stress_options.hpp"

// Parses argv into `o`; false with the exit status in `status` (0 after --help, 2 after a
// usage error named on standard error).
bool parse_stress_command_line(int argc, char** argv, stress_options& o, int& status);

// The problem folder's form, treekit stress [OPTIONS] DIR: the shared options, the draw's
// (--min-n, --families, --labels, --max-n), --seed and --rounds as options, the shrink's, and
// --save OUT; DIR into `dir`, OUT into `out` ("" when not given). o.space.max_n is 0 when
// --max-n is not given.
bool parse_stress_folder_command_line(int argc,
                                      char** argv,
                                      stress_options& o,
                                      std::string& dir,
                                      std::string& out,
                                      int& status);
