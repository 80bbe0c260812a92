// Packages a judge system takes whole, written from one problem's data, however it was read:
// the Kattis problem package (legacy version of the format) and a CMS task folder in the
// Italian import format. The caller fills a package_input (from the problem folder, the built
// tests, their answers and judge's results); the writers check it, refuse what the formats
// cannot take (naming the reason), and write the package into a new folder, staged beside it
// and renamed at the end, so that a failure leaves nothing behind.
// Cost: one write per file (a test in several Kattis groups once, linked from the others);
// memory: the input. Verified by kit/package/tests/package_test.cpp (each layout read back
// against its input, the refusals by their messages) and validator_test.cpp (the packaged
// input validator against the gates).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace package {

// A solution's result on one subtask: AC when it passed every test of the subtask, else its
// worst verdict there as judge reports it; CE when it did not compile.
enum class judged { AC, WA, TLE, RTE, MLE, CE };

// "AC", "WA", "TLE", "RTE", "MLE", "CE".
const char* judged_text(judged j);

struct test_case {
    std::string name;           // the test's name: its files are NAME.in and NAME.ans
    std::string content;        // the checked snapshot of its bytes
    std::string answer;         // its answer line (gate_full's), with or without the newline
    std::vector<int> subtasks;  // the gates (indices of gate_table) whose subtask holds it
};

struct solution {
    std::string path;             // where it was found ("solutions/model.cpp"); its file name is
                                  // the name it is written under
    std::string source;           // its bytes as written
    std::vector<judged> results;  // per gate, gate_table order
};

struct package_input {
    std::string name;           // the short name: [a-z0-9]+ is what both formats take everywhere
    std::string title;          // the problem's title (UTF-8)
    double time_limit = 1;      // CPU seconds per run
    int memory_limit = 256;     // MiB per run
    std::vector<int> points;    // per gate, gate_table order; they add up to 100
    std::string source;         // optional: who gets source credit
    std::string license;        // optional: one of the Kattis format's license names
    std::string uuid;           // the problem's stable identity (load_or_make_uuid)
    std::string statement_dir;  // optional: a folder copied as the statement
    std::string statement_pdf;  // optional: the statement as a PDF (CMS's statement.pdf)
    std::vector<test_case> samples;
    std::vector<test_case> tests;  // the secret tests
    std::vector<solution> solutions;
};

struct package_options {
    // Tests whose text is not canonical are written canonically (the numbers as the gates read
    // them) instead of refused; a test with text after its last parent is refused either way.
    bool canonical = false;
    // The Kattis package as one zip archive: the file `out` of write_kattis_package,
    // kattis/SHORT.zip in place of the folder kattis/SHORT/ of write_all_packages. Every file
    // is held as its contents (a test in several groups once in each), never as a link.
    bool zip = false;
};

// What a writer notes without failing: a solution left out, a part the judge system's own
// checker will miss ("no statement: ..."). One line each.
using notes = std::vector<std::string>;

// The problem's uuid, kept in DIR/.treekit/uuid (one line): read when it is there, else made
// once (a random version-4 uuid) and written there. False with `error` when the file is not a
// uuid or cannot be read or written.
bool load_or_make_uuid(const std::string& dir, std::string& uuid, std::string& error);

// The Kattis problem package in the new folder `out` (which must not exist).
bool write_kattis_package(const package_input& in,
                          const std::string& out,
                          std::string& error,
                          const package_options& options = {},
                          notes* said = nullptr);

// The CMS task folder in the new folder `out` (which must not exist); refused with
// options.zip, as CMS imports a task from its folder alone.
bool write_cms_package(const package_input& in,
                       const std::string& out,
                       std::string& error,
                       const package_options& options = {},
                       notes* said = nullptr);

// Writes more of `write_all_packages`' folder: called with the staged folder (which holds
// kattis/ and cms/ already), it writes its own parts into it (the CSV, the page), each in its
// own folder; false with `error` fails the whole.
using extra_writer = std::function<bool(const std::string& staged_dir, std::string& error)>;

// kattis/ and cms/ in the new folder `out`, and whatever `extra` writes beside them.
bool write_all_packages(const package_input& in,
                        const std::string& out,
                        std::string& error,
                        const package_options& options = {},
                        const extra_writer& extra = {},
                        notes* said = nullptr);

// The data of a package alone: the tests and their answers in the layout of a format, without
// the problem's settings, statement, validator or solutions (what `treekit report --export
// kattis|cms` writes). Points per gate of the gate table: for Kattis any of 0 or more (the
// ranges say their total), for CMS whole ones adding up to 100; a subtask without tests must
// have none.
struct data_input {
    std::vector<double> points;
    std::vector<test_case> samples;
    std::vector<test_case> tests;
};
enum class data_format { kattis, cms };

// The data of `format` in the folder `out`, which must not exist or be an empty folder (the
// staged folder replaces it), noting in `said`, when given, what the packages note of the
// leftovers they removed. The tests are checked as the packages check them.
bool write_package_data(data_format format,
                        const data_input& in,
                        const std::string& out,
                        std::string& error,
                        const package_options& options = {},
                        notes* said = nullptr);

// The amalgamated source of the input validator (tree_gates.cpp), as the Kattis package holds
// it.
const char* validator_source();

// Why `name` is no problem name of the Kattis format (letters, digits, '_', '.', '-', first a
// letter or digit): "" when it is one.
std::string name_fault(const std::string& name);

// Valid UTF-8 with no control character: what a one-line text field (title, source) may hold.
bool plain_text(const std::string& s);

// The problem's short name as the Kattis format wants a problem's folder named ([a-z0-9]+):
// `name`'s letters in lower case and its digits ("Tree-Cover_2" gives "treecover2").
std::string kattis_short_name(const std::string& name);

}  // namespace package
