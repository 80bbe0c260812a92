// The work of treekit stress DIR: each solution of the problem folder (made runnable as treekit
// build makes it: compiled in the sandbox, cached by content in DIR/.treekit/compiled) with
// problem.yaml's limits, in the sandbox with judge's wall limit, on trees drawn for each subtask
// its expect line says it passes, each round checked against that subtask's gate
// (stress_in_lanes: round r in the subtask (r - 1) mod their count). The first fault of each is
// shrunk; the shrunk trees go into one staged folder, renamed at the end onto
// DIR/.treekit/stress (replacing the last run's) or onto a new OUT, a folder per failing
// solution, so that `treekit judge` on that folder reproduces the fault. Each solution's lines
// are printed as its stress ends.
#pragma once

#include <string>

#include "stress_options.hpp"

// Stresses the solutions of the folder `dir` with the draw, the shrink and the tools of `o`
// (its limits are problem.yaml's); the failing trees into the new folder `out`, or "" for the
// cache's. `tools_given` is --tools when it is not the default, for the judge lines. The exit
// status: 0 no fault, 1 a solution failed, 2 a usage or build error (said on standard error),
// 130/143 stopped by the stop signal.
int stress_folder(const stress_options& o,
                  const std::string& dir,
                  const std::string& out,
                  const std::string& tools_given);
