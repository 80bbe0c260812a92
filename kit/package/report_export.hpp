// The report's --export (treekit report --export kattis|cms|csv DIR): the ok tests of a report
// and their answers as the data part of a package, written by the package writers' own code
// (data/ of the Kattis package, gen/, input/ and output/ of the CMS task folder), or as the CSV
// of kit/publish. The subtasks, their points and ok tests are kit/publish's plan of the export;
// each test is named without a final ".in" (01.in gives 01.in and 01.ans in Kattis), read
// again and checked against the hash the report judged, and checked as the packages check
// their tests (names, canonical text unless options.canonical). Cost: every ok test held in
// memory once, one write per file. Verified by kit/publish/tests/publish_test.cpp (export_tests)
// and kit/package/tests/package_test.cpp.
#pragma once

#include <string>
#include <vector>

#include "package.hpp"
#include "publish.hpp"

namespace package {

// Writes the export of `format` into `dir`, which must not exist or be an empty folder; false
// with `error` on any refusal or failure, leaving nothing behind. answers[i] is gate_full's
// answer line of report.tests[i]; `points` as plan_export takes them. A Kattis or CMS export
// notes in `said`, when given, the leftovers of stopped runs it removed beside `dir`.
bool export_report(export_format format,
                   const std::string& dir,
                   const report_data& report,
                   const std::vector<std::string>& answers,
                   const std::vector<double>& points,
                   std::string& error,
                   const package_options& options = {},
                   notes* said = nullptr);

}  // namespace package
