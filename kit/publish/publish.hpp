// What a setter hands on from a test set and from judge: one JSON document, the tests and their
// answers in a judge system's layout, and one self-contained page. Each takes the data the
// commands already hold; the subtasks always come from the report's own membership.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "judge_data.hpp"
#include "test_check.hpp"
#include "test_files.hpp"
#include "test_set.hpp"  // report_data

// The report as one JSON document (fields in the README).
nlohmann::json report_json(const report_data& report);
// judge's findings as one JSON document, with the report it judged against.
nlohmann::json judge_json(const judge_data& judge, const report_data& report);

// One page, no network: the subtasks' limits as checklists, each test's row with the profile of
// its depths (and a drawing of the tree for n <= 64), n against height per subtask; with judge
// data, the solution-by-subtask table with each cell's slowest time as a bar against the limit.
std::string report_page(const report_data& report, const judge_data* judge = nullptr);
// A page of report_page with a link to the problem's statement at `href` (a PDF beside the
// page: treekit build's statement.pdf) under its heading.
std::string page_with_statement_link(const std::string& page, const std::string& href);

enum class export_format { kattis, cms, csv };
// "kattis", "cms", "csv"; false for anything else.
bool parse_export_format(const std::string& name, export_format& f);

// --points "full=40,binary=20" for the exports: points per gate of the gate table, NaN for a
// subtask not named (it shares what the named ones leave of 100). False with `error` naming
// the bad part and what is accepted: an unknown subtask, a repeated one, a value that is not a
// decimal number from 0 to 1e9.
bool parse_export_points(const std::string& text,
                         std::vector<double>& per_gate,
                         std::string& error);

// Writes the ok tests of `report` and their answers (answers[i] is gate_full's answer line of
// tests[i], with its newline; the test's bytes are read again through read_test and must hash
// as they did) into the new folder `dir` in the layout of `f`. `points[g]` per gate of
// gate_table (empty, or NaN for a subtask: equal shares of what the others leave of 100).
// Refuses a `dir` that exists and is not empty;
// writes into a temporary folder beside it, renamed at the end. False with `error` on any
// failure, leaving nothing behind.
struct export_options {
    // Tests not in canonical form (see kit/README.md) are written canonically; without it
    // Kattis refuses them, naming the departures.
    bool canonical = false;
};

bool export_tests(export_format f,
                  const std::string& dir,
                  const report_data& report,
                  const std::vector<std::string>& answers,
                  const std::vector<double>& points,
                  std::string& error,
                  const export_options& options = {});
