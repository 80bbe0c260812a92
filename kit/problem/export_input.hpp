// What treekit export hands to kit/package, filled from a built problem folder: problem.yaml
// (name, title, limits, points, source, license), the uuid kept in DIR/.treekit/uuid, the
// statement folder, the samples and tests of the last build (their bytes, each re-read and its
// hash compared with the one the build recorded, their answers DIR/tests/NAME.out, their
// subtasks as the cached report gives them) and the solutions with judge's cached results. A
// folder that was not built, or changed since its last build, is refused with the reason.
// Cost: one read of each test and solution, two cached documents; no tool is run (a solution
// whose source changed is compiled, to see that it did). Verified by
// kit/problem/tests/problem_export_test.cpp.
#pragma once

#include <string>

#include "package.hpp"
#include "problem.hpp"

// Fills `in` from the built folder of `p`; false with `error` naming why it cannot be
// exported ("DIR is stale: tests/a changed since the build (run treekit build DIR)").
bool export_input(const problem& p, package::package_input& in, std::string& error);
