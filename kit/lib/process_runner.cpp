// The process runner of process_runner.hpp. run_program takes a run through four steps, each a
// function, with the run's state in one run_state: plan (the child's descriptors made or copied,
// the limits turned into what the start needs), start (fork or spawn, and the listing in the
// record of running children the stop uses, under the stop's guard), drain (the input fed and
// both outputs read with their caps, the deadline and the output limit; then the group killed
// and the pipes read for a short grace) and reap (wait4 and the outcome's fields). From the start
// until the reap the state names the child, so that a run given up by an exception still has
// its group killed and the child unlisted and reaped. A child without limits starts by
// posix_spawn (no copy of the kit's memory); one with rlimits or a cgroup starts by fork and
// exec, setting them between the two. With own_pid_namespace the fork child enters a new PID
// namespace and forks twice, the namespace's holder and then the program, and waits for the
// program (three processes, two forks more). Either way it gets a process group of its own,
// pipes made with O_CLOEXEC (so no other thread's child inherits them) and its signal
// dispositions back to the defaults. A caller's descriptor for a standard stream is first copied
// above the standard numbers, so that installing 0, 1 and 2 in the child never overwrites it.
// Cost: O(input + output) time, O(capture_bytes) memory however much the child prints. The parent
// waits in poll on the pipes and, where the kernel has one, a pidfd of the child, so that its end
// is seen at once. Verified by kit/lib/tests/process_runner_test.cpp (deadlines against children
// that ignore signals and grandchildren that hold the pipes, 1 GiB of output, unread input, one
// input shared by runs that skip it or try to change it, signals the caller ignored back at their
// default on both paths, start errors, closed descriptors, the caller's descriptors as standard
// streams, limits, the output limit, the report pipe, killing every running child, a PID namespace
// that ends every process the child started and passes its end on, the kit out of memory in the
// middle of a run).
#include "process_runner.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/personality.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "signal_dispositions.hpp"
#include "stop_signal.hpp"
#include "text.hpp"

extern char** environ;

namespace {

using steady = std::chrono::steady_clock;

// How long the outputs are still read after the child has ended and its group was killed: long
// enough for the pipes to drain, short enough that a grandchild that left the group and holds
// them open does not hold up the run.
constexpr std::chrono::milliseconds drain_grace{250};

// Every signal back at its default action in the fork child, as posix_spawn's child gets them
// (POSIX_SPAWN_SETSIGDEF with every signal): the kit ignores SIGPIPE (and its caller may ignore
// others), and ignored signals stay ignored across exec; a caught one would run the kit's
// handler if it came before the exec. Only those set aside are reset (one read of the process's
// status and a call each, where resetting all takes some 60), by sigaction, safe after fork.
void reset_every_signal() {
    const signal_dispositions d = read_signal_dispositions();
    const uint64_t aside = d.ignored | d.caught;
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig = 1; sig < NSIG && sig <= 64; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP && (aside >> (sig - 1) & 1) != 0)
            sigaction(sig, &dfl, nullptr);
}

// Ignores SIGPIPE in the kit process once, so that feeding a child that has gone away is an
// EPIPE from write and not the end of the kit.
void ignore_sigpipe_once() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction old {};
        if (sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
            signal(SIGPIPE, SIG_IGN);
    });
}

// An owned descriptor, closed when it goes.
struct fd_holder {
    int fd = -1;
    fd_holder() = default;
    explicit fd_holder(int f) : fd(f) {}
    fd_holder(const fd_holder&) = delete;
    fd_holder& operator=(const fd_holder&) = delete;
    ~fd_holder() { reset(); }
    void reset(int f = -1) {
        if (fd >= 0) close(fd);
        fd = f;
    }
};

// Moves `fd` to a number of 3 or more (keeping O_CLOEXEC), so that installing the child's
// descriptors 0, 1 and 2 never overwrites another one of them. Returns the new number, or -1.
int above_standard(int fd) {
    if (fd < 0 || fd > 2) return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    return moved;
}

// pipe2 with O_CLOEXEC and both ends above the standard descriptors. False and errno set on a
// failure.
bool make_pipe(fd_holder& read_end, fd_holder& write_end) {
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) return false;
    p[0] = above_standard(p[0]);
    p[1] = above_standard(p[1]);
    read_end.reset(p[0]);
    write_end.reset(p[1]);
    return p[0] >= 0 && p[1] >= 0;
}

// What the fork child reports through its error pipe: why it gives up, or (no_namespace) why it
// goes on without the PID namespace it was asked for.
enum class child_step : int { exec, cgroup, rlimit, no_namespace };
struct child_failure {
    child_step step;
    int err;
};

// The descriptors that become the child's 0, 1 and 2; -1 means closed.
struct child_fds {
    int in = -1, out = -1, err = -1, report = -1;
};

// In the fork child (only async-signal-safe calls): installs `fd` as `target`, clearing
// O_CLOEXEC when it already has that number; -1 closes target.
bool install(int fd, int target) {
    if (fd < 0) {
        close(target);
        return true;
    }
    if (fd == target) return fcntl(fd, F_SETFD, 0) == 0;
    return dup2(fd, target) == target;
}

[[noreturn]] void child_fail(int report_fd, child_step step) {
    const child_failure f{step, errno};
    ssize_t ignored = write(report_fd, &f, sizeof f);
    (void)ignored;
    _exit(127);
}

void set_limit(int resource, rlim_t soft, rlim_t hard, int report_fd) {
    const struct rlimit rl { soft, hard };
    if (setrlimit(resource, &rl) != 0) child_fail(report_fd, child_step::rlimit);
}

// Everything the fork child needs, prepared before fork so that the child allocates nothing.
struct fork_plan {
    char* const* argv;
    child_fds fds;
    std::string cgroup_procs;  // "" for none
    rlim_t cpu = 0, memory = 0, stack = 0;
    bool limit_file_size = false;  // a file-size limit of 0 is one too
    rlim_t file_size = 0;
    bool fixed_layout = false;
    pid_t parent = 0;  // > 0: die with this parent (PR_SET_PDEATHSIG)
    bool pid_namespace = false;
    char uid_map[32] = "", gid_map[32] = "";  // "ID ID 1\n": the caller's ids, for a user namespace
};

void write_text(const char* path, const char* text, int report_fd) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0 || write(fd, text, strlen(text)) < 0) child_fail(report_fd, child_step::exec);
    close(fd);
}

// Closes descriptors first..last (last: any number), by close_range where the kernel has it.
void close_range_of(int first, int last) {
    if (first > last) return;
    if (syscall(SYS_close_range, static_cast<unsigned>(first), static_cast<unsigned>(last), 0U) ==
        0)
        return;
    struct rlimit rl {};
    const int open_max = getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur < 65536
                             ? static_cast<int>(rl.rlim_cur)
                             : 65536;
    for (int fd = first; fd <= last && fd < open_max; ++fd) close(fd);
}

// Closes every descriptor above `last_kept` but `also_kept`.
void close_above(int last_kept, int also_kept) {
    close_range_of(last_kept + 1, also_kept - 1);
    close_range_of(std::max(last_kept, also_kept) + 1, INT_MAX);
}

// In the fork child: a new PID namespace for its children, as root or through a user namespace
// that maps the caller's own ids; false (errno set) when the machine allows neither.
bool enter_pid_namespace(const fork_plan& plan, int report_fd) {
    if (unshare(CLONE_NEWPID) == 0) return true;
    if (unshare(CLONE_NEWUSER | CLONE_NEWPID) != 0) return false;
    write_text("/proc/self/uid_map", plan.uid_map, report_fd);
    write_text("/proc/self/setgroups", "deny", report_fd);
    write_text("/proc/self/gid_map", plan.gid_map, report_fd);
    return true;
}

// The namespace's first process: orphans of the run come to it and, with SIGCHLD ignored, are
// reaped at once; it ends when the hold pipe does (the child's end, or its parent's), and with
// it the kernel kills every process of the namespace.
[[noreturn]] void hold_namespace(int hold_fd) {
    close_above(-1, hold_fd);
    signal(SIGCHLD, SIG_IGN);
    char c;
    while (read(hold_fd, &c, 1) < 0 && errno == EINTR) {
    }
    _exit(0);
}

// Ends this process as `status` says the program ended: the same exit status or signal.
[[noreturn]] void end_as(int status) {
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        const struct rlimit no_core { 0, 0 };
        setrlimit(RLIMIT_CORE, &no_core);
        signal(sig, SIG_DFL);
        raise(sig);
        _exit(128 + sig);
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 127);
}

// Replaces this process by the program.
[[noreturn]] void exec_program(const fork_plan& plan, int report_fd) {
    if (plan.fixed_layout) {
        char* const no_environment[] = {nullptr};
        personality(ADDR_NO_RANDOMIZE);
        execve(plan.argv[0], plan.argv, no_environment);
    } else {
        execv(plan.argv[0], plan.argv);
    }
    child_fail(report_fd, child_step::exec);
}

// Runs the program in the PID namespace just made: its first process holds it, the program is
// the second, and this process (outside it) waits for the program, lets the namespace go and
// ends as the program did. The caller's other descriptors are closed here, so that no pipe of
// another run stays open for as long as this one lasts.
[[noreturn]] void run_contained(const fork_plan& plan, int report_fd) {
    if (plan.parent > 0) {  // (a new user namespace is new credentials: armed again)
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != plan.parent) _exit(127);
    }
    close_above(plan.fds.report >= 0 ? 3 : 2, report_fd);
    int hold[2];
    if (pipe2(hold, O_CLOEXEC) != 0) child_fail(report_fd, child_step::exec);
    const pid_t holder = fork();
    if (holder < 0) child_fail(report_fd, child_step::exec);
    if (holder == 0) hold_namespace(hold[0]);
    close(hold[0]);
    const pid_t program = fork();
    if (program < 0) child_fail(report_fd, child_step::exec);
    if (program == 0) exec_program(plan, report_fd);
    close_above(-1, hold[1]);  // the program's exec alone now closes the error pipe
    int status = 0;
    while (waitpid(program, &status, 0) < 0 && errno == EINTR) {
    }
    close(hold[1]);
    while (waitpid(holder, nullptr, 0) < 0 && errno == EINTR) {
    }
    end_as(status);
}

// The fork child: a group of its own, default signals, limits, cgroup, descriptors, exec.
[[noreturn]] void run_child(const fork_plan& plan, int report_fd) {
    setpgid(0, 0);
    if (plan.parent > 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != plan.parent) _exit(127);  // the parent went before the line above
    }
    reset_every_signal();
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (plan.cpu) set_limit(RLIMIT_CPU, plan.cpu, plan.cpu + 1, report_fd);
    if (plan.memory) set_limit(RLIMIT_AS, plan.memory, plan.memory, report_fd);
    if (plan.stack) set_limit(RLIMIT_STACK, plan.stack, plan.stack, report_fd);
    if (plan.limit_file_size) set_limit(RLIMIT_FSIZE, plan.file_size, plan.file_size, report_fd);
    if (!plan.cgroup_procs.empty()) {
        const int fd = open(plan.cgroup_procs.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0 || write(fd, "0", 1) != 1) child_fail(report_fd, child_step::cgroup);
        close(fd);
    }
    if (!install(plan.fds.in, 0) || !install(plan.fds.out, 1) || !install(plan.fds.err, 2) ||
        (plan.fds.report >= 0 && !install(plan.fds.report, 3)))
        child_fail(report_fd, child_step::exec);
    if (plan.pid_namespace) {
        if (enter_pid_namespace(plan, report_fd)) run_contained(plan, report_fd);
        const child_failure note{child_step::no_namespace, errno};
        ssize_t ignored = write(report_fd, &note, sizeof note);
        (void)ignored;
    }
    exec_program(plan, report_fd);
}

// The child's failure record on the error pipe, if it sends one; a note that it goes on
// without its PID namespace sets `uncontained` and is read past.
bool child_failed(int report_fd, child_failure& f, std::string& uncontained) {
    for (;;) {
        ssize_t got;
        do {
            got = read(report_fd, &f, sizeof f);
        } while (got < 0 && errno == EINTR);
        if (got != static_cast<ssize_t>(sizeof f)) return false;  // exec closed the pipe: it runs
        if (f.step != child_step::no_namespace) return true;
        uncontained = "cannot make a PID namespace: " + error_text(f.err);
    }
}

// Starts the child by posix_spawn; the pid, or -1 with `error` set.
pid_t start_by_spawn(char* const* argv,
                     const child_fds& fds,
                     const std::string& path,
                     std::string& error) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    const int targets[3] = {fds.in, fds.out, fds.err};
    for (int t = 0; t < 3; ++t) {
        if (targets[t] < 0)
            posix_spawn_file_actions_addclose(&actions, t);
        else
            posix_spawn_file_actions_adddup2(&actions, targets[t], t);
    }
    if (fds.report >= 0) posix_spawn_file_actions_adddup2(&actions, fds.report, 3);
    // Every signal back at its default, as reset_every_signal does on the fork path: glibc's
    // spawned child goes through every signal anyway, asking the disposition of each one it is
    // not told to reset, so resetting them all costs it some 50 system calls fewer a start.
    sigset_t defaults, none;
    sigfillset(&defaults);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(
        &attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        error = "cannot run " + path + ": " + error_text(rc);
        return -1;
    }
    return pid;
}

// True once the child has ended; it stays a zombie (not reaped), so its pid still names its
// process group and no new process can take that number.
bool has_ended(pid_t pid) {
    siginfo_t info{};
    info.si_pid = 0;
    while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        if (errno != EINTR) return true;  // nothing to wait for: treat as ended
    }
    return info.si_pid == pid;
}

// `sig` to the process group `pid` leads, or to the process alone when it leads none yet
// (async-signal-safe).
void signal_group(pid_t pid, int sig) {
    if (killpg(pid, sig) != 0) kill(pid, sig);
}

void kill_group(pid_t pid) {
    signal_group(pid, SIGKILL);
}

// The children being run now, for kill_running_children: a fixed table of lock-free slots, so
// that a signal handler may walk it. The kit runs at most 1024 at once (--jobs) plus a run
// guard's few; a run that found no free slot would not be listed.
constexpr int running_slots = 4096;
std::atomic<pid_t> running[running_slots];

int list_running(pid_t pid) {
    for (int i = 0; i < running_slots; ++i) {
        pid_t none = 0;
        if (running[i].compare_exchange_strong(none, pid)) return i;
    }
    return -1;
}

void unlist_running(int slot) {
    if (slot >= 0) running[slot].store(0);
}

// One output of the child being drained: the first `keep_bytes` kept, all counted.
struct drain {
    fd_holder fd;
    std::string* keep;
    uint64_t* count;
    std::size_t keep_bytes;
    const char* name;  // "standard output", for output_limit
};

// Reads what is there on d (non-blocking); closes it at end of file or an error.
void read_some(drain& d, char* buf, std::size_t size) {
    for (int i = 0; i < 16; ++i) {
        const ssize_t got = read(d.fd.fd, buf, size);
        if (got > 0) {
            *d.count += static_cast<uint64_t>(got);
            if (d.keep->size() < d.keep_bytes)
                d.keep->append(
                    buf, std::min(static_cast<std::size_t>(got), d.keep_bytes - d.keep->size()));
            if (static_cast<std::size_t>(got) < size) return;
            continue;
        }
        if (got < 0 && (errno == EINTR)) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        d.fd.reset();  // end of file, or an error: nothing more will come
        return;
    }
}

void set_nonblocking(int fd) {
    const int fl = fcntl(fd, F_GETFL);
    if (fl >= 0) fcntl(fd, F_SETFL, fl | O_NONBLOCK);
}

double seconds(const struct timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// One run as it goes from step to step: plan opens the descriptors, start makes and lists the
// child, drain feeds and reads it until it ends, reap waits for it and fills the outcome. From
// the child's start until it is reaped `pid` names it, so that a run given up between the two
// (the kit out of memory while it captures, say) still has the child's group killed, the child
// unlisted and reaped.
struct run_state {
    run_state(run_outcome& outcome,
              const run_options& options,
              const std::string& program,
              std::string_view in)
        : r(outcome), limits(options), path(program), input(in) {}
    run_state(const run_state&) = delete;
    run_state& operator=(const run_state&) = delete;
    ~run_state() {
        if (pid <= 0) return;
        kill_group(pid);
        unlist_running(slot);  // before its number is free for another process
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }

    run_outcome& r;
    const run_options& limits;
    const std::string& path;
    std::string_view input;
    const steady::time_point start = steady::now();
    // The child's ends (closed in the parent once it runs) and the parent's ends.
    fd_holder in_child, out_child, err_child, report_child, in_parent;
    std::size_t fed = 0;  // bytes of input written so far
    uint64_t report_bytes = 0;
    drain out{fd_holder{}, &r.out, &r.out_bytes, limits.capture_bytes, "standard output"};
    drain err{fd_holder{}, &r.err, &r.err_bytes, limits.capture_bytes, "standard error"};
    drain report{fd_holder{}, &r.report, &report_bytes, 4096, "report"};
    drain* const drains[3] = {&out, &err, &report};
    child_fds fds;
    pid_t pid = -1;  // > 0 from the start until the child is reaped
    int slot = -1;   // its slot in the record of running children
};

// plan: a failure to open one of the child's descriptors, with errno's reason.
bool plan_failed(run_state& s, const char* what) {
    s.r.start_error = "cannot run " + s.path + ": " + what + ": " + error_text(errno);
    return false;
}

// The caller's descriptor, copied above the standard numbers (the copy is closed here).
bool copy_of(int fd, fd_holder& copy) {
    copy.reset(fcntl(fd, F_DUPFD_CLOEXEC, 3));
    return copy.fd >= 0;
}

bool plan_input(run_state& s) {
    if (s.limits.in == stdin_source::bytes) {
        if (!make_pipe(s.in_child, s.in_parent)) return plan_failed(s, "cannot make a pipe");
    } else if (s.limits.in == stdin_source::descriptor) {
        if (!copy_of(s.limits.in_fd, s.in_child))
            return plan_failed(s, "bad standard input descriptor");
    }
    s.fds.in = s.in_child.fd;
    return true;
}

bool plan_output(run_state& s) {
    switch (s.limits.out) {
        case stdout_target::captured:
        case stdout_target::broken_pipe:
            if (!make_pipe(s.out.fd, s.out_child)) return plan_failed(s, "cannot make a pipe");
            // No reader from the start: the child's first write meets a broken pipe.
            if (s.limits.out == stdout_target::broken_pipe) s.out.fd.reset();
            break;
        case stdout_target::dev_full:
            s.out_child.reset(above_standard(open("/dev/full", O_WRONLY | O_CLOEXEC)));
            if (s.out_child.fd < 0) return plan_failed(s, "cannot open /dev/full");
            break;
        case stdout_target::descriptor:
            if (!copy_of(s.limits.out_fd, s.out_child))
                return plan_failed(s, "bad standard output descriptor");
            break;
        case stdout_target::closed:
            break;
    }
    s.fds.out = s.out_child.fd;
    return true;
}

bool plan_error_and_report(run_state& s) {
    if (s.limits.err_fd >= 0) {
        if (!copy_of(s.limits.err_fd, s.err_child))
            return plan_failed(s, "bad standard error descriptor");
    } else if (!make_pipe(s.err.fd, s.err_child)) {
        return plan_failed(s, "cannot make a pipe");
    }
    s.fds.err = s.err_child.fd;
    if (s.limits.report_pipe) {
        if (!make_pipe(s.report.fd, s.report_child)) return plan_failed(s, "cannot make a pipe");
        s.fds.report = s.report_child.fd;
    }
    return true;
}

// plan: the child's descriptors, each made or copied; false with start_error set.
bool plan_descriptors(run_state& s) {
    return plan_input(s) && plan_output(s) && plan_error_and_report(s);
}

// Limits, a cgroup, a fixed layout or a child that dies with its parent need fork and exec.
bool needs_fork(const run_options& limits) {
    return limits.cpu_seconds > 0 || limits.memory_bytes > 0 || limits.stack_bytes > 0 ||
           limits.file_size_bytes.has_value() || !limits.cgroup_dir.empty() ||
           limits.fixed_layout || limits.die_with_parent || limits.own_pid_namespace;
}

// plan: the limits as the fork child sets them.
fork_plan plan_fork(const run_options& limits, char* const* argv, const child_fds& fds) {
    fork_plan plan;
    plan.argv = argv;
    plan.fds = fds;
    if (!limits.cgroup_dir.empty()) plan.cgroup_procs = limits.cgroup_dir + "/cgroup.procs";
    if (limits.cpu_seconds > 0) plan.cpu = static_cast<rlim_t>(std::ceil(limits.cpu_seconds)) + 1;
    if (limits.cgroup_dir.empty()) plan.memory = static_cast<rlim_t>(limits.memory_bytes);
    plan.stack = static_cast<rlim_t>(limits.stack_bytes);
    plan.limit_file_size = limits.file_size_bytes.has_value();
    plan.file_size = static_cast<rlim_t>(limits.file_size_bytes.value_or(0));
    plan.fixed_layout = limits.fixed_layout;
    if (limits.die_with_parent || limits.own_pid_namespace) plan.parent = getpid();
    plan.pid_namespace = limits.own_pid_namespace;
    std::snprintf(plan.uid_map, sizeof plan.uid_map, "%u %u 1\n", geteuid(), geteuid());
    std::snprintf(plan.gid_map, sizeof plan.gid_map, "%u %u 1\n", getegid(), getegid());
    return plan;
}

// The start error of a fork child that gave up and sent its failure record.
std::string fork_start_error(const child_failure& f, const run_state& s) {
    const std::string program = "cannot run " + s.path + ": ";
    switch (f.step) {
        case child_step::cgroup:
            return program + "cannot join the cgroup " + s.limits.cgroup_dir + ": " +
                   error_text(f.err);
        case child_step::rlimit:
            return program + "cannot set its limits: " + error_text(f.err);
        case child_step::exec:
        case child_step::no_namespace:
            break;
    }
    return program + error_text(f.err);
}

// start: the child by fork and exec into s.pid, or s.pid left -1 and start_error set.
void start_by_fork(const fork_plan& plan, run_state& s) {
    fd_holder report_read, report_write;
    if (!make_pipe(report_read, report_write)) {
        s.r.start_error = "cannot run " + s.path + ": " + error_text(errno);
        return;
    }
    const pid_t pid = fork();
    if (pid == 0) run_child(plan, report_write.fd);
    if (pid < 0) {
        s.r.start_error = "cannot run " + s.path + ": " + error_text(errno);
        return;
    }
    s.pid = pid;
    setpgid(pid, pid);  // also from here, so that a kill at once reaches the group
    report_write.reset();
    child_failure f{};
    if (!child_failed(report_read.fd, f, s.r.uncontained)) return;
    s.pid = -1;
    int st;
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    s.r.start_error = fork_start_error(f, s);
}

// start: the child made and listed in the record of running children, one step for a stop (it
// kills this group too, also when its kill came before the listing); then the child's ends are
// closed here. False when it never ran.
bool start(run_state& s, const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    {
        const stop_guard recording;
        if (needs_fork(s.limits))
            start_by_fork(plan_fork(s.limits, args.data(), s.fds), s);
        else
            s.pid = start_by_spawn(args.data(), s.fds, s.path, s.r.start_error);
        if (s.pid > 0) s.slot = list_running(s.pid);
        if (s.pid > 0 && stop_began()) kill_group(s.pid);
    }
    for (fd_holder* end : {&s.in_child, &s.out_child, &s.err_child, &s.report_child}) end->reset();
    s.r.started = s.pid > 0;
    return s.r.started;
}

// True once a stream has gone beyond output_limit_bytes (output_limit then names it).
bool over_limit(run_state& s) {
    if (s.limits.output_limit_bytes == 0) return false;
    for (int i = 0; i < 2; ++i)
        if (*s.drains[i]->count > s.limits.output_limit_bytes) {
            s.r.output_limit = s.drains[i]->name;
            return true;
        }
    return false;
}

constexpr std::size_t buf_size = std::size_t{64} << 10;

// Adds a poll entry for each output still open from p[np] on; the new count.
int watch_drains(run_state& s, pollfd* p, drain** which, int np) {
    for (drain* d : s.drains)
        if (d->fd.fd >= 0) {
            which[np] = d;
            p[np++] = {d->fd.fd, POLLIN, 0};
        }
    return np;
}

// Writes what the input pipe takes of the rest of the input; closes it once all is written or
// the child reads no more.
void feed(run_state& s) {
    const std::size_t chunk = std::min(s.input.size() - s.fed, buf_size);
    const ssize_t w = write(s.in_parent.fd, s.input.data() + s.fed, chunk);
    if (w > 0)
        s.fed += static_cast<std::size_t>(w);
    else if (w < 0 && errno != EAGAIN && errno != EINTR)
        s.in_parent.reset();  // EPIPE: the child reads no more, which is its right
    if (s.fed == s.input.size()) s.in_parent.reset();
}

enum class waited { something, nothing, failed };

// drain: one wait of at most `wait` on the input, the outputs and the child's pidfd, then the
// input fed and the outputs read as they are ready.
waited wait_once(run_state& s, std::chrono::microseconds wait, int exit_fd, char* buf) {
    pollfd p[5];
    drain* which[5] = {};
    int np = 0;
    if (s.in_parent.fd >= 0) p[np++] = {s.in_parent.fd, POLLOUT, 0};
    np = watch_drains(s, p, which, np);
    if (exit_fd >= 0) p[np++] = {exit_fd, POLLIN, 0};
    if (np == 0) {
        // Nothing left to feed or read: only the end of the child is awaited.
        struct timespec ts {
            0, static_cast<long>(wait.count()) * 1000
        };
        nanosleep(&ts, nullptr);
        return waited::nothing;
    }
    const int ms = static_cast<int>((wait.count() + 999) / 1000);
    const int ready = poll(p, static_cast<nfds_t>(np), ms);
    if (ready < 0 && errno != EINTR) return waited::failed;
    if (ready <= 0) return waited::nothing;
    for (int i = 0; i < np; ++i) {
        if (p[i].revents == 0 || p[i].fd == exit_fd) continue;
        if (which[i] == nullptr)
            feed(s);
        else
            read_some(*which[i], buf, buf_size);
    }
    return waited::something;
}

// drain, while the child runs: until it ends, goes beyond the output limit or meets the
// deadline (timed_out). The child's end wakes the loop at once where the kernel offers a pidfd;
// else the loop looks again after each nap, short at first (most children are quick) and growing
// so that a long quiet child costs few wake-ups.
void drain_running(run_state& s, char* buf) {
    // A deadline beyond a year is as good as none, and stays inside the clock's range.
    const bool has_deadline = s.limits.wall_seconds > 0;
    const double wall = has_deadline ? std::min(s.limits.wall_seconds, 3.2e7) : 0;
    const auto deadline =
        s.start + std::chrono::duration_cast<steady::duration>(std::chrono::duration<double>(wall));
    std::chrono::microseconds nap{50};
    constexpr std::chrono::microseconds longest_nap{20000};
    const fd_holder exit_fd(static_cast<int>(syscall(SYS_pidfd_open, s.pid, 0)));
    if (exit_fd.fd >= 0) nap = std::chrono::microseconds{1000000};
    while (!has_ended(s.pid) && !over_limit(s)) {
        const auto now = steady::now();
        if (has_deadline && now >= deadline) {
            s.r.timed_out = true;
            return;
        }
        auto wait = nap;
        if (has_deadline)
            wait = std::min(wait,
                            std::chrono::duration_cast<std::chrono::microseconds>(deadline - now) +
                                std::chrono::microseconds{1});
        const waited w = wait_once(s, wait, exit_fd.fd, buf);
        if (w == waited::failed) return;
        if (w == waited::nothing) nap = std::min(nap * 2, longest_nap);
    }
}

// drain, once the child has ended or its time is up: the whole group goes (no grandchild
// outlives the run) and what the pipes still hold is read for drain_grace at most.
void drain_after_end(run_state& s, char* buf) {
    kill_group(s.pid);
    s.in_parent.reset();
    const auto drain_until = steady::now() + drain_grace;
    while (s.r.output_limit.empty()) {
        const auto now = steady::now();
        if (now >= drain_until) break;
        pollfd p[3];
        drain* which[3] = {};
        const int np = watch_drains(s, p, which, 0);
        if (np == 0) break;
        const int ms = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(drain_until - now).count() + 1);
        const int ready = poll(p, static_cast<nfds_t>(np), ms);
        if (ready < 0 && errno != EINTR) break;
        for (int i = 0; i < np && ready > 0; ++i)
            if (p[i].revents != 0) read_some(*which[i], buf, buf_size);
        over_limit(s);
    }
    for (drain* d : s.drains) d->fd.reset();
}

// drain: the input fed and both outputs read, with their caps, the deadline and the output
// limit, until the child has ended and its group is killed.
void drain_outputs(run_state& s) {
    if (s.input.empty()) s.in_parent.reset();
    if (s.in_parent.fd >= 0) set_nonblocking(s.in_parent.fd);
    for (drain* d : s.drains)
        if (d->fd.fd >= 0) set_nonblocking(d->fd.fd);
    const std::unique_ptr<char[]> buf(new char[buf_size]);
    drain_running(s, buf.get());
    drain_after_end(s, buf.get());
}

// reap: the child unlisted and waited for; its status or signal, CPU time, wall time and peak
// memory into the outcome.
void reap(run_state& s) {
    int st = 0;
    struct rusage ru {};
    unlist_running(s.slot);  // before its number is free for another process
    while (wait4(s.pid, &st, 0, &ru) < 0 && errno == EINTR) {
    }
    s.pid = -1;
    s.r.wall_seconds = std::chrono::duration<double>(steady::now() - s.start).count();
    s.r.cpu_seconds = seconds(ru.ru_utime) + seconds(ru.ru_stime);
    s.r.peak_memory_bytes = static_cast<uint64_t>(ru.ru_maxrss) * 1024;
    if (WIFEXITED(st)) {
        s.r.exit_status = WEXITSTATUS(st);
    } else if (WIFSIGNALED(st)) {
        s.r.signal = WTERMSIG(st);
    }
}

}  // namespace

run_outcome run_program(const std::vector<std::string>& argv,
                        std::string_view input,
                        const run_options& limits) {
    run_outcome r;
    if (argv.empty()) {
        r.start_error = "cannot run a program: no program given";
        return r;
    }
    ignore_sigpipe_once();
    run_state s(r, limits, argv[0], input);
    if (!plan_descriptors(s) || !start(s, argv)) return r;
    drain_outputs(s);
    reap(s);
    return r;
}

namespace {

// A memory file holding `bytes`, sealed so that nothing changes it any more; -1 when the machine
// has none, or it could not be written whole.
int sealed_memory_file(std::string_view bytes) {
#if defined(SYS_memfd_create) && defined(F_ADD_SEALS) && defined(MFD_ALLOW_SEALING)
    fd_holder f(static_cast<int>(
        syscall(SYS_memfd_create, "input", unsigned{MFD_CLOEXEC | MFD_ALLOW_SEALING})));
    if (f.fd < 0) return -1;
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t w = write(f.fd, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return -1;
        done += static_cast<std::size_t>(w);
    }
    if (fcntl(f.fd, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0)
        return -1;
    const int fd = f.fd;
    f.fd = -1;
    return fd;
#else
    (void)bytes;
    return -1;
#endif
}

// A description of its own on memory file `fd`, read from the start; -1 without /proc.
int open_anew(int fd) {
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    return open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

}  // namespace

shared_input::shared_input(std::string_view bytes, channel wanted) : bytes_(bytes) {
    if (wanted == channel::memory_file) fd_ = sealed_memory_file(bytes);
}

shared_input::~shared_input() {
    if (fd_ >= 0) close(fd_);
}

run_outcome shared_input::run(const std::vector<std::string>& argv,
                              const run_options& limits) const {
    const fd_holder own(fd_ >= 0 ? open_anew(fd_) : -1);
    if (own.fd < 0) {
        run_options piped = limits;
        piped.in = stdin_source::bytes;
        return run_program(argv, bytes_, piped);
    }
    run_options o = limits;
    o.in = stdin_source::descriptor;
    o.in_fd = own.fd;
    return run_program(argv, {}, o);
}

std::string signal_name(int sig) {
    static const struct {
        int number;
        const char* name;
    } names[] = {
        {SIGHUP, "SIGHUP"},       {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"},
        {SIGILL, "SIGILL"},       {SIGTRAP, "SIGTRAP"}, {SIGABRT, "SIGABRT"},
        {SIGBUS, "SIGBUS"},       {SIGFPE, "SIGFPE"},   {SIGKILL, "SIGKILL"},
        {SIGUSR1, "SIGUSR1"},     {SIGSEGV, "SIGSEGV"}, {SIGUSR2, "SIGUSR2"},
        {SIGPIPE, "SIGPIPE"},     {SIGALRM, "SIGALRM"}, {SIGTERM, "SIGTERM"},
        {SIGCHLD, "SIGCHLD"},     {SIGCONT, "SIGCONT"}, {SIGSTOP, "SIGSTOP"},
        {SIGTSTP, "SIGTSTP"},     {SIGTTIN, "SIGTTIN"}, {SIGTTOU, "SIGTTOU"},
        {SIGURG, "SIGURG"},       {SIGXCPU, "SIGXCPU"}, {SIGXFSZ, "SIGXFSZ"},
        {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"}, {SIGWINCH, "SIGWINCH"},
        {SIGSYS, "SIGSYS"},
    };
    for (const auto& n : names)
        if (n.number == sig) return n.name;
    return "signal " + std::to_string(sig);
}

std::string how_it_ended(const run_outcome& r, const run_options& limits) {
    if (!r.started) return r.start_error;
    if (r.timed_out) {
        char s[32];
        std::snprintf(s, sizeof s, "%g", limits.wall_seconds);
        return std::string("timed out after ") + s + " s";
    }
    if (r.signal != 0) return signal_name(r.signal);
    return "exit " + std::to_string(r.exit_status);
}

void signal_running_children(int sig) {
    for (auto& slot : running) {
        const pid_t pid = slot.load();
        if (pid > 0) signal_group(pid, sig);
    }
}

void kill_running_children() {
    signal_running_children(SIGKILL);
}

bool children_running() {
    for (auto& slot : running)
        if (slot.load() > 0) return true;
    return false;
}

void guard_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open takes the lowest free number, which is fd itself.
        const int got = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (got >= 0 && got != fd) {
            dup2(got, fd);
            close(got);
        }
    }
}
