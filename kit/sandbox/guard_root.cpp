// The run's own root of guard_root.hpp. Verified by kit/sandbox/tests/sandbox_test.cpp.
#include "guard_root.hpp"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "guard_report.hpp"

#ifndef MOUNT_ATTR_RDONLY
#define MOUNT_ATTR_RDONLY 0x00000001
#define MOUNT_ATTR_NOSUID 0x00000002
#define MOUNT_ATTR_NODEV 0x00000004
#endif
#ifndef AT_RECURSIVE
#define AT_RECURSIVE 0x8000
#endif

namespace {

// What of /etc a program may read: the dynamic loader's, the C library's, the compilers' links
// and Python's site configuration.
const char* const etc_entries[] = {"ld.so.cache", "ld.so.conf", "ld.so.conf.d", "nsswitch.conf",
                                   "passwd",      "group",      "localtime",    "alternatives",
                                   "python3",     "python3.11", "python3.12",   "python3.13"};

const char* const dev_nodes[] = {"null", "zero", "full", "random", "urandom"};

// `rel` comes without a leading slash, since one is added here. The masks and the read-only
// folders carry their own slash, so they are joined to mount_point directly.
std::string at(const root_plan& p, const char* rel) {
    return std::string(p.mount_point) + "/" + rel;
}

// A folder that already exists is accepted. The chmod is needed because mkdir's mode is cut by the
// umask: 01777 under umask 022 would come out as 01755.
void make_dir(const std::string& path, mode_t mode) {
    if (mkdir(path.c_str(), mode) != 0 && errno != EEXIST) setup_failed(path.c_str());
    if (chmod(path.c_str(), mode) != 0) setup_failed(path.c_str());
}

// Makes a place for a bind mount to cover. An existing file is taken as it is, but a link in the
// last part of the path makes the open fail.
void make_file(const std::string& path, mode_t mode) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) setup_failed(path.c_str());
    close(fd);
}

// MS_BIND ignores a read-only flag given with it, so the attributes are set in a second step.
// AT_RECURSIVE carries them to the mounts below `path` too. The struct has the layout of the
// kernel's mount_attr, four 64-bit fields.
void make_read_only(const std::string& path) {
    struct {
        unsigned long long set, clr, propagation, userns_fd;
    } attr{MOUNT_ATTR_RDONLY | MOUNT_ATTR_NOSUID | MOUNT_ATTR_NODEV, 0, 0, 0};
    if (syscall(SYS_mount_setattr, AT_FDCWD, path.c_str(), AT_RECURSIVE, &attr, sizeof attr) != 0)
        setup_failed(path.c_str());
}

// Binds `from` of the host on `to` in the root (a folder or a file made to match), read-only.
void bind_read_only(const char* from, const std::string& to, bool dir) {
    if (dir)
        make_dir(to, 0755);
    else
        make_file(to, 0644);
    if (mount(from, to.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) setup_failed(from);
    make_read_only(to);
}

// Works in three passes whose order matters: links and writable binds first, then the masks over
// them, then read-only over the lot.
void add_system_dirs(const root_plan& p) {
    for (const char* d : system_dirs) {
        const std::string host = std::string("/") + d;
        char link[256];
        // On a real folder readlink fails and the code goes on to the bind. One byte of the buffer
        // is kept back because readlink writes no terminator.
        const ssize_t n = readlink(host.c_str(), link, sizeof link - 1);
        if (n > 0) {
            link[n] = '\0';
            // The link's text is copied as it stands, so a host /bin that points to usr/bin leads
            // to the new root's own usr/bin after the pivot.
            if (symlink(link, at(p, d).c_str()) != 0) setup_failed(host.c_str());
            continue;
        }
        struct stat st {};
        if (stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        make_dir(at(p, d), 0755);
        if (mount(host.c_str(), at(p, d).c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0)
            setup_failed(host.c_str());
    }
    // The kit's own programs, wherever in the system's folders they are: covered before the
    // folders turn read-only (an empty read-only folder, or an empty file of no rights).
    const std::string empty_file = at(p, ".empty");
    // Mode 0 does not stop this creating open, as the rights count from the next open on.
    make_file(empty_file, 0);
    for (const char* m : p.masks) {
        struct stat st {};
        const std::string target = std::string(p.mount_point) + m;
        if (lstat(target.c_str(), &st) != 0) continue;
        const int r = S_ISDIR(st.st_mode)
                          ? mount("masked", target.c_str(), "tmpfs",
                                  MS_RDONLY | MS_NOSUID | MS_NODEV, "size=4k,mode=555")
                          : mount(empty_file.c_str(), target.c_str(), nullptr, MS_BIND, nullptr);
        if (r != 0) setup_failed(m);
    }
    // Links are skipped here, their targets being handled under their own names. The recursion
    // also reaches the masks mounted above, so the bound empty file turns read-only with its
    // folder.
    for (const char* d : system_dirs) {
        struct stat st {};
        if (lstat(at(p, d).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) make_read_only(at(p, d));
    }
}

void add_etc(const root_plan& p) {
    make_dir(at(p, "etc"), 0755);
    for (const char* e : etc_entries) {
        const std::string host = std::string("/etc/") + e;
        struct stat st {};
        // stat follows links, so a localtime that links to a zone file is bound as that file.
        if (stat(host.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode))
            bind_read_only(host.c_str(), at(p, "etc/") + e, S_ISDIR(st.st_mode));
    }
}

// Whether `path` may be bound into the root as it is asked: absolute, no . or .. part, and not
// in or over a folder the root makes itself.
bool fit_read_only(const std::string& path) {
    if (path.size() < 2 || path[0] != '/' || path.back() == '/') return false;
    // Checks one part per slash. For "/data/in", the slash at 0 gives "data" (5 - 0 - 1 = 4
    // characters) and the slash at 5 gives "in", where substr cuts the oversized length.
    // "/data//in" gives an empty part and is refused.
    for (std::size_t at = 0; at != std::string::npos; at = path.find('/', at + 1)) {
        const std::string part = path.substr(at + 1, path.find('/', at + 1) - at - 1);
        if (part.empty() || part == "." || part == "..") return false;
    }
    const std::string top = path.substr(1, path.find('/', 1) - 1);
    for (const char* d : system_dirs)
        if (top == d) return false;
    for (const char* own : {"box", "dev", "proc", "program", "tmp"})
        if (top == own) return false;
    // "/etc" itself would cover what add_etc has bound, so it is refused, while "/etc/ssl" passes.
    return top != "etc" || path.find('/', 1) != std::string::npos;
}

// Each read-only folder, its parents made in the root's tmpfs.
void add_read_only(const root_plan& p) {
    for (const char* dir : p.read_only) {
        // An unfit path ends the setup, whereas a fit one that the host lacks is skipped.
        if (!fit_read_only(dir)) setup_failed(dir);
        struct stat st {};
        if (stat(dir, &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        const std::string path = dir;
        // For "/data/a/b" this makes /data and /data/a; the last folder is left to bind_read_only.
        for (std::size_t at = path.find('/', 1); at != std::string::npos;
             at = path.find('/', at + 1))
            make_dir(std::string(p.mount_point) + path.substr(0, at), 0755);
        bind_read_only(dir, std::string(p.mount_point) + path, true);
    }
}

void add_dev(const root_plan& p) {
    make_dir(at(p, "dev"), 0755);
    for (const char* d : dev_nodes) {
        const std::string to = at(p, "dev/") + d;
        make_file(to, 0666);
        // These binds don't go through make_read_only: its MOUNT_ATTR_NODEV would stop the nodes
        // from opening as devices.
        if (mount((std::string("/dev/") + d).c_str(), to.c_str(), nullptr, MS_BIND, nullptr) != 0)
            setup_failed(to.c_str());
    }
    const struct {
        const char *name, *target;
    } links[] = {{"fd", "/proc/self/fd"},
                 {"stdin", "/proc/self/fd/0"},
                 {"stdout", "/proc/self/fd/1"},
                 {"stderr", "/proc/self/fd/2"}};
    for (const auto& l : links)
        if (symlink(l.target, (at(p, "dev/") + l.name).c_str()) != 0) setup_failed(l.name);
    make_dir(at(p, "dev/shm"), 01777);
}

// /box must exist and have its owner before the puts go in. Two puts of one name end the setup,
// because copy_into_new_file refuses an existing file.
void add_run_folders(const root_plan& p) {
    make_dir(at(p, "tmp"), 01777);
    make_dir(at(p, "box"), 0755);
    if (p.uid >= 0 &&
        chown(at(p, "box").c_str(), static_cast<uid_t>(p.uid), static_cast<gid_t>(p.uid)) != 0)
        setup_failed("/box");
    for (const root_plan::put& f : p.puts)
        copy_into_new_file(f.fd, at(p, "box/") + f.name, 0644, p.uid);
    if (p.copy_program) copy_into_new_file(p.program_fd, at(p, "program"), 0555, -1);
    make_dir(at(p, "proc"), 0555);
    // A proc mount shows the PID namespace of the process that mounts it, so this has to run
    // inside the new one.
    if (mount("proc", at(p, "proc").c_str(), "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) !=
        0)
        setup_failed("/proc");
}

}  // namespace

// pread leaves the offset of `from` alone, so a copy starts at the first byte wherever the
// descriptor stands, and the same one can be copied again. A pipe cannot be read this way and
// gives false.
bool copy_fd(int from, int to, unsigned long long limit) {
    char buf[1 << 16];
    unsigned long long total = 0;
    for (off_t off = 0;;) {
        const ssize_t got = pread(from, buf, sizeof buf, off);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        total += static_cast<unsigned long long>(got);
        // Checked before the block is written, so `to` gets no more than `limit` bytes, though
        // earlier blocks stay. With a limit of 100000 and a file of 150000, the first 65536 are
        // written and the second block makes 131072, which returns false.
        if (total > limit) return false;
        for (ssize_t done = 0; done < got;) {
            const ssize_t w = write(to, buf + done, static_cast<std::size_t>(got - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            done += w;
        }
        off += got;
    }
}

// The mode binds later opens, so even a 0555 file can be filled through `out`. No limit is passed:
// a copy too big for the tmpfs fails in write.
void copy_into_new_file(int fd, const std::string& to, unsigned mode, long uid) {
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (out < 0 || !copy_fd(fd, out, ~0ULL)) setup_failed(to.c_str());
    if (uid >= 0 && fchown(out, static_cast<uid_t>(uid), static_cast<gid_t>(uid)) != 0)
        setup_failed(to.c_str());
    close(out);
}

void make_run_root(const root_plan& p) {
    // Without this, mounts made below could spread to the host's namespace, and pivot_root refuses
    // a shared parent mount.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) setup_failed("private /");
    const std::string options = "size=" + std::to_string(p.tmpfs_bytes) + ",mode=755";
    if (mount("run", p.mount_point, "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
        setup_failed(p.mount_point);
    // The binds name their sources by host paths, so all of the filling has to come before the
    // pivot.
    add_system_dirs(p);
    add_etc(p);
    add_read_only(p);
    add_dev(p);
    add_run_folders(p);
    // The host's tree goes: the root becomes the tmpfs, the old one is detached below it.
    if (chdir(p.mount_point) != 0) setup_failed("chdir root");
    // With "." for both arguments the old root ends up stacked on the new one at the same place,
    // so no folder is needed to hold it, and the next umount2 of "." takes off the old one.
    // MNT_DETACH is needed because that tree is still in use.
    if (syscall(SYS_pivot_root, ".", ".") != 0) setup_failed("pivot_root");
    if (umount2(".", MNT_DETACH) != 0) setup_failed("detach the host's root");
    if (chdir("/") != 0) setup_failed("chdir /");
}
