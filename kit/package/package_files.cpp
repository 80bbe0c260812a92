// The staged folder, the new files and the input's checks that both package writers share
// (see package_files.hpp).
#include "package_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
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

}  // namespace

bool package_target(const std::string& out_given,
                    std::string& out,
                    std::vector<std::string>& removed,
                    std::string& error) {
    out = trimmed(out_given);
    if (out.empty() || out == "/" || out == "." || out == "..") {
        error = "cannot write a package into '" + escaped(out_given) + "'";
        return false;
    }
    struct stat st;
    if (::lstat(out.c_str(), &st) == 0) {
        error = escaped(out) + " exists (the package goes into a new folder)";
        return false;
    }
    if (errno != ENOENT) {
        error = "cannot use " + escaped(out) + ": " + error_text(errno);
        return false;
    }
    const std::size_t slash = out.rfind('/');
    const std::string parent = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : out.substr(0, slash);
    std::vector<std::string> names;
    if (!remove_leftovers(parent, names, error)) return false;
    for (const std::string& name : names) removed.push_back(parent + "/" + name);
    return true;
}

bool write_staged(const package_input& in,
                  const std::string& out,
                  const package_options& options,
                  notes* said,
                  std::string& error,
                  const package_body& body) {
    std::vector<written_test> samples, tests;
    notes local;
    notes& n = said ? *said : local;
    staged_folder stage;
    std::string target;
    std::vector<std::string> removed;
    if (!check_input(in, options, samples, tests, error) ||
        !package_target(out, target, removed, error) || !stage.open(target, error))
        return false;
    for (const std::string& path : removed)
        n.push_back("removed " + escaped(path) + ", left by a run that was stopped");
    return body(stage.path(), in, samples, tests, n, error) &&
           stage.commit("the package", false, error);
}

bool copy_folder(const std::string& from, const std::string& to, std::string& error) {
    if (!make_dir(to, error)) return false;
    DIR* d = ::opendir(from.c_str());
    if (!d) {
        error = "cannot read " + escaped(from) + ": " + error_text(errno);
        return false;
    }
    std::set<std::string> names;  // sorted, so the copy is the same every time
    while (const dirent* e = ::readdir(d))
        if (e->d_name[0] != '.') names.insert(e->d_name);  // hidden files stay behind
    ::closedir(d);
    for (const std::string& name : names) {
        const std::string src = from + "/" + name, dst = to + "/" + name;
        struct stat st;
        if (::lstat(src.c_str(), &st) != 0) {
            error = "cannot read " + escaped(src) + ": " + error_text(errno);
            return false;
        }
        if (S_ISDIR(st.st_mode)) {
            if (!copy_folder(src, dst, error)) return false;
            continue;
        }
        if (!S_ISREG(st.st_mode)) {
            error = escaped(src) + " is not a regular file or folder (not copied)";
            return false;
        }
        std::string content;
        const int fd = ::open(src.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            error = "cannot read " + escaped(src) + ": " + error_text(errno);
            return false;
        }
        char buf[1 << 16];
        ssize_t r;
        while ((r = ::read(fd, buf, sizeof buf)) > 0 || (r < 0 && errno == EINTR))
            if (r > 0) content.append(buf, static_cast<std::size_t>(r));
        const int read_errno = errno;
        ::close(fd);
        if (r < 0) {
            error = "cannot read " + escaped(src) + ": " + error_text(read_errno);
            return false;
        }
        if (!write_new_file(dst, content, error)) return false;
    }
    return true;
}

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

std::string number_text(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::vector<int> subtask_order() {
    std::vector<int> order;
    for (int g = gate_count - 1; g >= 0; --g) order.push_back(g);
    return order;
}

std::string file_name_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace package
