// The work of treekit build on a problem folder, its steps in order, under the folder's lock
// (one build of a folder at a time): the tests, the report and its answers, the statement's
// PDF, the solutions compiled, judge, the page and DIR/statement.pdf. What the build found is
// left in build_findings for the command to print (build_print.hpp).
#pragma once

#include <string>

#include "build_print.hpp"
#include "exit_status.hpp"

// Every step of the build of `p` into `f` (its engine and strictness set by the caller): ok;
// not_ok when a test of the plan could not be made (f.tests.errors names each); or
// exit_code::file_error with `error` set.
exit_code build_steps(const problem& p, build_findings& f, std::string& error);
