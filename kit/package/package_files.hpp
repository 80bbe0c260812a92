// What both package writers share: the staged output folder, the sinks a package's files go
// into (a folder on disk, a zip archive), the statement's copy, YAML scalars, the checks of the
// input that both formats need (points, names, canonical text, answers), and the data part of
// each format, which the report's export writes alone. Internal to kit/package.
// Cost: linear in what is written. Verified through the writers' tests
// (kit/package/tests/package_test.cpp, report_export_test.cpp).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "file_write.hpp"
#include "package.hpp"

namespace package {

// Where a package's files go, each by its path inside the package ("data/secret/x.in").
class package_sink {
public:
    virtual ~package_sink() = default;
    virtual bool folder(const std::string& path, std::string& error) = 0;
    virtual bool file(const std::string& path, std::string_view data, std::string& error) = 0;
    // `path` holds what the file `earlier` holds: a relative link on disk, a copy in an archive
    // (DOMjudge's importer would read a link entry's text as the file).
    virtual bool same_as(const std::string& path,
                         const std::string& earlier,
                         std::string& error) = 0;
};

// The package in the existing folder `base`: new files and folders, never through a link.
class folder_sink : public package_sink {
public:
    explicit folder_sink(std::string base) : base_(std::move(base)) {}
    const std::string& base() const { return base_; }
    bool folder(const std::string& path, std::string& error) override;
    bool file(const std::string& path, std::string_view data, std::string& error) override;
    bool same_as(const std::string& path, const std::string& earlier, std::string& error) override;

private:
    std::string base_;
};

// The package under `prefix` ("kattis/treecover/", which must exist) of another sink.
class prefixed_sink : public package_sink {
public:
    prefixed_sink(package_sink& to, std::string prefix) : to_(to), prefix_(std::move(prefix)) {}
    bool folder(const std::string& path, std::string& error) override;
    bool file(const std::string& path, std::string_view data, std::string& error) override;
    bool same_as(const std::string& path, const std::string& earlier, std::string& error) override;

private:
    package_sink& to_;
    std::string prefix_;
};

// The package as the entries of one zip archive (package_zip.cpp), held in memory until
// archive() makes its bytes: deterministic, so one package gives the same bytes every time.
class archive_sink : public package_sink {
public:
    bool folder(const std::string& path, std::string& error) override;
    bool file(const std::string& path, std::string_view data, std::string& error) override;
    bool same_as(const std::string& path, const std::string& earlier, std::string& error) override;
    // The zip archive: every entry in the byte order of its path, files deflated with mode
    // 0644, folders 0755, all dated 1980-01-01 00:00 (the format's first day) whatever the
    // time zone; no link, no extra field. False with `error` from the library.
    bool archive(std::string& bytes, std::string& error) const;

private:
    bool add(const std::string& path, std::shared_ptr<const std::string> data, std::string& error);
    std::map<std::string, std::shared_ptr<const std::string>> entries_;  // a folder: null
};

// Copies the regular files and folders of `from` into the new folder `to` of `out`, but for
// hidden ones (a name starting with '.', which the Kattis format's file names never do); a link
// or a special file there is refused.
bool copy_folder(const std::string& from,
                 package_sink& out,
                 const std::string& to,
                 std::string& error);
// The whole content of `path`, opened once without following a link and read only when that
// open gave a regular file: a file swapped for a link or a special file after it was listed is
// refused ("PATH is a symbolic link", "PATH is not a regular file"), never followed or waited
// on. False with `error`.
bool read_unlinked_file(const std::string& path, std::string& content, std::string& error);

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
// The checks of the data alone (check_input's part for the tests and points): points per gate
// of 0 or more, none on a subtask without tests; each test's name, answer, subtasks and text.
bool check_data(const std::vector<double>& points,
                const std::vector<test_case>& in_samples,
                const std::vector<test_case>& in_tests,
                const package_options& options,
                std::vector<written_test>& samples,
                std::vector<written_test>& tests,
                std::string& error);

// The data of the Kattis package: data/testdata.yaml, data/sample/, data/secret/ with a group
// a subtask (the tree in kattis_package.cpp), the ranges the total of `points`.
bool write_kattis_data(package_sink& out,
                       const std::vector<double>& points,
                       const std::vector<written_test>& samples,
                       const std::vector<written_test>& tests,
                       std::string& error);
// The data of the CMS task folder: gen/GEN, input/inputK.txt, output/outputK.txt (the samples
// first, as a subtask of 0 points); `number` gets the file number of each case in GEN order.
// `points` must be whole and add up to 100, as CMS's loader asserts.
bool write_cms_data(package_sink& out,
                    const std::vector<double>& points,
                    const std::vector<written_test>& samples,
                    const std::vector<written_test>& tests,
                    std::vector<std::size_t>& number,
                    std::string& error);

// What a package's writer writes into `out` from the checked tests (as write_kattis_into and
// write_cms_into).
using package_body = std::function<bool(package_sink& out,
                                        const package_input& in,
                                        const std::vector<written_test>& samples,
                                        const std::vector<written_test>& tests,
                                        notes& said,
                                        std::string& error)>;

// How write_staged_folder puts its folder: what its messages call it, whether it may replace an
// empty folder, and whether what is written goes into a zip archive that becomes the file.
struct staging {
    std::string what;  // "the package"
    bool empty_ok = false;
    bool zip = false;
};
using sink_body = std::function<bool(package_sink& out, std::string& error)>;

// Every writer's frame: stages a folder beside `out`, which must not exist (with how.empty_ok,
// may be an empty folder), noting in `said` the leftovers of stopped runs it removed beside it;
// has `body` write into it (or, with how.zip, into an archive that becomes the file `out`), and
// renames it onto `out`. False with `error` at the first failure ("OUT exists (the package goes
// into a new folder)", ... as folder_target_free says it), leaving nothing behind.
bool write_staged_folder(const std::string& out,
                         const staging& how,
                         notes& said,
                         std::string& error,
                         const sink_body& body);

// A package's frame: checks `in` (check_input), then write_staged_folder with options.zip,
// `said` when given.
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

// The points per gate as numbers (the data writers take any, the packages whole ones).
std::vector<double> points_of(const package_input& in);

}  // namespace package

namespace package {

// The two layouts written into `out` from checked tests; false with `error` on a failure (the
// caller removes what was written).
bool write_kattis_into(package_sink& out,
                       const package_input& in,
                       const std::vector<written_test>& samples,
                       const std::vector<written_test>& tests,
                       notes& said,
                       std::string& error);
bool write_cms_into(package_sink& out,
                    const package_input& in,
                    const std::vector<written_test>& samples,
                    const std::vector<written_test>& tests,
                    notes& said,
                    std::string& error);

}  // namespace package
