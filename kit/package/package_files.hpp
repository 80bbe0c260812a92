// What both package writers share: the staged output folder, the statement's copy, YAML
// scalars, and the checks of the input that both formats need (points, names, canonical text,
// answers). Internal to kit/package.
// Cost: linear in what is written. Verified through the writers' tests
// (kit/package/tests/package_test.cpp).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "file_write.hpp"
#include "package.hpp"

namespace package {

// Where a package goes: `out` without trailing slashes, which must not exist (a package goes
// into a new folder, staged by file_write's staged_folder); first removes the staged files and
// folders in its parent whose process is gone (a run killed before it could clean up) and lists
// them in `removed`. False with `error` naming what is wrong.
bool package_target(const std::string& out,
                    std::string& target,
                    std::vector<std::string>& removed,
                    std::string& error);

// (A package's files are written by write_new_file, make_dir and make_link of file_write.hpp;
// they get to disk by its staged_folder::commit.)
// Copies the regular files and folders of `from` into the new folder `to`, but for hidden ones
// (a name starting with '.', which the Kattis format's file names never do); a link or a
// special file there is refused.
bool copy_folder(const std::string& from, const std::string& to, std::string& error);

// `s` as a YAML double-quoted scalar.
std::string yaml_quoted(std::string_view s);
// `v` in its shortest decimal form ("1", "2.5").
std::string number_text(double v);

// A test as written: its name, its text (canonical), its answer line with the newline.
struct written_test {
    const test_case* source;
    std::string content;
    std::string answer;
};

// The checks both formats need, in order: the name, title, limits and points; the test and
// solution names; each test's answer and canonical text (rewritten when options.canonical).
// `samples` and `tests` get the tests as they will be written. False with `error` naming the
// first fault.
bool check_input(const package_input& in,
                 const package_options& options,
                 std::vector<written_test>& samples,
                 std::vector<written_test>& tests,
                 std::string& error);

// What a package's writer writes into its staged folder `root` from the checked tests (as
// write_kattis_into and write_cms_into).
using package_body = std::function<bool(const std::string& root,
                                        const package_input& in,
                                        const std::vector<written_test>& samples,
                                        const std::vector<written_test>& tests,
                                        notes& said,
                                        std::string& error)>;

// Every writer's frame: checks `in` (check_input), stages a folder beside `out` (noting in
// `said`, when given, the leftovers it removed), has `body` write into it, and renames it onto
// `out`. False with `error` at the first failure, leaving nothing behind.
bool write_staged(const package_input& in,
                  const std::string& out,
                  const package_options& options,
                  notes* said,
                  std::string& error,
                  const package_body& body);

// The subtasks (gate indices) in the order both packages number them: the smallest first, the
// reverse of the gate table, as statements list them.
std::vector<int> subtask_order();

// The file name of a solution (the last part of its path).
std::string file_name_of(const std::string& path);

}  // namespace package

namespace package {

// The two layouts written into the existing empty folder `root` from checked tests; false with
// `error` on a failure (the caller removes `root`).
bool write_kattis_into(const std::string& root,
                       const package_input& in,
                       const std::vector<written_test>& samples,
                       const std::vector<written_test>& tests,
                       notes& said,
                       std::string& error);
bool write_cms_into(const std::string& root,
                    const package_input& in,
                    const std::vector<written_test>& samples,
                    const std::vector<written_test>& tests,
                    notes& said,
                    std::string& error);

}  // namespace package
