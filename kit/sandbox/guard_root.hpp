// The run's own root, made by the namespace's init on an empty folder of the host (a fresh
// tmpfs mounted there, then pivoted to and the host's tree detached), holding only what a
// program needs to start:
//   /usr (and /bin, /lib, /lib64, /lib32, /sbin: links into it where the host has them so,
//        bound read-only where they are folders of their own), with each of the kit's own
//        programs and folders found there masked (an empty file or folder over it);
//   /etc: the few files the C library, the compilers and the interpreters read (bound
//        read-only, each only where the host has it): the loader's cache and configuration,
//        passwd, group, nsswitch.conf, localtime, alternatives (the compilers' links) and
//        python3*;
//   /dev: null, zero, full, random, urandom (bound from the host), fd, stdin, stdout, stderr
//        (links into /proc/self/fd), an empty shm;
//   /proc: the new PID namespace's own;
//   /tmp and /box (the working folder and HOME), in the run's tmpfs;
//   each folder the run asks for read-only (an absolute path outside the folders above, without
//        a . or .. part), bound at its own path where the host has it as a folder;
//   /program: a copy of the program when it is not one of the system's (so that neither its
//        file name nor its folder is seen), read-only.
// No /home, /root, /run, /sys, /var, /opt, /srv, /mnt, /media, nor the host's /tmp. Cost: a
// tmpfs, about 15 bind mounts and the program's copy (a copy of its bytes within memory).
// Verified by kit/sandbox/tests/sandbox_test.cpp (the root from the inside) and judge's table
// of hostile solutions.
#pragma once

#include <string>
#include <vector>

// The top-level folders of the system's programs and libraries: in the run's root a link into
// /usr where the host has one (merged /usr), else bound read-only.
inline constexpr const char* system_dirs[] = {"usr",   "bin",   "sbin",  "lib",
                                              "lib32", "lib64", "libx32"};

// Whether `real_path` (resolved) lies in those folders: a system program, which runs as it is.
inline bool in_system_folders(const std::string& real_path) {
    for (const char* d : system_dirs) {
        const std::string top = std::string("/") + d + "/";
        if (real_path.compare(0, top.size(), top) == 0) return true;
    }
    return false;
}

// Where the run's root puts things, as the program sees them.
constexpr const char* box_dir = "/box";
constexpr const char* program_path = "/program";

struct root_plan {
    const char* mount_point = nullptr;  // an empty folder of the host: the run's tmpfs goes there
    unsigned long long tmpfs_bytes = 64ull << 20;  // the tmpfs's size (/tmp, /box, /program)
    long uid = -1;                       // the run's uid (owner of /box), -1: the caller's
    std::vector<const char*> masks;      // paths below /usr to cover (the kit's own programs)
    std::vector<const char*> read_only;  // host folders bound read-only at their own path
    int program_fd = -1;                 // copied to /program when copy_program
    bool copy_program = false;
    struct put {
        int fd;
        const char* name;
    };
    std::vector<put> puts;  // copied into /box before the run
};

// Makes the root and pivots into it; on failure reports "setup" and exits (never returns false).
void make_run_root(const root_plan& plan);

// A new file `to` (never through a link) holding what `fd` holds, owned by `uid` unless it is -1;
// on failure reports "setup" and exits.
void copy_into_new_file(int fd, const std::string& to, unsigned mode, long uid);

// Copies what `from` holds, up to `limit` bytes, into `to`; false when it holds more or a read
// or write fails.
bool copy_fd(int from, int to, unsigned long long limit);
