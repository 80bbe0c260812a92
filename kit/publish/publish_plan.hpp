// Inside publish: the plan of an export (its subtasks, their points and ok tests) as the layout
// writers take it, how points are assigned (publish_points.cpp), the Kattis layout
// (publish_kattis.cpp) and the file steps every layout shares (publish_export.cpp).
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "file_write.hpp"
#include "publish.hpp"

// One subtask as exported: its gate, points and ok tests (indices into report.tests).
struct export_group {
    int gate = 0;
    double points = 0;
    std::vector<std::size_t> tests;
};

// `v` in its shortest decimal form ("25", "12.5").
std::string number_text(double v);

// Gives each of `groups` its points from `points` (per gate of the gate table; empty, or NaN
// for a subtask: it shares what the named ones leave of 100). False with `error` for points of
// the wrong count or sign, named points above 100 with a subtask left to share them, or a
// subtask without an ok test that would get points (with the --points value that leaves it
// out).
bool assign_points(std::vector<export_group>& groups,
                   const std::vector<double>& points,
                   std::string& error);

// (The export's files are written by write_new_file, make_dir and make_link of file_write.hpp;
// it is synced as a whole before it is moved into place.)

// The canonical form of an ok test's bytes: n on the first line, the parents of nodes 2..n on
// the second (none for n = 1), single blanks between them, no sign or leading zero, a final
// newline. False when `content` holds a token that is not an unsigned decimal number (with an
// optional '+').
bool canonical_text(const std::string& content, std::string& canonical);

// The Kattis file base of each test of `groups` (the name without a trailing ".in"), checked
// against the format's file name rule, its 255-byte limit (with ".ans") and against each other,
// before anything is written.
bool kattis_bases(const report_data& report,
                  const std::vector<export_group>& groups,
                  std::map<std::size_t, std::string>& bases,
                  std::string& error);

// data/testdata.yaml, data/secret/ with its testdata.yaml and one group folder per subtask; each
// test written once, in the first group that holds it, and linked from the others.
bool write_kattis(const std::string& root,
                  const report_data& report,
                  const std::vector<std::string>& answers,
                  const std::vector<export_group>& groups,
                  const std::map<std::size_t, std::string>& bases,
                  const export_options& options,
                  std::string& error);
