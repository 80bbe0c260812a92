// What a killed treekit build leaves: the hidden temporaries of the tests and of the compiled
// programs. A stop signal removes them itself (the kit's one stop, stop_signal.hpp, in its
// ending form: the build records them as staged files); one killed by SIGKILL leaves them for
// the next build, which sweeps them under its lock. Cost: one listing of each folder.
// Verified by kit/problem/tests/problem_build_test.cpp (a build stopped in a slow generator
// and in a slow compile).
#pragma once

#include "problem.hpp"

// Removes tests/.treekit-new-* and .treekit/compiled/*.new-*.
void sweep_build_leftovers(const problem& p);
