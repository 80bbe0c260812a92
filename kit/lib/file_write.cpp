// staged_files of file_write.hpp: each file goes to a temporary made by mkostemp beside its
// target (same directory, so the rename is atomic), is written in full, given the target's
// mode, fsync'ed and closed; only then are the temporaries renamed over their targets and the
// directories synced. A symbolic link or a non-regular file as target is refused. O(size of the
// contents). Verified by kit/lib/tests/kit_lib_test.cpp (a write cut short by a file-size
// limit, a symbolic link target, output to /dev/full).
#include "file_write.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <set>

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

}  // namespace

staged_files::~staged_files() {
    discard();
}

bool staged_files::stage(const std::string& path, std::string_view content, std::string& error) {
    struct stat st {};
    mode_t mode = 0666 & ~current_umask();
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
    const std::size_t slash = path.rfind('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temp = directory_of(path) + "/." + base + ".XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        error = cannot_write(path, errno);
        return false;
    }
    int err = 0;
    std::size_t done = 0;
    while (done < content.size() && err == 0) {
        const ssize_t w = write(fd, content.data() + done, content.size() - done);
        if (w > 0)
            done += static_cast<std::size_t>(w);
        else if (w < 0 && errno != EINTR)
            err = errno;
    }
    if (err == 0 && fchmod(fd, mode) != 0) err = errno;
    if (err == 0 && fsync(fd) != 0) err = errno;
    if (close(fd) != 0 && err == 0) err = errno;
    if (err != 0) {
        unlink(temp.c_str());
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
        directories.insert(directory_of(f.target));
    }
    files_.erase(files_.begin(), files_.begin() + static_cast<std::ptrdiff_t>(renamed));
    // The renames themselves on disk; a directory that cannot be synced is no lost data.
    for (const std::string& d : directories) {
        const int fd = open(d.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            fsync(fd);
            close(fd);
        }
    }
    return ok;
}

void staged_files::discard() {
    for (const staged& f : files_) unlink(f.temp.c_str());
    files_.clear();
}

bool replace_file(const std::string& path, std::string_view content, std::string& error) {
    staged_files files;
    return files.stage(path, content, error) && files.commit(error);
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
