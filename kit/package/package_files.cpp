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

// rename(2) that never replaces: renameat2's RENAME_NOREPLACE where the kernel has it, else a
// check and rename (which would replace only an empty folder made in between).
int rename_no_replace(const char* from, const char* to) {
#if defined(SYS_renameat2)
    const long r = ::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 1 /* NOREPLACE */);
    if (r == 0 || (errno != ENOSYS && errno != EINVAL)) return static_cast<int>(r);
#endif
    struct stat st;
    if (::lstat(to, &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from, to);
}

void sync_folder(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

staged_folder::~staged_folder() {
    if (committed_ || temp_.empty()) return;
    std::error_code ec;
    fs::remove_all(temp_, ec);
    forget_staged_folder(temp_);
}

bool staged_folder::open(const std::string& out_given, std::string& error) {
    out_ = trimmed(out_given);
    if (out_.empty() || out_ == "/" || out_ == "." || out_ == "..") {
        error = "cannot write a package into '" + escaped(out_given) + "'";
        return false;
    }
    struct stat st;
    if (::lstat(out_.c_str(), &st) == 0) {
        error = escaped(out_) + " exists (the package goes into a new folder)";
        return false;
    }
    if (errno != ENOENT) {
        error = "cannot use " + escaped(out_) + ": " + error_text(errno);
        return false;
    }
    const std::size_t slash = out_.rfind('/');
    parent_ = slash == std::string::npos ? "." : slash == 0 ? "/" : out_.substr(0, slash);
    std::vector<std::string> names;
    if (!remove_leftovers(parent_, names, error)) return false;
    for (const std::string& name : names) removed_.push_back(parent_ + "/" + name);
    std::string temp;
    if (!make_staged_folder(out_, temp, error)) return false;
    temp_ = temp;
    return true;
}

bool staged_folder::commit(std::string& error) {
    // Every file on disk before the package appears: one syncfs(2) of the file system rather
    // than an fsync per file (a package holds thousands), sync(2) where there is none.
    const int fd = ::open(temp_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#if defined(__linux__)
    const bool synced = fd >= 0 && ::syncfs(fd) == 0;
#else
    ::sync();
    const bool synced = fd >= 0;
#endif
    const int sync_errno = errno;
    if (fd >= 0) ::close(fd);
    if (!synced) {
        error = "cannot write " + escaped(temp_) + " to disk: " + error_text(sync_errno);
        return false;
    }
    // mkdtemp made it private; the package gets a plain folder's mode.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::chmod(temp_.c_str(), 0777 & ~mask) != 0 ||
        rename_no_replace(temp_.c_str(), out_.c_str()) != 0) {
        error = errno == EEXIST || errno == ENOTEMPTY
                    ? escaped(out_) + " exists (the package goes into a new folder)"
                    : "cannot move the package to " + escaped(out_) + ": " + error_text(errno);
        return false;
    }
    committed_ = true;
    forget_staged_folder(temp_);
    sync_folder(parent_);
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
    if (!check_input(in, options, samples, tests, error) || !stage.open(out, error)) return false;
    for (const std::string& path : stage.removed())
        n.push_back("removed " + escaped(path) + ", left by a run that was stopped");
    return body(stage.path(), in, samples, tests, n, error) && stage.commit(error);
}

bool write_new_file(const std::string& path, std::string_view data, std::string& error, bool sync) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = "cannot write " + escaped(path) + ": " + error_text(errno);
        return false;
    }
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t w = ::write(fd, data.data() + done, data.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            error = "cannot write " + escaped(path) + ": " + error_text(w < 0 ? errno : EIO);
            ::close(fd);
            return false;
        }
        done += static_cast<std::size_t>(w);
    }
    if ((sync && ::fsync(fd) != 0) || ::close(fd) != 0) {
        error = "cannot write " + escaped(path) + ": " + error_text(errno);
        return false;
    }
    return true;
}

bool make_dir(const std::string& path, std::string& error) {
    if (::mkdir(path.c_str(), 0777) == 0) return true;
    error = "cannot make " + escaped(path) + ": " + error_text(errno);
    return false;
}

bool make_link(const std::string& target, const std::string& path, std::string& error) {
    if (::symlink(target.c_str(), path.c_str()) == 0) return true;
    error = "cannot link " + escaped(path) + ": " + error_text(errno);
    return false;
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
        if (!read_unlinked_file(src, content, error) || !write_new_file(dst, content, error))
            return false;
    }
    return true;
}

bool read_unlinked_file(const std::string& path, std::string& content, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return error = "cannot read " + escaped(path) + ": " + error_text(errno), false;
    char buf[1 << 16];
    ssize_t r;
    while ((r = ::read(fd, buf, sizeof buf)) > 0 || (r < 0 && errno == EINTR))
        if (r > 0) content.append(buf, static_cast<std::size_t>(r));
    const int read_errno = errno;
    ::close(fd);
    if (r < 0) return error = "cannot read " + escaped(path) + ": " + error_text(read_errno), false;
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
