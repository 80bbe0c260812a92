// run_guard: the kit's run guard, a small executable of its own (so that a solution starts from
// its resident size, not from that of the command that runs it). The kit's process runner starts
// it with the solution's standard streams and a report pipe as descriptor 3; it
//   - dies with the thread that started it (PR_SET_PDEATHSIG), and so does everything below it;
//   - with --ns: enters new PID, mount, network and IPC namespaces (through a user namespace
//     when not root) and forks the namespace's init, a copy of itself; init makes the root
//     read-only, mounts an empty read-only tmpfs over each --hide DIR, a fresh tmpfs on
//     --scratch DIR and the new namespace's /proc, then forks the solution; when the solution's
//     first process ends, init ends and the kernel kills every process left in the namespace;
//   - without --ns: the same fork, with init a child subreaper that kills the solution's group;
//   - in the solution's process, before exec: joins each --join cgroup.procs file, sets the
//     rlimits, changes to an unprivileged uid (--uid, when root outside a user namespace), sets
//     no_new_privs, keeps only descriptors 0, 1 and 2, a clean environment (PATH, the caller's
//     by --path, LANG=C, HOME the scratch folder) and the scratch folder as its working folder;
//   - enforces the wall deadline (--wall), killing init at it;
//   - writes one line on descriptor 3: "exit N CPU_NS MAXRSS_KIB", "signal N CPU_NS MAXRSS_KIB",
//     "timeout CPU_NS MAXRSS_KIB" (or a bare "timeout" when init did not answer in time),
//     "noexec ERRNO" (the solution could not be started) or "setup ERRNO WHAT".
// The CPU time and peak in the line are over every process init reaped (the solution and each
// orphan of the namespace); a cgroup, when the kit has one, counts more truly.
// Usage: run_guard [--ns] [--uid N] [--wall S] [--cpu S] [--as B] [--stack B] [--fsize B]
//        [--nproc N] [--parent PID] [--join FILE]... [--hide DIR]... [--scratch DIR] [--path P]
//        [--probe]
//        -- PROGRAM [ARG...]
// Cost: one fork more than running the program, the namespaces' making (about 1 ms) and a few
// mounts. Verified by kit/sandbox/tests/sandbox_test.cpp and judge's table of hostile solutions.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifndef MOUNT_ATTR_RDONLY
#define MOUNT_ATTR_RDONLY 0x00000001
#endif
#ifndef AT_RECURSIVE
#define AT_RECURSIVE 0x8000
#endif

namespace {

constexpr int report_fd = 3;

struct guard_args {
    bool ns = false, probe = false;
    long uid = -1;
    double wall = 0, cpu = 0;
    unsigned long long as = 0, stack = 0, fsize = 0, nproc = 0;
    bool has_fsize = false;
    long parent = 0;
    std::vector<const char*> join, hide;
    std::vector<int> join_fds;  // the join files, opened before the root is made read-only
    const char* scratch = nullptr;
    const char* path = "/usr/local/bin:/usr/bin:/bin";
    char** program = nullptr;
};

// The one report line; written once, by whichever process knows the end.
void report(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void report(const char* fmt, ...) {
    char line[256];
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    if (n > 0) {
        ssize_t ignored = write(report_fd, line, static_cast<std::size_t>(n));
        (void)ignored;
    }
}

[[noreturn]] void setup_failed(const char* what) {
    report("setup %d %s\n", errno, what);
    _exit(125);
}

bool parse(int argc, char** argv, guard_args& a) {
    for (int i = 1; i < argc; ++i) {
        const std::string o = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : ""; };
        if (o == "--") {
            a.program = argv + i + 1;
            return i + 1 < argc;
        }
        if (o == "--ns")
            a.ns = true;
        else if (o == "--probe")
            a.probe = true;
        else if (o == "--uid")
            a.uid = std::strtol(value(), nullptr, 10);
        else if (o == "--wall")
            a.wall = std::strtod(value(), nullptr);
        else if (o == "--cpu")
            a.cpu = std::strtod(value(), nullptr);
        else if (o == "--as")
            a.as = std::strtoull(value(), nullptr, 10);
        else if (o == "--stack")
            a.stack = std::strtoull(value(), nullptr, 10);
        else if (o == "--fsize")
            a.has_fsize = true, a.fsize = std::strtoull(value(), nullptr, 10);
        else if (o == "--nproc")
            a.nproc = std::strtoull(value(), nullptr, 10);
        else if (o == "--parent")
            a.parent = std::strtol(value(), nullptr, 10);
        else if (o == "--join")
            a.join.push_back(value());
        else if (o == "--hide")
            a.hide.push_back(value());
        else if (o == "--scratch")
            a.scratch = value();
        else if (o == "--path")
            a.path = value();
        else
            return false;
    }
    return false;
}

void write_file(const char* path, const char* text) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0 || write(fd, text, std::strlen(text)) < 0) setup_failed(path);
    close(fd);
}

// New namespaces for the guard's children; through a user namespace that maps only the
// caller's own ids when the caller is not root.
void enter_namespaces() {
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    int flags = CLONE_NEWPID | CLONE_NEWNS | CLONE_NEWNET | CLONE_NEWIPC;
    if (uid != 0) flags |= CLONE_NEWUSER;
    if (unshare(flags) != 0) setup_failed("unshare");
    if (uid == 0) return;
    char map[64];
    std::snprintf(map, sizeof map, "%u %u 1\n", uid, uid);
    write_file("/proc/self/uid_map", map);
    write_file("/proc/self/setgroups", "deny");
    std::snprintf(map, sizeof map, "%u %u 1\n", gid, gid);
    write_file("/proc/self/gid_map", map);
}

// In init, inside the new mount namespace: nothing propagates out, the whole tree read-only,
// the hidden folders empty, the scratch folder a fresh tmpfs, /proc the new namespace's own.
void make_mounts(const guard_args& a) {
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) setup_failed("private /");
    struct {
        unsigned long long set, clr, propagation, userns_fd;
    } attr{MOUNT_ATTR_RDONLY, 0, 0, 0};
    if (syscall(SYS_mount_setattr, AT_FDCWD, "/", AT_RECURSIVE, &attr, sizeof attr) != 0)
        setup_failed("read-only /");
    for (const char* dir : a.hide)
        if (mount("hidden", dir, "tmpfs", MS_RDONLY | MS_NOSUID | MS_NODEV | MS_NOEXEC,
                  "size=4k,mode=555") != 0)
            setup_failed(dir);
    if (a.scratch &&
        mount("scratch", a.scratch, "tmpfs", MS_NOSUID | MS_NODEV, "size=64m,mode=1777") != 0)
        setup_failed(a.scratch);
    if (mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
        setup_failed("/proc");
}

void set_limit(int resource, unsigned long long value, const char* what) {
    const struct rlimit rl { static_cast<rlim_t>(value), static_cast<rlim_t>(value) };
    if (setrlimit(resource, &rl) != 0) setup_failed(what);
}

// The solution's process: cgroups, limits, uid, descriptors, environment, exec.
[[noreturn]] void start_solution(const guard_args& a, int program_fd, bool script) {
    for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
    if (!a.ns) setpgid(0, 0);  // a group init can kill (in a namespace, init kills them all)
    for (int fd : a.join_fds)
        if (write(fd, "0", 1) != 1) setup_failed("cgroup.procs");
    if (a.cpu > 0) {
        const unsigned long long s = static_cast<unsigned long long>(a.cpu + 0.999) + 1;
        const struct rlimit rl { static_cast<rlim_t>(s), static_cast<rlim_t>(s + 1) };
        if (setrlimit(RLIMIT_CPU, &rl) != 0) setup_failed("RLIMIT_CPU");
    }
    if (a.as) set_limit(RLIMIT_AS, a.as, "RLIMIT_AS");
    if (a.stack) set_limit(RLIMIT_STACK, a.stack, "RLIMIT_STACK");
    if (a.has_fsize) set_limit(RLIMIT_FSIZE, a.fsize, "RLIMIT_FSIZE");
    if (a.nproc) set_limit(RLIMIT_NPROC, a.nproc, "RLIMIT_NPROC");
    set_limit(RLIMIT_CORE, 0, "RLIMIT_CORE");
    if (a.scratch && chdir(a.scratch) != 0) setup_failed("chdir");
    if (a.uid >= 0) {
        const gid_t g = static_cast<gid_t>(a.uid);
        const uid_t u = static_cast<uid_t>(a.uid);
        if (setgroups(0, nullptr) != 0 || setresgid(g, g, g) != 0 || setresuid(u, u, u) != 0)
            setup_failed("uid");
    }
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) setup_failed("no_new_privs");
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Every descriptor above 2 closes at exec; a script keeps its own file, which its
    // interpreter reads as /dev/fd/N.
    if (syscall(SYS_close_range, 3U, ~0U, 4U /* CLOSE_RANGE_CLOEXEC */) != 0) {
        for (int fd = 3; fd < 1024; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    if (script) fcntl(program_fd, F_SETFD, 0);
    if (a.probe) _exit(0);
    std::string home = std::string("HOME=") + (a.scratch ? a.scratch : "/");
    std::string path = std::string("PATH=") + a.path;
    char* env[] = {const_cast<char*>(path.c_str()), const_cast<char*>("LANG=C"),
                   const_cast<char*>(home.c_str()), nullptr};
    syscall(SYS_execveat, program_fd, "", a.program, env, AT_EMPTY_PATH);
    report("noexec %d\n", errno);
    _exit(127);
}

// Outside a namespace, init (a child subreaper) kills whatever of the run is left in its
// cgroup (the last --join file lists it) and reaps it, so that no process of the run outlives
// it, not even as a zombie for the system's init to reap.
void empty_cgroup(const guard_args& a) {
    if (a.join.empty()) return;
    for (int round = 0; round < 1000; ++round) {
        const int fd = open(a.join.back(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        char buf[4096];
        const ssize_t got = read(fd, buf, sizeof buf - 1);
        close(fd);
        if (got <= 0) return;
        buf[got] = '\0';
        for (char* p = buf; *p;) {
            char* end = nullptr;
            const long pid = std::strtol(p, &end, 10);
            if (end == p) break;
            if (pid > 0) kill(static_cast<pid_t>(pid), SIGKILL);
            p = end;
        }
        int st;
        while (waitpid(-1, &st, __WALL | WNOHANG) > 0) {
        }
        usleep(1000);
    }
}

// Set in init by SIGUSR1, the guard's word that the wall deadline has come.
volatile sig_atomic_t deadline_come = 0;
void on_deadline(int) {
    deadline_come = 1;
}

// init: reaps every process until none is left; the solution's own end is the run's end. At
// the wall deadline (SIGUSR1 from the guard) it kills them all and still reports what it
// reaped, so that the CPU time of a run killed there is known without a cgroup too.
[[noreturn]] void run_init(const guard_args& a, pid_t guard, int program_fd, bool script) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // (In a new PID namespace the parent is outside it and shows as 0.)
    if (!a.ns && getppid() != guard) _exit(125);
    if (a.ns)
        make_mounts(a);
    else
        prctl(PR_SET_CHILD_SUBREAPER, 1);
    prctl(PR_SET_DUMPABLE, 0);
    signal(SIGCHLD, SIG_DFL);
    struct sigaction sa {};
    sa.sa_handler = on_deadline;  // no SA_RESTART: waitpid returns at the signal
    sigaction(SIGUSR1, &sa, nullptr);
    const pid_t solution = fork();
    if (solution < 0) setup_failed("fork");
    if (solution == 0) start_solution(a, program_fd, script);
    close(program_fd);
    for (int fd = 0; fd <= 2; ++fd) close(fd);
    int status = 0;
    for (;;) {
        int st;
        const pid_t p = waitpid(-1, &st, __WALL);
        if (p < 0 && errno == EINTR) {
            if (deadline_come) kill(a.ns ? -1 : -solution, SIGKILL);
            if (deadline_come && !a.ns) {
                empty_cgroup(a);
                break;
            }
            continue;
        }
        if (p < 0) break;
        if (p != solution) continue;
        status = st;
        // The first process has ended: so does everything it started. Outside a namespace only
        // its process group can be reached here; the rest is the cgroup's to kill.
        if (a.ns) {
            kill(-1, SIGKILL);
            continue;
        }
        kill(-solution, SIGKILL);
        empty_cgroup(a);
        while (waitpid(-1, &st, __WALL | WNOHANG) > 0) {
        }
        break;
    }
    struct rusage ru {};
    getrusage(RUSAGE_CHILDREN, &ru);
    const long long cpu_ns = (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1000000000LL +
                             (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1000LL;
    if (deadline_come)
        report("timeout %lld %ld\n", cpu_ns, ru.ru_maxrss);
    else if (WIFSIGNALED(status))
        report("signal %d %lld %ld\n", WTERMSIG(status), cpu_ns, ru.ru_maxrss);
    else
        report("exit %d %lld %ld\n", WEXITSTATUS(status), cpu_ns, ru.ru_maxrss);
    _exit(0);
}

// Waits up to `ms` for the process of `pidfd` to end; true when it has.
bool ended_within(int pidfd, int ms) {
    pollfd p{pidfd, POLLIN, 0};
    int ready;
    do {
        ready = poll(&p, 1, ms);
    } while (ready < 0 && errno == EINTR);
    return ready != 0;
}

// Waits for init until the wall deadline; there tells it to end the run (it reports what it
// reaped), and kills it when it has not done so within a grace of 200 ms.
void watch(pid_t init, double wall) {
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, init, 0));
    if (pidfd >= 0 && wall > 0 && !ended_within(pidfd, static_cast<int>(wall * 1000) + 1)) {
        kill(init, SIGUSR1);
        if (!ended_within(pidfd, 200)) {
            kill(init, SIGKILL);
            report("timeout\n");
        }
    }
    int st;
    while (waitpid(init, &st, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

int main(int argc, char** argv) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    guard_args a;
    if (!parse(argc, argv, a)) {
        std::fprintf(stderr, "run_guard: bad arguments (this helper is run by the kit)\n");
        return 125;
    }
    if (a.parent && getppid() != static_cast<pid_t>(a.parent)) return 125;
    fcntl(report_fd, F_SETFD, FD_CLOEXEC);
    // The program is opened here, while its folder may still be seen and by the caller's uid.
    const int program_fd = open(a.program[0], O_RDONLY | O_CLOEXEC);
    if (program_fd < 0) {
        report("noexec %d\n", errno);
        return 0;
    }
    char head[2] = {};
    const bool script = pread(program_fd, head, 2, 0) == 2 && head[0] == '#' && head[1] == '!';
    for (const char* procs : a.join) {
        a.join_fds.push_back(open(procs, O_WRONLY | O_CLOEXEC));
        if (a.join_fds.back() < 0) setup_failed(procs);
    }
    if (a.ns) enter_namespaces();
    const pid_t guard = getpid();
    const pid_t init = fork();
    if (init < 0) setup_failed("fork");
    if (init == 0) run_init(a, guard, program_fd, script);
    close(program_fd);
    watch(init, a.wall);
    return 0;
}
