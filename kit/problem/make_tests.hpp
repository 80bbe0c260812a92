// The first step of treekit build: the plan's tests made into DIR/tests/, each only when its key
// (the plan line, the generator's content, the kit's version) differs from the one it was made
// under, or its file changed since. Generators run on the kit's process runner, in parallel,
// never through a shell: `gen` is this program's own `gen`, a setter's program runs with DIR
// as its working directory (through `env -C DIR`); each writes into a hidden temporary in
// DIR/tests/, renamed over the test when it succeeded and printed something. A file in
// DIR/tests/ that the kit did not make is refused before anything is written; a test gone from
// the plan is removed with its answer. Cost: one generator run per changed test, a stat per
// other test. Verified by kit/problem/tests/problem_build_test.cpp.
#pragma once

#include <string>
#include <vector>

#include "build_state.hpp"
#include "problem.hpp"

class progress_line;

struct made_tests {
    std::vector<std::string> made;     // the tests made in this build, plan order
    std::vector<std::string> removed;  // tests gone from the plan
    std::vector<std::string> errors;   // "plan line `NAME: ...`: why", one per failed line
};

// The key a plan line's test is made under now (the line, its generator's content, the kit's
// version); false with `error` when it cannot be had (a hand-made test unreadable, a generator
// that does not compile).
bool plan_line_key(const problem& p, const plan_entry& e, std::string& key, std::string& error);

// False with `error` set on a file error or a hand-placed file (the build then stops, status
// 2); a failed plan line is in out.errors instead.
bool make_tests(const problem& p,
                build_state& state,
                int jobs,
                progress_line& progress,
                made_tests& out,
                std::string& error);
