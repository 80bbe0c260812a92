// The kit's sandbox: every run of a solution, and every compile of a solution's source, inside
// the run guard (kit/sandbox/run_guard.cpp), started by the kit's one process runner, with a
// control group per run. Opened once per command, it finds the guard, tries the namespaces and
// the filter (one probe run) and the cgroups, and says which parts it has; then run() gives
// each run
//   - new PID, mount, IPC and UTS namespaces: nothing the solution started outlives its first
//     process, nor the command (the guard dies with it); a network namespace without a network,
//     made once per command and shared by its runs where the kit runs as root (the filter
//     refuses sockets), else one per run;
//   - a root of its own that holds only what a program needs to start (guard_root.hpp): the
//     system's folders read-only with the kit's own programs masked, a few files of /etc, a
//     minimal /dev, its own /proc, /tmp and the working folder /box (HOME) in its tmpfs, and
//     the program copied to /program; no problem folder, no host /tmp, /home, /run, /sys, /var;
//   - a session of its own (no controlling terminal), a fresh session keyring, and the
//     system-call filter (guard_filter.hpp: no namespaces, mounts, keys, ptrace, bpf, perf,
//     terminal injection, sockets, locks);
//   - uid 65534 where the kit runs as root (else the caller's uid in a user namespace);
//   - only descriptors 0, 1 and 2, the environment PATH (the caller's), LANG=C, HOME;
//   - RLIMIT_CPU, RLIMIT_STACK, RLIMIT_FSIZE; memory, CPU time and the process count counted
//     over the whole run by a cgroup, with its peak, its OOM kills and whether it met the limit;
//   - standard output and standard error each cut at output_bytes, which ends the run at once;
//   - files put into its working folder before and one collected out of it after (a compile, a
//     statement's TeX run), and host folders it asks for bound read-only (TeX's own).
// What cannot be had (or is turned off by sandbox_mode) falls back, and missing() says what each
// fallback leaves open:
//   no namespaces: processes that leave the solution's group are killed only by the cgroup; the
//     run, its compile and a statement's TeX run see the host's files where the run's uid may read
//     them (the test folder cannot be written: the run's uid has no right to), the kit's programs,
//     and when not root can signal its guard;
//   no filter: new user and mount namespaces, the uid's keyring (kept between runs), locks seen
//     by other runs, sockets;
//   no cgroup: memory by RLIMIT_AS per process (reservations count, children each get the
//     limit), CPU over the reaped processes only, the process count by RLIMIT_NPROC (per uid:
//     shared by the runs at a time).
// Use (judge, the build's compiles, and stress --solution):
//     sandbox box;
//     if (!box.open({sandbox_mode::full, ""}, error)) ... exit 2
//     sandboxed_outcome o = box.run({solution}, input, limits);
// Cost: about 3 ms a run beyond the program's own (bench/run measures it). Verified by
// kit/sandbox/tests/sandbox_test.cpp and judge's table of hostile solutions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "process_runner.hpp"
#include "run_cgroup.hpp"

// What a sandbox may use: everything it can have, or with a part forced off (for the tests of
// the fallbacks and where a part misbehaves).
enum class sandbox_mode { full, no_cgroup, no_namespaces, none };
// "full", "no-cgroup", "no-namespaces", "none"; parse: false for another word.
const char* sandbox_mode_text(sandbox_mode m);
bool parse_sandbox_mode(const std::string& text, sandbox_mode& m);

struct sandbox_request {
    sandbox_mode mode = sandbox_mode::full;
    std::string guard_path;  // "": run_guard beside the executable, else ../libexec/...
};

// Files a run takes and gives: each of `puts` (a host file, copied as `name` into the working
// folder before the run) and, after a run that exited with status 0, the working folder's
// `collect_name` copied out to `collect_path` (a new file; a regular file of at most the file
// size limit, else left empty). `read_only`: host folders (absolute paths) the run's root also
// holds, bound read-only at their own path where the host has them, for a program that reads
// its data from outside the system's folders (TeX's /etc/texmf and /var/lib/texmf); without
// namespaces the run sees the host's anyway.
struct sandbox_files {
    struct put {
        std::string path, name;
    };
    std::vector<put> puts;
    std::string collect_name, collect_path;
    std::vector<std::string> read_only;
};

// The least memory limit a run may have: what an empty C program needs to start under
// RLIMIT_AS, with room (judge's options and problem.yaml are held to it).
constexpr uint64_t sandbox_min_memory_mib = 4;

struct sandbox_limits {
    double cpu_seconds = 1;   // RLIMIT_CPU (rounded up, plus a second); the verdict's
    double wall_seconds = 3;  // the guard kills the run at this wall time
    uint64_t memory_bytes = 256ull << 20;
    uint64_t stack_bytes = 64ull << 20;
    uint64_t file_size_bytes = 64ull << 20;  // RLIMIT_FSIZE
    int processes = 128;                     // pids.max, or RLIMIT_NPROC without a cgroup
    std::size_t output_bytes = 64u << 10;    // each of standard output and standard error
    uint64_t tmpfs_bytes = 64ull << 20;      // the run's tmpfs (/tmp, the working folder)
};

struct sandboxed_outcome {
    // The solution's end (exit_status, signal, timed_out at wall_seconds, output_limit), what
    // it printed, and cpu_seconds / peak_memory_bytes over the whole run (cgroup) or over the
    // processes the guard reaped (no cgroup).
    run_outcome run;
    bool cpu_by_cgroup = false;
    bool memory_by_cgroup = false;
    uint64_t oom_kills = 0;
    bool memory_limit_reached = false;  // the cgroup met the limit during the run
    std::string setup_error;            // the guard could not make the sandbox (a kit fault)
};

class sandbox {
public:
    sandbox() = default;
    ~sandbox();  // removes the scratch folder (the cgroups go with their own object)
    sandbox(const sandbox&) = delete;
    sandbox& operator=(const sandbox&) = delete;

    // Finds the guard and tries each part; false with `error` only when the guard is missing or
    // its probe fails for another reason than a missing part.
    bool open(const sandbox_request& request, std::string& error);

    // One run of argv (argv[0] a path) on `input`. Safe from several threads at once. A
    // non-empty setup_error is the kit's fault (the guard could not make the sandbox), not the
    // solution's. A command's stop handler calls kill_running_children() (process_runner.hpp),
    // which ends every running guard and with it everything its run started.
    sandboxed_outcome run(const std::vector<std::string>& argv,
                          std::string_view input,
                          const sandbox_limits& limits,
                          const sandbox_files& files = {});

    bool has_namespaces() const { return namespaces_; }
    bool has_cgroup() const { return cgroups_.is_open(); }
    bool has_filter() const { return filter_; }
    // "namespaces (pid, mount, network, ipc, uts), own root, filter, uid 65534, cgroup v1
    // (memory, cpuacct, pids)".
    std::string description() const;
    // Each part missing, why, and what it means for the verdicts; empty when none is.
    const std::vector<std::string>& missing() const { return missing_; }

private:
    // Probes the namespaces and opens the cgroups (each when wanted), noting what is missing.
    void try_parts(bool want_ns, bool want_cgroup);
    // Starts the holder of the network namespace the runs share (as root, with namespaces).
    void hold_network();
    std::vector<std::string> guard_args(const sandbox_limits& limits,
                                        const run_cgroups::group* g) const;

    std::string guard_;
    std::vector<std::string> masks_;  // the kit's programs in the system's folders
    std::string scratch_;             // an empty folder; each run mounts its own tmpfs on it
    bool namespaces_ = false;
    bool filter_ = false;
    int net_holder_ = -1;        // the pid of `run_guard --hold-net`, or -1
    int net_holder_input_ = -1;  // its standard input: closed, it ends
    unsigned long long net_ino_ = 0;
    long uid_ = -1;
    int own_processes_ = 0;  // the caller's processes at open, when runs keep its uid
    run_cgroups cgroups_;
    std::vector<std::string> missing_;
};

// Where the guard is for the executable running now: beside it, else
// ../libexec/tree-coverage-tools/run_guard; "" when neither is an executable file.
std::string find_run_guard();
