// What a setter hands on from a test set and from judge: one JSON document, the tests and their
// answers in a judge system's layout, and one self-contained page. Each takes the data the
// commands already hold; the subtasks always come from the report's own membership.
#pragma once

#include <cstddef>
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
// the bad part and what is accepted: an unknown subtask, a repeated one, a value that the number
// rule (parse_number_in) refuses in 0..max_export_points ("full: -1 is not a number of points in
// 0..1000000000").
constexpr double max_export_points = 1e9;
bool parse_export_points(const std::string& text,
                         std::vector<double>& per_gate,
                         std::string& error);

// One subtask as exported: its gate, points and ok tests (indices into report.tests).
struct export_group {
    int gate = 0;
    double points = 0;
    std::vector<std::size_t> tests;
};

// The subtasks an export holds, smallest first (the reverse of the gate table's order, as
// statements number them), with their points from `points` (per gate of gate_table; empty, or
// NaN for a subtask: it shares what the named ones leave of 100, by assign_points) and their ok
// tests from the report's own membership; a subtask without an ok test and without points is
// left out. False with `error` as assign_points refuses.
bool plan_export(const report_data& report,
                 const std::vector<double>& points,
                 std::vector<export_group>& groups,
                 std::string& error);

// Writes DIR/tests.csv, one record per ok test of `report` (answers[i] is gate_full's answer
// line of tests[i]; the test's bytes are read again through read_checked and must hash as they
// did), into `dir`, which must not exist or be empty; written into a temporary folder beside
// it, renamed at the end. False with `error` on any failure, leaving nothing behind. The
// Kattis and CMS layouts are the data part of kit/package's writers (report_export.hpp).
bool export_csv(const std::string& dir,
                const report_data& report,
                const std::vector<std::string>& answers,
                std::string& error);
