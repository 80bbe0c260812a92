// A child for the process runner's tests, one behaviour per first argument:
//   sleep-ignoring S   ignores SIGALRM and SIGTERM, then sleeps S seconds
//   fork-sleep S       prints a grandchild's pid; both sleep S seconds holding the pipes
//   spew-err BYTES     writes BYTES bytes to standard error
//   read-nothing       exits 0 at once
//   echo               copies standard input to standard output
//   limits             prints the soft limits of stack, address space and CPU time
//   alloc MIB          allocates and touches MIB MiB; exit 3 when that fails
//   exit N | kill N    exits with status N | raises signal N
//   stdin-state        prints "open" or "closed" for descriptor 0
//   write-out          writes to standard output, prints errno's name on standard error
//   overwrite-input    tries to change its standard input for the next reader of it
//   ignored-signals    prints the number of every signal it was started with ignored
// Plain C++ on POSIX, built without sanitizers so that it runs under small memory limits.
// Verified by its use in process_runner_test.cpp.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

void sleep_for(const char* s) {
    for (int i = 0; i < std::atoi(s) * 10; ++i) usleep(100000);
}

void print_limit(const char* name, int resource) {
    struct rlimit rl;
    getrlimit(resource, &rl);
    if (rl.rlim_cur == RLIM_INFINITY)
        std::printf("%s unlimited\n", name);
    else
        std::printf("%s %llu\n", name, static_cast<unsigned long long>(rl.rlim_cur));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 64;
    const std::string mode = argv[1];
    const char* arg = argc > 2 ? argv[2] : "0";
    if (mode == "sleep-ignoring") {
        signal(SIGALRM, SIG_IGN);
        signal(SIGTERM, SIG_IGN);
        sleep_for(arg);
        return 0;
    }
    if (mode == "fork-sleep") {
        const pid_t g = fork();
        if (g == 0) {
            sleep_for(arg);
            _exit(0);
        }
        std::printf("%d\n", static_cast<int>(g));
        std::fflush(stdout);
        sleep_for(arg);
        return 0;
    }
    if (mode == "spew-err") {
        static char buf[1 << 16];
        std::memset(buf, 'e', sizeof buf);
        unsigned long long left = std::strtoull(arg, nullptr, 10);
        while (left > 0) {
            const size_t n = left < sizeof buf ? static_cast<size_t>(left) : sizeof buf;
            const ssize_t w = write(2, buf, n);
            if (w <= 0) return 1;
            left -= static_cast<unsigned long long>(w);
        }
        return 0;
    }
    if (mode == "read-nothing") return 0;
    if (mode == "echo") {
        static char buf[1 << 16];
        ssize_t got;
        while ((got = read(0, buf, sizeof buf)) > 0)
            if (write(1, buf, static_cast<size_t>(got)) != got) return 1;
        return got < 0 ? 1 : 0;
    }
    if (mode == "limits") {
        print_limit("stack", RLIMIT_STACK);
        print_limit("as", RLIMIT_AS);
        print_limit("cpu", RLIMIT_CPU);
        return 0;
    }
    if (mode == "alloc") {
        try {
            std::vector<char> v(static_cast<size_t>(std::atoi(arg)) << 20, 'a');
            return v[v.size() / 2] == 'a' ? 0 : 1;
        } catch (const std::bad_alloc&) {
            return 3;
        }
    }
    if (mode == "exit") return std::atoi(arg);
    if (mode == "kill") {
        raise(std::atoi(arg));
        return 0;
    }
    if (mode == "stdin-state") {
        std::printf("%s\n", fcntl(0, F_GETFD) == -1 && errno == EBADF ? "closed" : "open");
        return 0;
    }
    if (mode == "overwrite-input") {
        // Through a descriptor of its own opened for writing, by truncation, and on descriptor 0.
        const int w = open("/proc/self/fd/0", O_WRONLY | O_NONBLOCK);  // a full pipe: no wait
        ssize_t ignored = 0;
        if (w >= 0) {
            ignored = write(w, "XXXX", 4) + ftruncate(w, 1);
            close(w);
        }
        ignored = write(0, "YYYY", 4) + ftruncate(0, 1);
        (void)ignored;
        return 0;
    }
    if (mode == "ignored-signals") {
        for (int sig = 1; sig < NSIG; ++sig) {
            struct sigaction now {};
            if (sigaction(sig, nullptr, &now) == 0 && now.sa_handler == SIG_IGN)
                std::printf("%d\n", sig);
        }
        return 0;
    }
    if (mode == "write-out") {
        const ssize_t w = write(1, "x\n", 2);
        const int e = errno;
        std::fprintf(stderr, "%s\n",
                     w == 2        ? "ok"
                     : e == ENOSPC ? "ENOSPC"
                     : e == EBADF  ? "EBADF"
                     : e == EPIPE  ? "EPIPE"
                                   : "other");
        return 0;
    }
    return 64;
}
