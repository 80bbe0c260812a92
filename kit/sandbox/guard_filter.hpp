// The run's system-call filter (seccomp, through libseccomp where the kit was built with it):
// every call is allowed but those a solution or a compiler has no use for and a hostile one
// could reach out with, each refused with an error, never a kill, so that a verdict stays the
// program's own. guard_filter.cpp's table lists each with why; kit/README.md repeats it.
// Cost: the filter is made once per run guard, loaded in the run's process before exec, and
// checks each call in a few dozen instructions. Verified by judge's table of hostile solutions
// (kit/judge/tests/judge_attack_test.cpp) and kit/sandbox/tests/sandbox_test.cpp.
#pragma once

// Whether this guard was built with a filter at all.
bool filter_available();

// Makes the filter (in the guard, before it forks); false when it cannot be made.
bool prepare_filter();

// Loads it into the calling process (after no_new_privs); false when the kernel refused it.
bool load_filter();
