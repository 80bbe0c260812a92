// What both package writers share: the staged output folder, new files and folders written
// without following links, the statement's copy, YAML scalars, and the checks of the input
// that both formats need (points, names, canonical text, answers). Internal to kit/package.
// Cost: linear in what is written. Verified through the writers' tests
// (kit/package/tests/package_test.cpp).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "package.hpp"

namespace package {

// A new folder staged beside `out` by kit/lib's make_staged_folder (file_write.hpp: a short
// name with this process's id, removed on a stop signal), renamed onto `out` by commit() (never
// over anything: `out` must still not exist), and removed with everything in it when the object
// goes uncommitted. open() first removes the staged files and folders in out's parent whose
// process is gone (a run killed before it could clean up) and lists them in removed().
class staged_folder {
public:
    staged_folder() = default;
    ~staged_folder();
    staged_folder(const staged_folder&) = delete;
    staged_folder& operator=(const staged_folder&) = delete;

    // False with `error` when `out` exists or the folder cannot be made.
    bool open(const std::string& out, std::string& error);
    const std::string& path() const { return temp_; }
    bool commit(std::string& error);
    const std::vector<std::string>& removed() const { return removed_; }

private:
    std::string temp_, out_, parent_;
    bool committed_ = false;
    std::vector<std::string> removed_;
};

// Writes `data` to the new file `path` (never an existing one, never through a link); with
// `sync`, also to disk (a package's files get there by staged_folder::commit).
bool write_new_file(const std::string& path,
                    std::string_view data,
                    std::string& error,
                    bool sync = false);
// Makes the new folder `path`.
bool make_dir(const std::string& path, std::string& error);
// Makes the relative symbolic link `path` -> `target`.
bool make_link(const std::string& target, const std::string& path, std::string& error);
// The whole content of `path`, opened without following a link; false with `error`.
bool read_unlinked_file(const std::string& path, std::string& content, std::string& error);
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
