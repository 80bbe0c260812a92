// Helpers of stress's tests: stress started in the background with its output in files, a
// wait for a file to appear, and the end of a process awaited with a guard (a run that would
// wait for a hanging program is killed and reported, not left to hang the test).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "kit_test_util.hpp"

extern char** environ;

namespace stress_test {

// Starts stress with `args` in the background, its standard output and error going to files
// `out` and `err` in `d`; returns its pid.
inline pid_t start_stress(const kit_test::scratch_dir& d, const std::vector<std::string>& args) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, (d / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&fa, 2, (d / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    std::vector<std::string> all = {kit_test::bin("stress")};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, all[0].c_str(), &fa, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

// The exit status of `pid` once it ends; -1 when a signal ended it.
inline int exit_status_of(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether `path` exists within `seconds` (polled).
inline bool appears(const std::string& path, double seconds) {
    for (double t = 0; t < seconds; t += 0.01) {
        if (access(path.c_str(), F_OK) == 0) return true;
        usleep(10 * 1000);
    }
    return false;
}

// The exit status of `pid` (-1 for a signal) if it ends within `seconds`; else it is killed
// and -2 returned. The guard is far above what the run needs: it catches a run that waits for
// a hanging program, and says nothing of speed.
inline int exit_status_within(pid_t pid, double seconds) {
    int status = 0;
    for (double t = 0; t < seconds; t += 0.01) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        usleep(10 * 1000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -2;
}

// Whether process `pid` is gone (reaped, or never was).
inline bool gone(pid_t pid) {
    return kill(pid, 0) != 0;
}

// The pids written one per file, as "pid.N" files in `d`, by the stand-in scripts.
inline std::vector<pid_t> recorded_pids(const kit_test::scratch_dir& d) {
    std::vector<pid_t> pids;
    for (const auto& e : kit_test::fs::directory_iterator(d.path)) {
        const std::string name = e.path().filename().string();
        if (name.compare(0, 4, "pid.") == 0) pids.push_back(std::stoi(name.substr(4)));
    }
    return pids;
}

// The processes whose command line is exactly `argv` (as /proc/PID/cmdline holds it), seen from
// outside any sandbox: a solution in the sandbox cannot write a file where the test can read it.
inline std::vector<pid_t> processes_running(const std::vector<std::string>& argv) {
    std::string want;
    for (const std::string& a : argv) want += a + '\0';
    std::vector<pid_t> pids;
    std::error_code ec;
    for (kit_test::fs::directory_iterator it("/proc", ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        // Read with read(2): a process that ends meanwhile gives an error, not an exception.
        const int fd = ::open((it->path() / "cmdline").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        std::string got;
        char buf[4096];
        for (ssize_t k; (k = ::read(fd, buf, sizeof buf)) > 0;) got.append(buf, k);
        ::close(fd);
        if (got == want) pids.push_back(std::stoi(name));
    }
    return pids;
}

}  // namespace stress_test
