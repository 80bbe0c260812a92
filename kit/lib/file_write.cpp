// staged_files, staged_output and staged_folder of file_write.hpp: each file goes to a temporary
// made by mkostemp beside its target (same directory, so the rename is atomic; a short name,
// recorded for a stop signal), is written in full (by this process or a child), given the
// target's mode (or the one asked for), fsync'ed and closed; only then are the temporaries
// renamed over their targets and the directories synced; a staged folder is synced once and
// renamed whole. A symbolic link or a non-regular file as target is refused. O(size of the
// contents). Verified by kit/lib/tests/kit_lib_test.cpp (a write cut short by a file-size
// limit, a symbolic link target, output to /dev/full), kit/testset/tests/testset_report_test.cpp
// (long names, a stop signal, the leftovers of a killed run), kit/problem/tests/
// problem_build_test.cpp (a build's tests and programs) and the export and package tests.
#include "file_write.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>

#include "output.hpp"
#include "stop_signal.hpp"
#include "text.hpp"

namespace {

// The process's umask, read once without changing it (umask() would, for every thread).
mode_t current_umask() {
    static mode_t mask = 022;
    static std::once_flag once;
    std::call_once(once, [] {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.compare(0, 6, "Umask:") == 0) {
                mask = static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
                break;
            }
        }
    });
    return mask;
}

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string cannot_write(const std::string& path, int err) {
    return "cannot write " + path + ": " + error_text(err);
}

// Every temporary name starts with it, then the writer's process id, '-' and six characters.
const char staged_prefix[] = ".kit-staged-";

// The template for mkostemp or mkdtemp of a temporary in `dir`.
std::string staged_template(const std::string& dir) {
    return dir + "/" + staged_prefix + std::to_string(getpid()) + "-XXXXXX";
}

// Whether directory entry `name` is a staged temporary that no running process owns: its
// process is gone, or it is this process (which stages nothing before it looks).
bool is_leftover(const std::string& name) {
    const std::size_t p = sizeof staged_prefix - 1;
    if (name.compare(0, p, staged_prefix) != 0) return false;
    const std::size_t dash = name.find('-', p);
    if (dash == std::string::npos || dash == p || dash > p + 10 || name.size() != dash + 7)
        return false;
    long long pid = 0;
    for (std::size_t i = p; i < dash; ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
        pid = pid * 10 + (name[i] - '0');
    }
    if (pid <= 0 || pid > 0x7fffffff) return pid > 0;
    if (static_cast<pid_t>(pid) == getpid()) return true;
    return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// A temporary beside `path` for its new contents, recorded for a stop signal: `fd` open for
// writing, `mode` the one it gets (the target's when `wanted` is target_mode). A target that is
// a link or not a regular file is refused.
bool open_temp(const std::string& path,
               mode_t wanted,
               std::string& temp,
               int& fd,
               mode_t& mode,
               std::string& error) {
    struct stat st {};
    mode = 0666 & ~current_umask();
    if (lstat(path.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
            error = path + " is a symbolic link";
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            error = path + " is not a regular file";
            return false;
        }
        mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        error = cannot_write(path, errno);
        return false;
    }
    if (wanted != target_mode) mode = wanted;
    temp = staged_template(directory_of(path));
    stop_guard recording;
    fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        error = cannot_write(path, errno);
        return false;
    }
    record_staged(temp, false);
    return true;
}

// Gives the temporary `fd` its mode, syncs and closes it: 0, or the errno of the first failure.
int finish_temp(int fd, mode_t mode) {
    int err = 0;
    if (fchmod(fd, mode) != 0) err = errno;
    if (err == 0 && fsync(fd) != 0) err = errno;
    if (close(fd) != 0 && err == 0) err = errno;
    return err;
}

void remove_temp(const std::string& temp) {
    unlink(temp.c_str());
    forget_staged(temp);
}

// The renames in `d` on disk; a directory that cannot be synced is no lost data.
void sync_directory(const std::string& d) {
    const int fd = open(d.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

}  // namespace

staged_files::~staged_files() {
    discard();
}

bool staged_files::stage(const std::string& path,
                         std::string_view content,
                         std::string& error,
                         mode_t wanted) {
    std::string temp;
    int fd = -1;
    mode_t mode = 0;
    if (!open_temp(path, wanted, temp, fd, mode, error)) return false;
    int err = 0;
    errno = 0;
    if (!write_all(fd, content.data(), content.size())) err = errno != 0 ? errno : EIO;
    const int finished = finish_temp(fd, mode);
    if (err == 0) err = finished;
    if (err != 0) {
        remove_temp(temp);
        error = cannot_write(path, err);
        return false;
    }
    files_.push_back({temp, path});
    return true;
}

bool staged_files::commit(std::string& error) {
    std::set<std::string> directories;
    bool ok = true;
    std::size_t renamed = 0;
    for (; renamed < files_.size(); ++renamed) {
        const staged& f = files_[renamed];
        if (rename(f.temp.c_str(), f.target.c_str()) != 0) {
            error = cannot_write(f.target, errno);
            ok = false;
            break;
        }
        forget_staged(f.temp);
        directories.insert(directory_of(f.target));
    }
    files_.erase(files_.begin(), files_.begin() + static_cast<std::ptrdiff_t>(renamed));
    for (const std::string& d : directories) sync_directory(d);
    return ok;
}

void staged_files::discard() {
    for (const staged& f : files_) remove_temp(f.temp);
    files_.clear();
}

staged_output::~staged_output() {
    discard();
}

bool staged_output::open(const std::string& path, std::string& error, mode_t mode) {
    discard();
    target_ = path;
    return open_temp(path, mode, temp_, fd_, mode_, error);
}

bool staged_output::commit(std::string& error) {
    const int err = finish_temp(fd_, mode_);
    fd_ = -1;
    if (err != 0 || rename(temp_.c_str(), target_.c_str()) != 0) {
        error = cannot_write(target_, err != 0 ? err : errno);
        discard();
        return false;
    }
    forget_staged(temp_);
    temp_.clear();
    sync_directory(directory_of(target_));
    return true;
}

void staged_output::discard() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!temp_.empty()) remove_temp(temp_);
    temp_.clear();
}

bool folder_target_free(const std::string& target,
                        bool empty_ok,
                        const std::string& what,
                        std::string& error) {
    struct stat st {};
    if (lstat(target.c_str(), &st) != 0) {
        if (errno == ENOENT) return true;
        return error = "cannot use " + escaped(target) + ": " + error_text(errno), false;
    }
    std::error_code ec;
    const bool empty = empty_ok && S_ISDIR(st.st_mode) && std::filesystem::is_empty(target, ec);
    if (ec) return error = "cannot read " + escaped(target) + ": " + ec.message(), false;
    const std::string why = !empty_ok              ? " exists (" + what + " goes into a new folder)"
                            : S_ISLNK(st.st_mode)  ? " is a symbolic link"
                            : !S_ISDIR(st.st_mode) ? " exists and is not a folder"
                            : !empty               ? " exists and is not empty"
                                                   : "";
    if (why.empty()) return true;
    return error = escaped(target) + why, false;
}

bool make_staged_folder(const std::string& target, std::string& temp, std::string& error) {
    temp = staged_template(directory_of(target));
    stop_guard recording;
    if (!mkdtemp(temp.data())) {
        error = "cannot create a folder beside " + target + ": " + error_text(errno);
        return false;
    }
    record_staged(temp, true);
    return true;
}

void forget_staged_folder(const std::string& temp) {
    forget_staged(temp);
}

void remove_staged_folder(const std::string& temp) {
    std::error_code ec;
    std::filesystem::remove_all(temp, ec);
    forget_staged(temp);
}

namespace {

// rename(2) that never replaces: renameat2's RENAME_NOREPLACE where the kernel has it, else a
// check and rename (which would replace only an empty folder made in between).
int rename_no_replace(const char* from, const char* to) {
#if defined(SYS_renameat2)
    const long r = syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 1 /* NOREPLACE */);
    if (r == 0 || (errno != ENOSYS && errno != EINVAL)) return static_cast<int>(r);
#endif
    struct stat st {};
    if (lstat(to, &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return rename(from, to);
}

// Every file written under `dir` on disk: 0, or the errno of the failure.
int sync_tree(const std::string& dir) {
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
#if defined(__linux__)
    const int err = syncfs(fd) == 0 ? 0 : errno;
#else
    sync();
    const int err = 0;
#endif
    close(fd);
    return err;
}

}  // namespace

staged_folder::~staged_folder() {
    if (!committed_ && !temp_.empty()) remove_staged_folder(temp_);
}

bool staged_folder::open(const std::string& target, std::string& error) {
    target_ = target;
    std::string temp;
    if (!make_staged_folder(target, temp, error)) return false;
    temp_ = temp;
    return true;
}

bool staged_folder::commit(const std::string& what, bool replace_empty, std::string& error) {
    if (const int err = sync_tree(temp_)) {
        error = "cannot write " + escaped(temp_) + " to disk: " + error_text(err);
        return false;
    }
    if (chmod(temp_.c_str(), 0777 & ~current_umask()) != 0 ||
        (replace_empty ? rename(temp_.c_str(), target_.c_str())
                       : rename_no_replace(temp_.c_str(), target_.c_str())) != 0) {
        error = errno == EEXIST || errno == ENOTEMPTY
                    ? escaped(target_) + " exists (" + what + " goes into a new folder)"
                    : "cannot move " + what + " to " + escaped(target_) + ": " + error_text(errno);
        return false;
    }
    committed_ = true;
    forget_staged(temp_);
    sync_directory(directory_of(target_));
    return true;
}

bool staged_folder::commit_file(const std::string& name,
                                const std::string& what,
                                std::string& error) {
    if (const int err = sync_tree(temp_)) {
        error = "cannot write " + escaped(temp_) + " to disk: " + error_text(err);
        return false;
    }
    if (rename_no_replace((temp_ + "/" + name).c_str(), target_.c_str()) != 0) {
        error = errno == EEXIST
                    ? escaped(target_) + " exists (" + what + " goes into a new file)"
                    : "cannot move " + what + " to " + escaped(target_) + ": " + error_text(errno);
        return false;
    }
    rmdir(temp_.c_str());
    committed_ = true;
    forget_staged(temp_);
    sync_directory(directory_of(target_));
    return true;
}

bool write_new_file(const std::string& path, std::string_view data, std::string& error, bool sync) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = "cannot write " + escaped(path) + ": " + error_text(errno);
        return false;
    }
    errno = 0;
    int err = write_all(fd, data.data(), data.size()) ? 0 : errno != 0 ? errno : EIO;
    if (err == 0 && sync && fsync(fd) != 0) err = errno;
    if (close(fd) != 0 && err == 0) err = errno;
    if (err != 0) error = "cannot write " + escaped(path) + ": " + error_text(err);
    return err == 0;
}

bool make_dir(const std::string& path, std::string& error) {
    if (mkdir(path.c_str(), 0777) == 0) return true;
    error = "cannot make " + escaped(path) + ": " + error_text(errno);
    return false;
}

bool make_link(const std::string& target, const std::string& path, std::string& error) {
    if (symlink(target.c_str(), path.c_str()) == 0) return true;
    error = "cannot link " + escaped(path) + ": " + error_text(errno);
    return false;
}

bool remove_leftovers(const std::string& dir,
                      std::vector<std::string>& removed,
                      std::string& error) {
    removed.clear();
    DIR* d = opendir(dir.c_str());
    if (!d) return true;
    std::vector<std::string> found;
    while (const dirent* e = readdir(d))
        if (is_leftover(e->d_name)) found.push_back(e->d_name);
    closedir(d);
    std::sort(found.begin(), found.end());
    for (const std::string& name : found) {
        std::error_code ec;
        std::filesystem::remove_all(dir + "/" + name, ec);
        if (ec) {
            error = "cannot remove " + dir + "/" + name + ": " + ec.message();
            return false;
        }
        removed.push_back(name);
    }
    return true;
}

bool replace_file(const std::string& path,
                  std::string_view content,
                  std::string& error,
                  mode_t mode) {
    staged_files files;
    return files.stage(path, content, error, mode) && files.commit(error);
}

bool flush_standard_output(std::string& error) {
    // When the flush itself succeeds after an earlier write failed, errno still holds that
    // write's reason, most likely.
    const int earlier = errno;
    const bool flushed = std::fflush(stdout) == 0;
    const int err = flushed ? earlier : errno;
    if (flushed && !std::ferror(stdout)) return true;
    // EBADF: started with it closed (start_command holds it with a read-only /dev/null).
    error =
        "cannot write standard output: " + (err == EBADF ? std::string("it is closed")
                                            : err != 0   ? error_text(err)
                                                         : std::string("an earlier write failed"));
    return false;
}
