// The work of treekit init: a new problem folder (DIR absent or empty): problem.yaml with a plan
// that reaches every limit of every subtask, the sample, an example solution and a statement.
// The plan is the report's own list of commands for its MISSING limits: starting from the
// sample, the tests it names are made in a scratch folder (by treekit gen, this program run
// again) and the report asked again until it names nothing new.
#pragma once

#include <string>
#include <vector>

// Writes the new folder `dir`, its plan's `gen` arguments in `plan`; false with `error` (DIR is
// not empty, a file that cannot be written, a report or a gen run that failed).
bool init_folder(const std::string& dir, std::vector<std::string>& plan, std::string& error);
