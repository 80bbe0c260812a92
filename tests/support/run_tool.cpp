/*
 * Runs a tool by fork and exec with its standard streams on temporary files. Because these are
 * files and not pipes, the parent can wait for the exit first and read the output afterwards,
 * without a full pipe blocking the child. The stack limit and the timer are set in the child, so
 * the calling process keeps its own.
 */
#include "run_tool.hpp"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace {

int temp_file(const std::string& content) {
    FILE* f = std::tmpfile();
    if (!f) throw std::runtime_error("tmpfile failed");
    if (!content.empty() && std::fwrite(content.data(), 1, content.size(), f) != content.size())
        throw std::runtime_error("tmpfile write failed");
    std::fflush(f);
    // The duplicate keeps the file alive after fclose. It shares the file offset, which the write
    // left at the end, hence the rewind.
    const int fd = dup(fileno(f));
    std::fclose(f);
    lseek(fd, 0, SEEK_SET);
    return fd;
}

// Takes over fd and closes it. The rewind is needed because the child's writes moved the offset it
// shares with this descriptor.
std::string slurp(int fd) {
    lseek(fd, 0, SEEK_SET);
    std::string s;
    char buf[1 << 16];
    ssize_t got;
    while ((got = read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(got));
    close(fd);
    return s;
}

}  // namespace

tool_run run_tool(const std::string& path, const std::string& input, const run_options& opt) {
    const int in = temp_file(input);
    const int out = temp_file("");
    const int err = temp_file("");
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        if (opt.stdin_closed) {
            close(0);
        } else {
            dup2(in, 0);
        }
        if (opt.stdout_full) {
            const int full = open("/dev/full", O_WRONLY);
            dup2(full, 1);
        } else {
            dup2(out, 1);
        }
        dup2(err, 2);
        rlimit lim{static_cast<rlim_t>(opt.stack_bytes), static_cast<rlim_t>(opt.stack_bytes)};
        setrlimit(RLIMIT_STACK, &lim);
        // A pending alarm survives exec, so a tool that overruns ends by SIGALRM under the default
        // action.
        alarm(static_cast<unsigned>(opt.timeout_seconds));
        execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit leaves the stdio buffers copied from the parent
        // unflushed.
        _exit(127);
    }
    close(in);
    int st = 0;
    waitpid(pid, &st, 0);
    tool_run r;
    r.out = slurp(out);
    r.err = slurp(err);
    if (WIFEXITED(st)) {
        r.status = WEXITSTATUS(st);
    } else if (WIFSIGNALED(st)) {
        r.signal = WTERMSIG(st);
    }
    return r;
}

std::string tool_path(const std::string& name) {
    return std::string(TOOLS_BIN_DIR) + "/" + name;
}
