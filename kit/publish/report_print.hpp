// The report as treekit report prints it on standard output: one row per test (n, height,
// subtasks, sum, check, notes and warnings), the skipped entries, each subtask's limits with the
// command that makes a MISSING one, the duplicates, the stale answers and the summary line; the
// columns by the kit's one table printer (text_table.hpp).
#pragma once

#include "test_set.hpp"

void print_report(const report_data& r);
