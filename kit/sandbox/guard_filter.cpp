// The run's system-call filter of guard_filter.hpp: one table of refused calls, each with why.
// Verified by judge's table of hostile solutions.
#include "guard_filter.hpp"

#ifdef KIT_HAVE_SECCOMP

#include <fcntl.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/ioctl.h>

#include <cerrno>

namespace {

// A call refused outright.
struct refused_call {
    const char* name;
    int error;
    const char* why;
};

const refused_call refused_calls[] = {
    // Namespaces: a user namespace gives full capabilities inside, and with them mounts.
    {"unshare", EPERM, "new namespaces"},
    {"setns", EPERM, "entering other namespaces"},
    // clone3 passes its flags in memory, where a filter cannot read them: ENOSYS makes the C
    // library fall back to clone, whose flags are checked below.
    {"clone3", ENOSYS, "flags out of the filter's sight"},
    // The file system tree.
    {"mount", EPERM, "mounts"},
    {"umount2", EPERM, "mounts"},
    {"pivot_root", EPERM, "mounts"},
    {"chroot", EPERM, "mounts"},
    {"move_mount", EPERM, "mounts"},
    {"open_tree", EPERM, "mounts"},
    {"fsopen", EPERM, "mounts"},
    {"fsconfig", EPERM, "mounts"},
    {"fsmount", EPERM, "mounts"},
    {"fspick", EPERM, "mounts"},
    {"mount_setattr", EPERM, "mounts"},
    {"name_to_handle_at", EPERM, "files by handle, past the root"},
    {"open_by_handle_at", EPERM, "files by handle, past the root"},
    // Keys: the kernel's keyrings outlive a run and are shared by every process of a uid.
    {"add_key", EPERM, "keyrings"},
    {"request_key", EPERM, "keyrings"},
    {"keyctl", EPERM, "keyrings"},
    // Other processes and the kernel's inside.
    {"ptrace", EPERM, "tracing other processes"},
    {"process_vm_readv", EPERM, "other processes' memory"},
    {"process_vm_writev", EPERM, "other processes' memory"},
    {"kcmp", EPERM, "other processes' descriptors"},
    {"pidfd_getfd", EPERM, "other processes' descriptors"},
    {"bpf", EPERM, "kernel programs"},
    {"perf_event_open", EPERM, "performance counters (a side channel)"},
    {"userfaultfd", EPERM, "stalling the kernel on page faults"},
    {"io_uring_setup", EPERM, "calls made past the filter"},
    {"io_uring_enter", EPERM, "calls made past the filter"},
    {"io_uring_register", EPERM, "calls made past the filter"},
    {"fanotify_init", EPERM, "watching files"},
    {"lookup_dcookie", EPERM, "kernel paths"},
    // Locks on the shared read-only files: a channel between runs.
    {"flock", EPERM, "locks seen by other runs"},
    // The machine.
    {"kexec_load", EPERM, "the machine"},
    {"kexec_file_load", EPERM, "the machine"},
    {"init_module", EPERM, "the machine"},
    {"finit_module", EPERM, "the machine"},
    {"delete_module", EPERM, "the machine"},
    {"reboot", EPERM, "the machine"},
    {"swapon", EPERM, "the machine"},
    {"swapoff", EPERM, "the machine"},
    {"acct", EPERM, "the machine"},
    {"quotactl", EPERM, "the machine"},
    {"syslog", EPERM, "the kernel's log"},
    {"sethostname", EPERM, "the machine"},
    {"setdomainname", EPERM, "the machine"},
    {"settimeofday", EPERM, "the clock"},
    {"clock_settime", EPERM, "the clock"},
    {"clock_adjtime", EPERM, "the clock"},
    {"adjtimex", EPERM, "the clock"},
    {"iopl", EPERM, "ports"},
    {"ioperm", EPERM, "ports"},
    {"vhangup", EPERM, "terminals"},
    // Sockets: a solution reads standard input and writes standard output; socketpair stays.
    {"socket", EACCES, "reaching other processes"},
};

// Flags of clone that make a namespace.
constexpr unsigned long long namespace_flags[] = {CLONE_NEWNS,    CLONE_NEWUSER, CLONE_NEWPID,
                                                  CLONE_NEWNET,   CLONE_NEWIPC,  CLONE_NEWUTS,
                                                  CLONE_NEWCGROUP};

// ioctl requests that type into or rule a terminal.
constexpr unsigned long long terminal_requests[] = {TIOCSTI, TIOCLINUX, TIOCSETD, TIOCCONS};

// fcntl commands that lock (read locks work on read-only files too).
constexpr unsigned long long lock_commands[] = {F_SETLK, F_SETLKW, F_OFD_SETLK, F_OFD_SETLKW};

scmp_filter_ctx filter = nullptr;

bool add_rules(scmp_filter_ctx f) {
    for (const refused_call& c : refused_calls) {
        const int nr = seccomp_syscall_resolve_name(c.name);
        if (nr == __NR_SCMP_ERROR) continue;  // not a call of this architecture
        if (seccomp_rule_add(f, SCMP_ACT_ERRNO(static_cast<unsigned>(c.error)), nr, 0) != 0)
            return false;
    }
    for (unsigned long long flag : namespace_flags)
        if (seccomp_rule_add(f, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(clone), 1,
                             SCMP_A0(SCMP_CMP_MASKED_EQ, flag, flag)) != 0)
            return false;
    for (unsigned long long request : terminal_requests)
        if (seccomp_rule_add(f, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(ioctl), 1,
                             SCMP_A1(SCMP_CMP_MASKED_EQ, 0xffffffffULL, request)) != 0)
            return false;
    for (unsigned long long command : lock_commands)
        if (seccomp_rule_add(f, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(fcntl), 1,
                             SCMP_A1(SCMP_CMP_EQ, command)) != 0)
            return false;
    return true;
}

}  // namespace

bool filter_available() {
    return true;
}

bool prepare_filter() {
    filter = seccomp_init(SCMP_ACT_ALLOW);
    if (!filter) return false;
    // Calls of another architecture (32-bit ones on a 64-bit machine) would pass by the table.
    if (seccomp_attr_set(filter, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_KILL_PROCESS) != 0 ||
        seccomp_attr_set(filter, SCMP_FLTATR_CTL_NNP, 0) != 0 ||
        // No speculative store bypass mitigation forced on the run (as container runtimes
        // load their filters): it guards a process's memory against code it runs itself,
        // costs half a millisecond a load and slows the solution.
        seccomp_attr_set(filter, SCMP_FLTATR_CTL_SSB, 1) != 0 ||
        // A binary tree of the call numbers, not a chain: fewer instructions a call, and the
        // kernel's per-call cache of the filter is made faster at load.
        seccomp_attr_set(filter, SCMP_FLTATR_CTL_OPTIMIZE, 2) != 0 || !add_rules(filter)) {
        seccomp_release(filter);
        filter = nullptr;
        return false;
    }
    return true;
}

bool load_filter() {
    return filter && seccomp_load(filter) == 0;
}

#else

bool filter_available() {
    return false;
}
bool prepare_filter() {
    return false;
}
bool load_filter() {
    return false;
}

#endif
