// What a stop signal does to treekit build: SIGINT or SIGTERM wakes a watcher thread, which
// ends every process the build started (each child of this process is the leader of its own
// process group, so its group gets SIGTERM, then SIGKILL a second later), removes the hidden
// temporaries of the tests and of the compiled programs, and exits 130 or 143. Children are
// found in /proc (the process runner keeps no list). Cost: one idle thread.
// Verified by kit/problem/tests/problem_build_test.cpp (a build stopped in a slow generator).
#pragma once

#include "problem.hpp"

// Removes the hidden temporaries a build leaves when it is killed (tests/.treekit-new-*,
// .treekit/compiled/*.new-*, .treekit/statement/*.pdf.new*): at a stop, and at the start of the
// next build (under its lock).
void sweep_build_leftovers(const problem& p);

// Installs the handlers for building `p` (which must outlive the build).
void stop_build_on_signals(const problem& p);

// Whether a stop signal came (a run it ended is no verdict, to be cached).
bool build_stopping();

// Passes `status` through, unless a stop signal came: then waits for the watcher's exit, so
// that a step the signal ended is not taken for the build's outcome.
int unless_stopped(int status);
