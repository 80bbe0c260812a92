// The tests of a directory and their contents, as every command that takes a test set reads
// them: the listing (regular files, natural order; hidden files, answer files and other
// entries left out, the others listed as skipped with the reason), the answer file names, and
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
    // Parses "SUFFIX" or "FROM:TO"; false with `error` for a bad form (empty, with a '/').
    static bool parse(const std::string& form, answer_naming& out, std::string& error);
    std::string answer_name(const std::string& test_name) const;
    // Whether a directory entry is an answer file (ends in .out, .ans, or `to`).
    bool is_answer(const std::string& name) const;
};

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
};

struct test_listing {
    std::vector<listed_test> tests;      // natural order
    std::vector<skipped_entry> skipped;  // natural order
    std::vector<answer_file> answers;    // the answer files present, natural order
};

// Lists `dir`; false with `error` ("cannot read DIR: ...") when it cannot be read.
bool list_tests(const std::string& dir,
                const answer_naming& naming,
                test_listing& listing,
                std::string& error);

// Reads the test at `path` once: opened with O_NONBLOCK | O_NOFOLLOW, refused unless a regular
// file. False with `error` = "cannot read NAME: Permission denied" (or "NAME is no longer a
// regular file", "NAME is gone") otherwise.
bool read_test(const listed_test& t, std::string& content, std::string& error);
