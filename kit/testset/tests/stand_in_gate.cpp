// A stand-in tool for the kit's tests, linked in a tools directory in place of a real one. What
// it does comes from the environment it inherits through the command under test:
//   STAND_IN_MODE unset or "zero": prints 0 (an input starting with "abort" aborts instead);
//   "hang": ignores SIGALRM, SIGTERM and SIGINT and sleeps for ever (first creating a file
//           named by its process id in STAND_IN_PID_DIR, when that is set);
//   "flood": writes 256 MiB to standard error, then exits 1;
//   "word": prints "hello" and exits 0.
// STAND_IN_REAL=PATH with STAND_IN_N=K: misbehaves only on inputs whose n is K, and runs the
// real tool at PATH on every other input. STAND_IN_APPEND=FILE: first appends a newline to
// FILE (a test changed while it is being checked). O(input) plus what the mode does. Verified by
// its use in testset_report_test.cpp and stress_test.cpp.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Runs the tool at `path` on `input` with this process's standard output and error, and
// returns its exit status.
int run_real(const std::string& path, const std::string& input) {
    int fds[2];
    if (pipe(fds) != 0) return 3;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[0], 0);
        close(fds[0]);
        close(fds[1]);
        execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[0]);
    signal(SIGPIPE, SIG_IGN);
    std::size_t done = 0;
    while (done < input.size()) {
        const ssize_t w = write(fds[1], input.data() + done, input.size() - done);
        if (w <= 0) break;
        done += static_cast<std::size_t>(w);
    }
    close(fds[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

int main() {
    const std::string in{std::istreambuf_iterator<char>(std::cin),
                         std::istreambuf_iterator<char>()};
    const std::string append = env("STAND_IN_APPEND");
    if (std::FILE* f = append.empty() ? nullptr : std::fopen(append.c_str(), "a")) {
        std::fputc('\n', f);
        std::fclose(f);
    }
    const std::string real = env("STAND_IN_REAL");
    if (!real.empty() &&
        std::strtol(in.c_str(), nullptr, 10) != std::atol(env("STAND_IN_N").c_str()))
        return run_real(real, in);
    const std::string mode = env("STAND_IN_MODE");
    if (mode == "hang") {
        signal(SIGALRM, SIG_IGN);
        signal(SIGTERM, SIG_IGN);
        signal(SIGINT, SIG_IGN);
        const std::string pids = env("STAND_IN_PID_DIR");
        std::FILE* mark = pids.empty()
                              ? nullptr
                              : std::fopen((pids + "/" + std::to_string(getpid())).c_str(), "w");
        if (mark) std::fclose(mark);
        for (;;) pause();
    }
    if (mode == "flood") {
        const std::vector<char> block(1 << 20, 'x');
        for (int i = 0; i < 256; ++i)
            if (write(2, block.data(), block.size()) < 0) break;
        return 1;
    }
    if (mode == "word") {
        std::printf("hello\n");
        return 0;
    }
    if (in.compare(0, 5, "abort") == 0) std::abort();
    std::printf("0\n");
    return 0;
}
