// run_guard: the kit's run guard, a small executable of its own (so that a solution starts from
// its resident size, not from that of the command that runs it). The kit's process runner starts
// it with the solution's standard streams and a report pipe as descriptor 3; it
//   - dies with the thread that started it (PR_SET_PDEATHSIG), and so does everything below it;
//   - with --ns: enters new PID, mount, network, IPC and UTS namespaces (through a user
//     namespace when not root) and forks the namespace's init, a copy of itself; init makes the
//     run's own root on --scratch DIR (guard_root.hpp: the system's folders read-only with the
//     --mask PATHs covered, a few files of /etc, a minimal /dev, its own /proc, /tmp and the
//     working folder /box; the program copied to /program unless it is one of the system's),
//     then forks the solution; when the solution's first process ends, init ends and the kernel
//     kills every process left in the namespace. init installs no signal handler, so that the
//     kernel drops every signal sent to it from inside the namespace;
//   - without --ns: the same fork, with init a child subreaper that kills the solution's group,
//     the working folder --scratch DIR itself;
//   - with --ns, binds each --read-only DIR of the host read-only at the same path of the root
//     (where the host has it as a folder);
//   - copies each --put FILE NAME into the working folder before the run, and after a run that
//     exited with status 0, --collect NAME FILE out of it (a regular file, at most the file size
//     limit; FILE is made anew, never written through a link);
//   - in the solution's process, before exec: a new session (no controlling terminal), joins
//     each --join cgroup.procs file, sets the rlimits, a fresh session keyring, changes to an
//     unprivileged uid (--uid, when root outside a user namespace), sets no_new_privs, loads the
//     system-call filter (guard_filter.hpp), keeps only descriptors 0, 1 and 2, a clean
//     environment (PATH, the caller's by --path, LANG=C, HOME the working folder) and the
//     working folder as its working folder;
//   - enforces the wall deadline (--wall): tells init through a pipe, kills it after a grace;
//   - writes one line on descriptor 3: "exit N CPU_NS MAXRSS_KIB", "signal N CPU_NS MAXRSS_KIB",
//     "timeout CPU_NS MAXRSS_KIB" (or a bare "timeout" when init did not answer in time),
//     "noexec ERRNO" (the solution could not be started) or "setup ERRNO WHAT".
// The CPU time and peak in the line are over every process init reaped (the solution and each
// orphan of the namespace); a cgroup, when the kit has one, counts more truly. --probe runs no
// program: its output is "filter yes" or "filter no", whether the filter could be loaded.
// Usage: run_guard [--ns] [--uid N] [--wall S] [--cpu S] [--as B] [--stack B] [--fsize B]
//        [--nproc N] [--parent PID] [--join FILE]... [--mask PATH]... [--scratch DIR]
//        [--tmpfs BYTES] [--path P] [--put FILE NAME]... [--collect NAME FILE] [--net PID INODE]
//        [--read-only DIR]...
//        [--probe]
//        -- PROGRAM [ARG...]
//        run_guard --hold-net   (keeps a network namespace for the runs of one command: --net)
// Cost: one fork more than running the program, the namespaces' making, a tmpfs with some
// fifteen mounts and the program's copy. Verified by kit/sandbox/tests/sandbox_test.cpp and
// judge's table of hostile solutions.
#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "guard_filter.hpp"
#include "guard_report.hpp"
#include "guard_root.hpp"
#include "signal_dispositions.hpp"

#ifndef KEYCTL_JOIN_SESSION_KEYRING
#define KEYCTL_JOIN_SESSION_KEYRING 1
#endif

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

void setup_failed(const char* what) {
    report("setup %d %s\n", errno, what);
    _exit(125);
}

namespace {

struct guard_args {
    bool ns = false, probe = false;
    long uid = -1;
    double wall = 0, cpu = 0;
    unsigned long long as = 0, stack = 0, fsize = 0, nproc = 0;
    bool has_fsize = false;
    long parent = 0;
    long net_pid = 0;                // join the network namespace of this holder...
    unsigned long long net_ino = 0;  // ...when it is still this one
    std::vector<const char*> join, masks, read_only;
    std::vector<int> join_fds;  // the join files, opened before the root is made
    const char* scratch = nullptr;
    unsigned long long tmpfs = 64ull << 20;  // the run's root: its tmpfs's size
    const char* path = "/usr/local/bin:/usr/bin:/bin";
    std::vector<std::pair<const char*, const char*>> puts;  // host file, name in the folder
    const char* collect_name = nullptr;
    const char* collect_file = nullptr;
    char** program = nullptr;
};

// The descriptors the guard opens while the host is still in sight.
struct guard_files {
    int program = -1;
    bool script = false;
    bool copy_program = false;  // not one of the system's programs: runs from its copy
    std::vector<root_plan::put> puts;
    int collect = -1;
    int deadline[2] = {-1, -1};  // the guard writes a byte at the wall deadline; init reads it
    // Bit sig - 1: signal sig may be ignored. The guard and init set no disposition of their own
    // (init reads SIGCHLD from a signalfd), and exec leaves nothing else but the default: so
    // these are the only signals the solution must get back at its default.
    uint64_t ignored = ~uint64_t{0};
};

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
        else if (o == "--net") {
            a.net_pid = std::strtol(value(), nullptr, 10);
            a.net_ino = std::strtoull(value(), nullptr, 10);
        } else if (o == "--uid")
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
        else if (o == "--mask")
            a.masks.push_back(value());
        else if (o == "--read-only")
            a.read_only.push_back(value());
        else if (o == "--scratch")
            a.scratch = value();
        else if (o == "--tmpfs")
            a.tmpfs = std::strtoull(value(), nullptr, 10);
        else if (o == "--path")
            a.path = value();
        else if (o == "--put") {
            const char* file = value();
            a.puts.emplace_back(file, value());
        } else if (o == "--collect") {
            a.collect_name = value();
            a.collect_file = value();
        } else {
            return false;
        }
    }
    return false;
}

// A name of the working folder: one plain file name.
bool plain_name(const char* n) {
    return *n && std::strchr(n, '/') == nullptr && std::strcmp(n, ".") != 0 &&
           std::strcmp(n, "..") != 0;
}

void write_file(const char* path, const char* text) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0 || write(fd, text, std::strlen(text)) < 0) setup_failed(path);
    close(fd);
}

// Joins the network namespace the command's holder keeps (an empty one, made once per command:
// making one costs more than the rest of the namespaces); false when the holder is gone or its
// namespace is not the one named.
bool join_shared_net(const guard_args& a) {
    if (a.net_pid <= 0) return false;
    const std::string path = "/proc/" + std::to_string(a.net_pid) + "/ns/net";
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    const bool joined =
        fd >= 0 && fstat(fd, &st) == 0 && st.st_ino == a.net_ino && setns(fd, CLONE_NEWNET) == 0;
    if (fd >= 0) close(fd);
    return joined;
}

// The holder of a command's network namespace: makes it, says "ready", and keeps it until its
// standard input ends (the command closed it, or died).
int hold_net() {
    if (unshare(CLONE_NEWNET) != 0) return 125;
    if (write(1, "ready\n", 6) != 6) return 125;
    char c;
    while (read(0, &c, 1) > 0 || errno == EINTR) {
    }
    return 0;
}

// New namespaces for the guard's children; through a user namespace that maps only the
// caller's own ids when the caller is not root.
void enter_namespaces(const guard_args& a) {
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    int flags = CLONE_NEWPID | CLONE_NEWNS | CLONE_NEWIPC | CLONE_NEWUTS;
    if (uid != 0 || !join_shared_net(a)) flags |= CLONE_NEWNET;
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

// Opens the program, the files to put and the file to collect into, as the caller and while the
// host is in sight. The program is copied when it is not one of the system's own.
void open_files(guard_args& a, guard_files& f) {
    f.program = open(a.program[0], O_RDONLY | O_CLOEXEC);
    if (f.program < 0) {
        report("noexec %d\n", errno);
        _exit(0);
    }
    char head[2] = {};
    f.script = pread(f.program, head, 2, 0) == 2 && head[0] == '#' && head[1] == '!';
    char real[PATH_MAX] = "";
    f.copy_program = !realpath(a.program[0], real) || !in_system_folders(real);
    for (const char* m : a.masks) f.copy_program = f.copy_program || std::strcmp(m, real) == 0;
    for (const auto& [file, name] : a.puts) {
        if (!plain_name(name)) setup_failed(name);
        const int fd = open(file, O_RDONLY | O_CLOEXEC);
        if (fd < 0) setup_failed(file);
        f.puts.push_back({fd, name});
    }
    if (a.collect_file) {
        if (!plain_name(a.collect_name)) setup_failed(a.collect_name);
        f.collect =
            open(a.collect_file, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (f.collect < 0) setup_failed(a.collect_file);
    }
    for (const char* procs : a.join) {
        a.join_fds.push_back(open(procs, O_WRONLY | O_CLOEXEC));
        if (a.join_fds.back() < 0) setup_failed(procs);
    }
    if (pipe2(f.deadline, O_CLOEXEC) != 0) setup_failed("pipe");
}

void set_limit(int resource, unsigned long long value, const char* what) {
    const struct rlimit rl { static_cast<rlim_t>(value), static_cast<rlim_t>(value) };
    if (setrlimit(resource, &rl) != 0) setup_failed(what);
}

void set_limits(const guard_args& a) {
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
}

// The working folder as the solution sees it.
const char* work_dir(const guard_args& a) {
    return a.ns ? box_dir : a.scratch ? a.scratch : "/";
}

// The solution's process: session, cgroups, limits, keyring, uid, filter, descriptors,
// environment, exec.
[[noreturn]] void start_solution(const guard_args& a, const guard_files& f) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig = 1; sig < NSIG && sig <= 64; ++sig)
        if ((f.ignored >> (sig - 1) & 1) != 0) signal(sig, SIG_DFL);
    // A session of its own: no controlling terminal to type into, and a group init can kill.
    if (setsid() < 0) setup_failed("setsid");
    for (int fd : a.join_fds)
        if (write(fd, "0", 1) != 1) setup_failed("cgroup.procs");
    set_limits(a);
    if (chdir(work_dir(a)) != 0) setup_failed("chdir");
    if (a.uid >= 0) {
        const gid_t g = static_cast<gid_t>(a.uid);
        const uid_t u = static_cast<uid_t>(a.uid);
        if (setgroups(0, nullptr) != 0 || setresgid(g, g, g) != 0 || setresuid(u, u, u) != 0)
            setup_failed("uid");
    }
    // A new, empty session keyring, not the caller's (the filter then refuses every key call).
    syscall(SYS_keyctl, KEYCTL_JOIN_SESSION_KEYRING, nullptr);
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) setup_failed("no_new_privs");
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const bool filtered = load_filter();
    if (filter_available() && !filtered && !a.probe) setup_failed("seccomp");
    // Every descriptor above 2 closes at exec; a script run from the caller's file (without a
    // copy) keeps it, which its interpreter reads as /dev/fd/N.
    if (syscall(SYS_close_range, 3U, ~0U, 4U /* CLOSE_RANGE_CLOEXEC */) != 0) {
        for (int fd = 3; fd < 1024; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    if (a.probe) {
        const char* said = filtered ? "filter yes\n" : "filter no\n";
        ssize_t ignored = write(1, said, std::strlen(said));
        (void)ignored;
        _exit(0);
    }
    std::string home = std::string("HOME=") + work_dir(a);
    std::string path = std::string("PATH=") + a.path;
    char* env[] = {const_cast<char*>(path.c_str()), const_cast<char*>("LANG=C"),
                   const_cast<char*>(home.c_str()), nullptr};
    if (a.ns) {
        // Inside the run's root: its copy, or the system's program by its own path.
        if (f.copy_program) a.program[0] = const_cast<char*>(program_path);
        execve(a.program[0], a.program, env);
    } else {
        if (f.script) fcntl(f.program, F_SETFD, 0);
        syscall(SYS_execveat, f.program, "", a.program, env, AT_EMPTY_PATH);
    }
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

// Kills what is left of the run: in a namespace every process of it, else the solution's group
// and whatever is in its cgroup; reaps them all.
void end_run(const guard_args& a, pid_t solution) {
    int st;
    if (a.ns) {
        kill(-1, SIGKILL);
        while (waitpid(-1, &st, __WALL) > 0 || errno == EINTR) {
        }
        return;
    }
    kill(-solution, SIGKILL);
    empty_cgroup(a);
    while (waitpid(-1, &st, __WALL | WNOHANG) > 0) {
    }
}

// After a run that exited with status 0, the file to collect out of the working folder: a
// regular file of at most the file size limit (the run is over: nothing can change it now);
// else the collected file stays empty (the program's fault). A failed write (a full disk) is
// the machine's: false.
bool collect(const guard_args& a, const guard_files& f, int status) {
    if (f.collect < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return true;
    const std::string from = std::string(work_dir(a)) + "/" + a.collect_name;
    const int in = open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    struct stat st {};
    const unsigned long long limit = a.has_fsize ? a.fsize : ~0ULL;
    if (in < 0 || fstat(in, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<unsigned long long>(st.st_size) > limit) {
        if (in >= 0) close(in);
        return true;
    }
    const bool copied = copy_fd(in, f.collect, limit);
    close(in);
    if (!copied && ftruncate(f.collect, 0) != 0) return false;
    return copied;
}

// The set of SIGCHLD alone: init blocks it and reads it from a signalfd.
sigset_t child_signal() {
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGCHLD);
    return s;
}

// Waits for the solution's end, reaping every orphan of the run meanwhile; true when it ended,
// false when the deadline came first. SIGCHLD is read from a signalfd: the only signal init
// takes, and one sent from inside the run merely wakes it.
bool wait_solution(pid_t solution, int deadline_fd, int& status) {
    const sigset_t chld = child_signal();
    const int sfd = signalfd(-1, &chld, SFD_CLOEXEC | SFD_NONBLOCK);
    if (sfd < 0) setup_failed("signalfd");
    for (;;) {
        int st;
        for (pid_t p; (p = waitpid(-1, &st, __WALL | WNOHANG)) > 0;)
            if (p == solution) {
                status = st;
                return true;
            }
        pollfd fds[2] = {{sfd, POLLIN, 0}, {deadline_fd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR) setup_failed("poll");
        if (fds[1].revents) return false;
        signalfd_siginfo info;
        while (read(sfd, &info, sizeof info) > 0) {
        }
    }
}

// init: makes the root (in a namespace), starts the solution, waits for its end or the wall
// deadline (the guard's byte on the pipe), ends the run, collects, and reports what it reaped.
[[noreturn]] void run_init(const guard_args& a, pid_t guard, guard_files& f) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // (In a new PID namespace the parent is outside it and shows as 0.)
    if (!a.ns && getppid() != guard) _exit(125);
    close(f.deadline[1]);
    const sigset_t chld = child_signal();
    sigprocmask(SIG_BLOCK, &chld, nullptr);
    if (a.ns) {
        root_plan plan;
        plan.mount_point = a.scratch;
        plan.tmpfs_bytes = a.tmpfs;
        plan.uid = a.uid;
        plan.masks = a.masks;
        plan.read_only = a.read_only;
        plan.program_fd = f.program;
        plan.copy_program = f.copy_program;
        plan.puts = f.puts;
        make_run_root(plan);
    } else {
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        for (const root_plan::put& p : f.puts)
            copy_into_new_file(p.fd, std::string(work_dir(a)) + "/" + p.name, 0644, -1);
    }
    prctl(PR_SET_DUMPABLE, 0);
    const pid_t solution = fork();
    if (solution < 0) setup_failed("fork");
    if (solution == 0) start_solution(a, f);
    close(f.program);
    for (int fd = 0; fd <= 2; ++fd) close(fd);
    int status = 0;
    const bool ended = wait_solution(solution, f.deadline[0], status);
    end_run(a, solution);
    if (ended && !collect(a, f, status)) setup_failed("collect");
    struct rusage ru {};
    getrusage(RUSAGE_CHILDREN, &ru);
    const long long cpu_ns = (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1000000000LL +
                             (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1000LL;
    if (!ended)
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
void watch(pid_t init, double wall, int deadline_fd) {
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, init, 0));
    if (pidfd >= 0 && wall > 0 && !ended_within(pidfd, static_cast<int>(wall * 1000) + 1)) {
        ssize_t ignored = write(deadline_fd, "x", 1);
        (void)ignored;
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
    if (argc == 2 && std::strcmp(argv[1], "--hold-net") == 0) return hold_net();
    if (!parse(argc, argv, a) || (a.ns && !a.scratch)) {
        std::fprintf(stderr, "run_guard: bad arguments (this helper is run by the kit)\n");
        return 125;
    }
    if (a.parent && getppid() != static_cast<pid_t>(a.parent)) return 125;
    fcntl(report_fd, F_SETFD, FD_CLOEXEC);
    guard_files f;
    f.ignored = read_signal_dispositions().ignored;
    open_files(a, f);
    if (filter_available() && !prepare_filter()) setup_failed("seccomp filter");
    if (a.ns) enter_namespaces(a);
    const pid_t guard = getpid();
    const pid_t init = fork();
    if (init < 0) setup_failed("fork");
    if (init == 0) run_init(a, guard, f);
    close(f.program);
    close(f.deadline[0]);
    watch(init, a.wall, f.deadline[1]);
    return 0;
}
