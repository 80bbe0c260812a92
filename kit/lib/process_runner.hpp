// The kit's one process runner: starts a program (never through a shell) in a process group of
// its own, gives it input bytes on standard input through a pipe (or, to several runs, through
// one sealed memory file: shared_input), captures standard output and standard error up to a
// fixed amount each (the rest is read and dropped, so memory does not grow with what a child
// prints), enforces a wall-clock deadline from the parent (the whole group is killed at it), and
// reports how the run ended with its CPU time and peak memory from wait4. Optional limits for
// solutions: CPU time, memory, stack and file size by setrlimit, or the child placed in a cgroup
// v2 directory before it runs. Standard input, output and error may instead be descriptors the
// caller opened (a file whose size limit applies, say). An output limit ends the run at once
// when either stream goes beyond it; a report pipe gives the child a descriptor 3 whose bytes
// come back (the run guard of kit/sandbox reports through it). Every running child is listed,
// so that the kit's stop can kill them all. Safe to call from several threads at once.
// Peak memory: the kernel's figure for a child is at least what its address space held before
// exec, which for a child started by posix_spawn (sharing the caller's memory until exec) is the
// caller's own peak, and for one started by fork (any limit) the caller's resident size at the
// fork. A small figure needs a small caller.
// Cost: one process start plus the program's own run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where the child's standard input comes from and its standard output goes; the tools' own tests
// also run them on a closed input, and with output to /dev/full, closed, or a pipe whose reader
// has gone. `descriptor`: the caller's in_fd or out_fd, of which the child gets a copy (sharing
// its offset; the caller keeps and closes it); the runner then captures nothing of that stream.
enum class stdin_source { bytes, closed, descriptor };
enum class stdout_target { captured, dev_full, closed, broken_pipe, descriptor };

struct run_options {
    stdin_source in = stdin_source::bytes;
    stdout_target out = stdout_target::captured;
    double wall_seconds = 120;  // deadline, enforced by the parent; <= 0: none
    double cpu_seconds = 0;     // RLIMIT_CPU (rounded up, plus a second); 0: none
    uint64_t memory_bytes = 0;  // RLIMIT_AS; 0: none (ignored when cgroup_dir is set)
    uint64_t stack_bytes = 0;   // RLIMIT_STACK; 0: as inherited
    std::size_t capture_bytes = std::size_t{64} << 10;  // kept of each of stdout and stderr
    std::string cgroup_dir;  // "": none; else the child joins this cgroup before exec
    std::optional<uint64_t> file_size_bytes;  // RLIMIT_FSIZE; none when empty (0 is a limit)
    // The child starts with an empty environment and without address-space randomisation, so
    // that the stack its start-up takes is the same on every run (for tests of small stacks:
    // the kernel otherwise shifts the stack's top by up to 8 KiB at random).
    bool fixed_layout = false;
    // The child is killed when the calling thread's process ends, even by SIGKILL
    // (PR_SET_PDEATHSIG; started by fork): for the children of a command that must leave
    // nothing running behind it.
    bool die_with_parent = false;
    // die_with_parent, and so does every process the child starts, also one that leaves its
    // process group: the child runs as the second process of a PID namespace of its own
    // (through a user namespace that maps only the caller's ids when it is not root), whose
    // first process ends with the child or its parent, and the kernel then kills every process
    // left in it. Where the machine gives no PID namespace the run goes on without one and
    // run_outcome::uncontained says why. For the setter's programs: the kit's own commands name
    // processes in /proc by number, which inside a namespace would not match.
    bool own_pid_namespace = false;
    int in_fd = -1;   // with stdin_source::descriptor
    int out_fd = -1;  // with stdout_target::descriptor
    int err_fd = -1;  // >= 0: standard error goes there, not to a pipe, and err stays empty
    // > 0: a standard output or error beyond this many bytes ends the run at once (the whole
    // group is killed) and output_limit names the stream. 0: the rest is read and dropped.
    uint64_t output_limit_bytes = 0;
    // The child gets a pipe as descriptor 3 whose bytes (the first 4 KiB) come back in
    // run_outcome::report: the run guard's account of the run it watched.
    bool report_pipe = false;
};

struct run_outcome {
    bool started = false;     // false: it never ran; start_error says why
    std::string start_error;  // "cannot run PATH: No such file or directory"
    int exit_status = -1;     // its exit status, -1 when a signal ended it
    int signal = 0;           // the signal that ended it, 0 when it exited
    bool timed_out = false;   // killed by the parent at the wall deadline
    std::string out;          // the first capture_bytes of standard output (when captured)
    std::string err;          // the first capture_bytes of standard error (when captured)
    uint64_t out_bytes = 0;   // all it wrote to standard output
    uint64_t err_bytes = 0;   // all it wrote to standard error
    bool out_cut() const { return out_bytes > out.size(); }
    bool err_cut() const { return err_bytes > err.size(); }
    double cpu_seconds = 0;  // user + system time of the child (wait4)
    double wall_seconds = 0;
    uint64_t peak_memory_bytes = 0;  // ru_maxrss of the child
    std::string output_limit;        // "standard output" or "standard error": cut off there
    std::string report;              // with report_pipe: what the child wrote on descriptor 3
    // With own_pid_namespace: "" when the run had its namespace, else why not ("cannot make a
    // PID namespace: Operation not permitted").
    std::string uncontained;
    // It ran and exited by itself, with any status: no signal, no deadline, no output limit.
    bool exited() const {
        return started && !timed_out && signal == 0 && exit_status >= 0 && output_limit.empty();
    }
    // It exited by itself with status 0.
    bool exited_ok() const { return exited() && exit_status == 0; }
};

// Runs argv[0] (a path, no search of PATH) with arguments argv[1..] on `input`. A child that
// does not read all its input is not an error (the rest is dropped).
run_outcome run_program(const std::vector<std::string>& argv,
                        std::string_view input,
                        const run_options& limits = {});

// Bytes that several runs read as their standard input, written once: a memory file
// (memfd_create) sealed against writes, shrinking and growth before any run, of which each run
// gets a descriptor of its own opened anew through /proc/self/fd, so that every run reads the
// same bytes from the start and no run's reading moves another's offset or changes what the next
// one reads. The bytes are copied once, not once a run into a pipe, and a child that stops
// reading early costs nothing. Where the machine has no sealed memory file or no /proc to open
// it by (or its memory runs short), each run gets the bytes through a pipe, as run_program does.
// `bytes` must outlive the object; a run's limits.in is taken as stdin_source::bytes. Cost: one
// copy of the bytes, then one open and close a run.
class shared_input {
public:
    enum class channel { memory_file, pipe };
    // `wanted`: pipe sets up nothing (what the machines without memory files get).
    explicit shared_input(std::string_view bytes, channel wanted = channel::memory_file);
    ~shared_input();
    shared_input(const shared_input&) = delete;
    shared_input& operator=(const shared_input&) = delete;

    channel used() const { return fd_ >= 0 ? channel::memory_file : channel::pipe; }
    // run_program on the bytes.
    run_outcome run(const std::vector<std::string>& argv, const run_options& limits) const;

private:
    std::string_view bytes_;
    int fd_ = -1;  // the sealed memory file, or -1
};

// How a run ended, for notes and messages: "exit 3", "SIGSEGV", "timed out after 2 s",
// "cannot run PATH: ...".
std::string how_it_ended(const run_outcome& r, const run_options& limits = {});

// "SIGSEGV" for 11, "signal 77" for a number without a name.
std::string signal_name(int sig);

// Sends SIGKILL (signal_running_children: `sig`) to the process group of every child
// run_program is running now, from any thread or from a signal handler (async-signal-safe): the
// kit's stop (stop_signal.hpp) calls it so that nothing a command started outlives it. This list
// is the kit's one record of the children it runs; a child listed after a stop has begun is
// killed as soon as it is listed.
void kill_running_children();
void signal_running_children(int sig);
// Whether run_program is running a child now, in any thread.
bool children_running();

// Opens /dev/null on any of descriptors 0, 1 and 2 that is closed, so that no pipe or file the
// kit opens later takes one of their numbers. Every kit command calls it first.
void guard_standard_descriptors();
