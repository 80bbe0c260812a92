// The test listing, answer names and one-read snapshots of tests (see test_files.hpp). Listing:
// one readdir pass and one fstatat per entry, then a sort in natural order; a snapshot: one
// open, one fstat and reads until end of file, O(size). Verified by
// kit/testset/tests/testset_report_test.cpp (skipped FIFOs, links, directories, unreadable and
// vanished tests, answer names).
#include "test_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "text.hpp"

namespace {

bool ends_with(const std::string& s, const std::string& end) {
    return !end.empty() && s.size() >= end.size() &&
           s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// A suffix or extension of an answer name: not empty, no '/' and no NUL.
bool good_part(const std::string& s) {
    return !s.empty() && s.find('/') == std::string::npos && s.find('\0') == std::string::npos;
}

// Why an entry that is not a regular file is not a test.
std::string skip_reason(int dir_fd, const char* name, mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISLNK(mode)) {
        struct stat target;
        if (fstatat(dir_fd, name, &target, 0) != 0) return "a dangling symbolic link";
        return "a symbolic link (tests are read only as regular files)";
    }
    return "not a regular file";
}

template <class T>
void sort_by_name(std::vector<T>& v) {
    std::sort(v.begin(), v.end(),
              [](const T& a, const T& b) { return natural_less(a.name, b.name); });
}

}  // namespace

bool answer_naming::parse(const std::string& form, answer_naming& out, std::string& error) {
    const std::size_t colon = form.find(':');
    answer_naming n;
    if (colon == std::string::npos) {
        n.to = form;
    } else {
        n.from = form.substr(0, colon);
        n.to = form.substr(colon + 1);
    }
    if (!good_part(n.to) ||
        (colon != std::string::npos && (!good_part(n.from) || n.from == n.to))) {
        error = "bad answer naming '" + escaped(form) +
                "': give a SUFFIX such as .out (NAME.out) or FROM:TO such as .in:.ans (01.in "
                "gives 01.ans), without '/'";
        return false;
    }
    out = n;
    return true;
}

std::string answer_naming::answer_name(const std::string& test_name) const {
    if (!from.empty() && test_name.size() > from.size() && ends_with(test_name, from))
        return test_name.substr(0, test_name.size() - from.size()) + to;
    return test_name + to;
}

bool answer_naming::is_answer(const std::string& name) const {
    return ends_with(name, ".out") || ends_with(name, ".ans") || ends_with(name, to);
}

bool list_tests(const std::string& dir,
                const answer_naming& naming,
                test_listing& listing,
                std::string& error) {
    listing = {};
    const int dir_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = dir_fd < 0 ? nullptr : fdopendir(dir_fd);
    if (!d) {
        error = "cannot read " + escaped(dir) + ": " + error_text(errno);
        if (dir_fd >= 0) close(dir_fd);
        return false;
    }
    for (;;) {
        errno = 0;
        const dirent* e = readdir(d);
        if (!e) {
            if (errno != 0) {
                error = "cannot read " + escaped(dir) + ": " + error_text(errno);
                closedir(d);
                return false;
            }
            break;
        }
        const std::string name = e->d_name;
        if (name.empty() || name[0] == '.') continue;  // hidden, and "." and ".."
        struct stat st;
        if (fstatat(dir_fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                listing.skipped.push_back({name, "cannot be examined: " + error_text(errno)});
            continue;  // gone since readdir
        }
        const std::string path = dir + "/" + name;
        if (naming.is_answer(name)) {
            if (S_ISREG(st.st_mode)) listing.answers.push_back({name, path});
            continue;
        }
        if (S_ISREG(st.st_mode)) {
            listing.tests.push_back({name, path});
        } else {
            listing.skipped.push_back({name, skip_reason(dir_fd, e->d_name, st.st_mode)});
        }
    }
    closedir(d);
    sort_by_name(listing.tests);
    sort_by_name(listing.skipped);
    sort_by_name(listing.answers);
    return true;
}

bool read_test(const listed_test& t, std::string& content, std::string& error) {
    content.clear();
    const std::string name = escaped(t.name);
    const int fd = open(t.path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (err == ENOENT)
            error = name + " is gone";
        else if (err == ELOOP)
            error = name + " is no longer a regular file";
        else
            error = "cannot read " + name + ": " + error_text(err);
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = name + " is no longer a regular file";
        close(fd);
        return false;
    }
    content.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t r = read(fd, buffer, sizeof buffer);
        if (r > 0) {
            content.append(buffer, static_cast<std::size_t>(r));
        } else if (r == 0) {
            break;
        } else if (errno != EINTR) {
            error = "cannot read " + name + ": " + error_text(errno);
            close(fd);
            content.clear();
            return false;
        }
    }
    close(fd);
    return true;
}
