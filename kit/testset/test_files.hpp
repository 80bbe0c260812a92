// The tests of a directory and their contents, as every command that takes a test set reads
// them: the listing (the regular files that are not hidden, in natural order; other entries
// listed as skipped, with the reason), the answer files, each paired with the one
// test it belongs to by name (pair_answers), the answer names that would collide refused, and
// one snapshot of each test read once, opened without blocking and without following a link.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// How an answer file is named from its test: NAME + suffix (".out", the default), or with
// --answers=.in:.ans the extension replaced (01.in gives 01.ans; a name without it gets the
// suffix appended).
struct answer_naming {
    std::string from;  // "" for the suffix form
    std::string to = ".out";
    // Parses "SUFFIX" or "FROM:TO"; false with `error` for a bad form (empty, with a '/', a
    // second ':').
    static bool parse(const std::string& form, answer_naming& out, std::string& error);
    std::string answer_name(const std::string& test_name) const;
    // Whether a directory entry is an answer file by its name alone: it ends in .out or .ans,
    // the answer extensions, which no test has.
    bool is_answer(const std::string& name) const;
};

// The answer files that belong to tests, by name: for each of `answers`, the index in `tests`
// of the test it belongs to, or -1 when none does. A test claims, in this order, the name
// `naming` gives it, its name without ".in" plus ".ans" (the usual 01.in and 01.ans), NAME.out
// and NAME.ans; an answer file belongs to the test whose claim comes first in that order, and
// (names being unique) no two tests claim one name at the same place of it, except by the first
// claim, which list_tests refuses. O((tests + answers) log tests).
// The answer names test `test` claims, in the order of pair_answers (some may repeat).
std::vector<std::string> answer_claims(const std::string& test, const answer_naming& naming);

std::vector<std::ptrdiff_t> pair_answers(const std::vector<std::string>& tests,
                                         const std::vector<std::string>& answers,
                                         const answer_naming& naming);

struct listed_test {
    std::string name;  // the file name
    std::string path;  // dir + "/" + name
};

struct skipped_entry {
    std::string name;
    std::string reason;  // "a directory", "a FIFO", "a dangling symbolic link", ...
};

struct answer_file {
    std::string name;
    std::string path;
    std::ptrdiff_t test = -1;  // the index of its test in test_listing::tests, -1: none
};

struct test_listing {
    std::vector<listed_test> tests;      // natural order
    std::vector<skipped_entry> skipped;  // natural order
    std::vector<answer_file> answers;    // the answer files present, natural order
};

// Lists `dir`: its regular files that are not hidden, each a test or an answer file. An answer
// file: a name in .out or .ans; or, when `naming` gives answers another ending, a file with
// that ending that holds one integer line and is named as the answer of a file listed as a test
// (so a test is never taken for an answer: `case.txt` holding a tree stays a test under
// --answers=.txt). False with `error` when `dir` cannot be read ("cannot read DIR: ..."), or
// when `naming` gives two tests one answer name ("a and a.in would both have the answer a.ans")
// or a test's answer the name of a test ("the answer of case would be case.txt, which is a
// test"), so that no answer is ever lost or written over a test.
bool list_tests(const std::string& dir,
                const answer_naming& naming,
                test_listing& listing,
                std::string& error);

// Reads the test at `path` once: opened with O_NONBLOCK | O_NOFOLLOW, refused unless a regular
// file. False with `error` = "cannot read NAME: Permission denied" (or "NAME is no longer a
// regular file", "NAME is gone") otherwise.
bool read_test(const listed_test& t, std::string& content, std::string& error);
