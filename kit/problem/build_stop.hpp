// What a killed treekit build leaves: the staged temporaries (file_write.hpp's) of the tests,
// the cache and the compiled programs. A stop signal removes them itself (the kit's one stop,
// stop_signal.hpp, in its ending form); one killed by SIGKILL leaves them for the next build,
// which sweeps them under its lock. Cost: one listing of each folder. Verified by
// kit/problem/tests/problem_build_test.cpp (a build stopped in a slow generator and in a slow
// compile).
#pragma once

#include "problem.hpp"

// Removes the staged files of runs that are gone (file_write.hpp's temporaries in tests/,
// .treekit/ and .treekit/compiled/), at the start of a build under its lock.
void sweep_build_leftovers(const problem& p);
