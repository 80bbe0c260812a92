// The test set as one model, the same for every command that takes one (testset_report, judge,
// the exports and the page): the listing (tests, skipped entries, answer files each paired
// with its test), one snapshot of each test judged by check_test (its hash kept), the subtask
// membership and limits, the duplicates, the stale answers with their reasons, and the summary
// line. Then what is written from it: the answers, each from the snapshot that was checked
// (re-read and its hash compared first), and the answer lines the exports take.
// Cost: five process runs and O(size) per test on `jobs` threads; memory: the largest test per
// job plus O(1) per test.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "process_runner.hpp"
#include "test_check.hpp"
#include "test_files.hpp"

struct report_options {
    answer_naming naming;               // how answers are named (NAME.out by default)
    bool check_answer_contents = true;  // false: the answers are about to be written anew
    tool_set tools;                     // where the gates and the probe are
    run_options limits;                 // of each tool run (its deadline)
    int jobs = 1;
    bool show_progress = true;  // the progress line on standard error (only on a terminal)
    // Facts of tests checked before (treekit build's cache), asked on the worker threads with
    // each snapshot as it was read: true with `t` filled when they are known, and then no tool
    // runs on that test. Unset: every test is checked.
    std::function<bool(const listed_test&, const std::string& content, test_result& t)> recall;
};

struct report_data {
    std::string dir;                 // the test directory as given
    std::vector<test_result> tests;  // listing order
    std::vector<skipped_entry> skipped;
    std::vector<answer_file> answers;       // the answer files present and their tests
    std::vector<subtask_summary> subtasks;  // gate_table order
    std::vector<duplicate_group> duplicates;
    std::vector<std::string> stale_answers;  // answer files whose test is gone or not ok, or
                                             // (when checked) whose content is not its answer
    std::vector<std::string> stale_reasons;  // why, one for each of stale_answers
    std::string summary;                     // the one-line summary the table ends with
};

// Lists and judges the test set in `dir`. False with `error` when the report cannot be made,
// which is a file error (exit status 2): `dir` cannot be read, holds no test ("no tests in DIR
// (1 entry skipped)"), or `o.naming` would give two tests one answer or a test's answer the
// name of a test (see list_tests).
bool build_report(const std::string& dir,
                  const report_options& o,
                  report_data& r,
                  std::string& error);

// "8 tests: 6 ok, 1 DIFFER, 1 REJECTED; 2 with warnings; 1 entry skipped; 1 stale answer".
std::string summary_line(const report_data& r);

// 2 when a test is unreadable (a file error), 1 when a test is not ok or, with `strict`, a limit
// is MISSING, a test has a warning, an entry was skipped or an answer is stale; else 0.
int report_exit_status(const report_data& r, bool strict);

// Reads test `t` again into `content` and checks it is the snapshot that was judged. False
// with `error` ("NAME changed since it was checked", "NAME is gone", "cannot read NAME: ...").
bool read_checked(const test_result& t, std::string& content, std::string& error);

// For each test, its answer line with the newline when it is ok, else "" (what export_tests
// takes).
std::vector<std::string> answer_lines(const report_data& r);

// For each test of `r`, the index in r.answers of its answer file under `naming` (the naming
// `r` was built with): of the answer files paired with it, the one its first claim names (see
// pair_answers); -1 when it has none. O(answers).
std::vector<std::ptrdiff_t> answer_of_each_test(const report_data& r, const answer_naming& naming);

struct answers_written {
    std::size_t written = 0;
    std::vector<std::string> not_written;  // "NAME changed since it was checked", ...
};

// Writes the answer of every ok test into r.dir under `naming`, each after read_checked: a test
// that changed since it was checked gets none, and is named in `w.not_written`. All answers are
// staged before any is renamed. False with `error` when a write fails (then no answer has
// changed, unless the failure came in the renames).
bool write_answers(const report_data& r,
                   const answer_naming& naming,
                   answers_written& w,
                   std::string& error);
