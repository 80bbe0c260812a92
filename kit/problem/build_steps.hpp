// The work of treekit build on a problem folder, under the folder's lock (one build of a folder
// at a time): the tests, then the report and its answers; the solutions compile from the start
// on a thread of their own, beside the tests and the report; then judge, with the statement's
// PDF made beside it on a thread of its own; last the page and DIR/statement.pdf. What the build
// found is left in build_findings for the command to print (build_print.hpp).
#pragma once

#include <string>

#include "build_print.hpp"
#include "exit_status.hpp"

// Every step of the build of `p` into `f` (its engine and strictness set by the caller): ok;
// not_ok when a test of the plan could not be made (f.tests.errors names each); or
// exit_code::file_error with `error` set.
exit_code build_steps(const problem& p, build_findings& f, std::string& error);
