// The staged folder, the new files and the input's checks that both package writers share
// (see package_files.hpp).
#include "package_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>

#include "canonical_text.hpp"
#include "file_read.hpp"
#include "file_write.hpp"
#include "gate_table.hpp"
#include "input_reader.hpp"
#include "text.hpp"

namespace package {

namespace {

namespace fs = std::filesystem;

// `dir` without trailing slashes ("/" stays).
std::string trimmed(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

// Where a package goes: `out` without trailing slashes, which must not exist (with `empty_ok`,
// may be an empty folder, which the commit then replaces); a package goes into a new folder,
// staged by file_write's staged_folder. First removes the staged files and folders in its parent
// whose process is gone (a run killed before it could clean up) and lists them in `removed`.
// False with `error` naming what is wrong.
bool package_target(const std::string& out_given,
                    std::string& out,
                    std::vector<std::string>& removed,
                    std::string& error,
                    bool empty_ok) {
    // Trimming comes before the test, so "./" is refused as "." and "///" as "/". None of these
    // names a new folder that a staged one could be renamed to.
    out = trimmed(out_given);
    if (out.empty() || out == "/" || out == "." || out == "..") {
        error = "cannot write a package into '" + escaped(out_given) + "'";
        return false;
    }
    // The target is checked before the leftovers are removed, so a refused target deletes nothing.
    if (!folder_target_free(out, empty_ok, "the package", error)) return false;
    // A bare name has the current folder as its parent. "/pkg" needs its own case because the text
    // before its slash is empty; "out/pkg" gives "out".
    const std::size_t slash = out.rfind('/');
    const std::string parent = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : out.substr(0, slash);
    std::vector<std::string> names;
    if (!remove_leftovers(parent, names, error)) return false;
    for (const std::string& name : names) removed.push_back(parent + "/" + name);
    return true;
}

}  // namespace

bool write_staged_folder(const std::string& out,
                         const staging& how,
                         notes& said,
                         std::string& error,
                         const sink_body& body) {
    staged_folder stage;
    std::string target;
    std::vector<std::string> removed;
    // The order matters: package_target sets `target`, which stage.open then takes. If either
    // fails, the removed leftovers are not noted in `said`.
    if (!package_target(out, target, removed, error, how.empty_ok) || !stage.open(target, error))
        return false;
    for (const std::string& path : removed)
        said.push_back("removed " + escaped(path) + ", left by a run that was stopped");
    // The body writes straight into the staged folder, and the commit runs only if the body
    // succeeded.
    if (!how.zip) {
        folder_sink sink(stage.path());
        return body(sink, error) && stage.commit(how.what, how.empty_ok, error);
    }
    // With zip the body writes into the archive sink instead. The finished bytes become one file
    // in the staged folder, and commit_file puts that file alone at the target, so the whole
    // archive is in memory at once.
    archive_sink archive;
    std::string bytes;
    return body(archive, error) && archive.archive(bytes, error) &&
           write_new_file(stage.path() + "/package.zip", bytes, error) &&
           stage.commit_file("package.zip", how.what, error);
}

bool write_staged(const package_input& in,
                  const std::string& out,
                  const package_options& options,
                  notes* said,
                  std::string& error,
                  const package_body& body) {
    std::vector<written_test> samples, tests;
    notes local;
    // Gives the body a list to write to even when the caller passed none, so it need not test for
    // null.
    notes& n = said ? *said : local;
    // check_input runs first, so a refused input touches nothing on disk, not even old leftovers.
    // The body sees the tests in their checked form, which still points into `in`.
    return check_input(in, options, samples, tests, error) &&
           write_staged_folder(out, {"the package", false, options.zip}, n, error,
                               [&](package_sink& sink, std::string& e) {
                                   return body(sink, in, samples, tests, n, e);
                               });
}

bool folder_sink::folder(const std::string& path, std::string& error) {
    return make_dir(base_ + "/" + path, error);
}

bool folder_sink::file(const std::string& path, std::string_view data, std::string& error) {
    return write_new_file(base_ + "/" + path, data, error);
}

bool folder_sink::same_as(const std::string& path, const std::string& earlier, std::string& error) {
    // The link's target relative to its own folder: up past what the two paths do not share.
    std::size_t common = 0;
    // Advances only at a '/', so that whole folder names are compared: "data/ab/1.in" and
    // "data/ac/1.in" agree up to "data/a", but `common` stays 5, just after "data/".
    for (std::size_t i = 0; i < path.size() && i < earlier.size() && path[i] == earlier[i]; ++i)
        if (path[i] == '/') common = i + 1;
    // Each folder left in `path` needs one step up: in that example "ab/1.in" gives "../" and the
    // target is "../ac/1.in". Being relative, the link still holds after the staged folder is
    // renamed.
    std::string target;
    for (std::size_t i = common; i < path.size(); ++i)
        if (path[i] == '/') target += "../";
    target += earlier.substr(common);
    return make_link(target, base_ + "/" + path, error);
}

// The prefix is joined as it stands, so it must bring its own trailing slash to name a folder.
bool prefixed_sink::folder(const std::string& path, std::string& error) {
    return to_.folder(prefix_ + path, error);
}

bool prefixed_sink::file(const std::string& path, std::string_view data, std::string& error) {
    return to_.file(prefix_ + path, data, error);
}

bool prefixed_sink::same_as(const std::string& path,
                            const std::string& earlier,
                            std::string& error) {
    // Both paths get the prefix, since both are given relative to the same subfolder; otherwise
    // the link would point outside it.
    return to_.same_as(prefix_ + path, prefix_ + earlier, error);
}

// Copies depth first, creating the target folder before reading the source. A failure can leave
// part of the tree in `out`, so the caller must not commit after one.
bool copy_folder(const std::string& from,
                 package_sink& out,
                 const std::string& to,
                 std::string& error) {
    if (!out.folder(to, error)) return false;
    DIR* d = ::opendir(from.c_str());
    if (!d) {
        error = "cannot read " + escaped(from) + ": " + error_text(errno);
        return false;
    }
    std::set<std::string> names;  // sorted, so the copy is the same every time
    // Skipping names that start with a dot also drops "." and "..", without which the recursion
    // would not end.
    while (const dirent* e = ::readdir(d))
        if (e->d_name[0] != '.') names.insert(e->d_name);  // hidden files stay behind
    ::closedir(d);
    // The folder was listed in full and closed before this loop, so nested folders do not hold one
    // open handle per level.
    for (const std::string& name : names) {
        const std::string src = from + "/" + name, dst = to + "/" + name;
        struct stat st;
        // lstat does not follow links, so a symbolic link is seen as itself and fails the copy
        // below instead of being copied as its target.
        if (::lstat(src.c_str(), &st) != 0) {
            error = "cannot read " + escaped(src) + ": " + error_text(errno);
            return false;
        }
        if (S_ISDIR(st.st_mode)) {
            if (!copy_folder(src, out, dst, error)) return false;
            continue;
        }
        if (!S_ISREG(st.st_mode)) {
            error = escaped(src) + " is not a regular file or folder (not copied)";
            return false;
        }
        std::string content;
        // The type is tested again on opening, because the entry can change between lstat and the
        // read.
        if (!read_unlinked_file(src, content, error) || !out.file(dst, content, error))
            return false;
    }
    return true;
}

bool read_unlinked_file(const std::string& path, std::string& content, std::string& error) {
    content.clear();
    uint64_t size = 0;
    const int fd = open_regular(path, false, size);
    // The comma expression sets `error` and then returns false. ELOOP is tested first so that a
    // link gets its own message rather than a more general one.
    if (fd < 0 && errno == ELOOP) return error = escaped(path) + " is a symbolic link", false;
    if (fd < 0 && not_regular(errno))
        return error = escaped(path) + " is not a regular file", false;
    if (fd < 0) return error = "cannot read " + escaped(path) + ": " + error_text(errno), false;
    const bool read = read_all(fd, content);
    // Saved before the descriptor is closed, as close may overwrite errno and the message would
    // then name the wrong cause.
    const int read_errno = errno;
    ::close(fd);
    if (!read) return error = "cannot read " + escaped(path) + ": " + error_text(read_errno), false;
    return true;
}

// Builds a YAML double-quoted scalar. Bytes of 0x80 and up pass unchanged, so UTF-8 text stays
// readable; a newline becomes \x0a and a quote or backslash gets a backslash before it.
std::string yaml_quoted(std::string_view s) {
    std::string q = "\"";
    for (const char c : s) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            q += '\\';
            q += c;
        } else if (u < 0x20 || u == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", u);
            q += hex;
        } else {
            q += c;
        }
    }
    return q + "\"";
}

// to_chars without a format gives the shortest text that reads back as the same double, whatever
// the locale: 2.0 gives "2" and 0.1 gives "0.1". It writes no terminating zero, hence the end
// pointer.
std::string number_text(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Gate indices from last to first: with three gates, 2, 1, 0. These are positions in gate_table,
// so points and results can be indexed by them directly.
std::vector<int> subtask_order() {
    std::vector<int> order;
    for (int g = gate_count - 1; g >= 0; --g) order.push_back(g);
    return order;
}

std::vector<double> points_of(const package_input& in) {
    return std::vector<double>(in.points.begin(), in.points.end());
}

// A path ending in '/' gives an empty name, which check_input then refuses through name_fault.
std::string file_name_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace package
