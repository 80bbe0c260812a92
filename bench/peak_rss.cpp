// peak_rss PROGRAM [ARGS...]: runs PROGRAM on this process's standard input, output and error,
// waits for it, and writes its peak resident size as the last line of standard error:
//
//   peak_rss: KIB
//
// KIB is wait4's ru_maxrss of the child. A child started by posix_spawn or vfork shares its
// parent's memory until exec, and its count then starts at the parent's peak; a forked child's
// starts at the few pages it touches of its own before exec. So this program forks, stays tiny,
// and the count is the program's own peak. Exits with the program's status, 128 + the signal
// when a signal ended it, 127 when it could not be started. The bench's timer runs it for the
// memory column only, apart from the timed runs, which it would slow down.
// Cost: one fork and exec.
// Verified: by hand against GNU time; the bench smoke test reads the floor's peak through it.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        static const char usage[] = "usage: peak_rss PROGRAM [ARGS...]\n";
        const ssize_t ignored = write(2, usage, sizeof usage - 1);
        (void)ignored;
        return 2;
    }
    const pid_t pid = fork();
    if (pid < 0) return 127;
    if (pid == 0) {
        execv(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    rusage usage_of_child{};
    while (wait4(pid, &status, 0, &usage_of_child) < 0) {
        if (errno != EINTR) return 127;
    }
    char line[96];
    const int len = std::snprintf(line, sizeof line, "peak_rss: %ld\n", usage_of_child.ru_maxrss);
    if (len <= 0 || write(2, line, static_cast<size_t>(len)) != len) return 125;
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}
