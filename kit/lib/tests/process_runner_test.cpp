// The process runner against children that misbehave: ones that ignore SIGALRM and SIGTERM, leave a
// grandchild holding the pipes or close their outputs end at the deadline with the whole group
// dead; 1 GiB of standard error keeps 64 KiB and little memory; unread input and input larger than
// a pipe; one input shared by runs that skip it or try to change it, on a sealed memory file and on
// pipes; signals the kit ignores back at their default in the child, on both start paths; start
// errors; every standard input and output mode on both start paths, the caller's descriptors among
// them; closed standard descriptors in the kit; limits, the file-size limit on files and not on
// pipes; many threads at once; a child in a PID namespace of its own (its end passed on, every
// process it started gone with the run), and the same run on a machine that gives no namespace; the
// kit out of memory in the middle of a run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <new>
#include <thread>
#include <vector>

#include "kit_test_util.hpp"

using namespace kit_test;

// From now on allocations of `bytes` or more fail on the calling thread; 0: none does
// (failing_allocation.cpp).
void fail_allocations_from(std::size_t bytes);

namespace {

std::string child() {
    return bin("kit_runner_child");
}

// True when process `pid` is gone or only a zombie, waiting up to two seconds for it.
bool dead(int pid) {
    for (int i = 0; i < 200; ++i) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) return true;
        const std::size_t paren = line.rfind(')');
        if (paren != std::string::npos && line.size() > paren + 2 && line[paren + 2] == 'Z')
            return true;
        usleep(10000);
    }
    return false;
}

run_options fork_path() {
    run_options o;
    o.stack_bytes = std::size_t{8} << 20;  // a limit: started by fork and exec
    return o;
}

// The child as the second process of a PID namespace, a process outside it waiting for it.
run_options contained() {
    run_options o;
    o.own_pid_namespace = true;
    return o;
}

}  // namespace

TEST(ProcessRunner, DeadlineEndsTheWholeGroup) {
    const std::vector<std::vector<std::string>> children = {
        {child(), "sleep-ignoring", "30"},
        {child(), "fork-sleep", "30"},
        {"/bin/sh", "-c", "exec >&- 2>&-; sleep 30"},
    };
    for (const run_options& base : {run_options{}, fork_path()}) {
        for (const auto& argv : children) {
            SCOPED_TRACE(argv[1] + (base.stack_bytes ? " (fork)" : " (spawn)"));
            run_options o = base;
            o.wall_seconds = 1;
            const run_outcome r = run_program(argv, "", o);
            ASSERT_TRUE(r.started) << r.start_error;
            EXPECT_TRUE(r.timed_out);
            EXPECT_EQ(r.signal, SIGKILL);
            EXPECT_EQ(how_it_ended(r, o), "timed out after 1 s");
            EXPECT_GE(r.wall_seconds, 0.99);
            EXPECT_LT(r.wall_seconds, 2.0);
            if (argv[1] == "fork-sleep") {
                EXPECT_TRUE(dead(std::stoi(r.out))) << r.out;
            }
        }
    }
}

TEST(ProcessRunner, GrandchildOfANormalExitIsKilled) {
    // The child exits at once; its grandchild would hold the pipes for 30 s.
    const run_outcome r =
        run_program({"/bin/sh", "-c", "sleep 30 & echo $!; exit 4"}, "", run_options{});
    EXPECT_EQ(how_it_ended(r), "exit 4");
    EXPECT_LT(r.wall_seconds, 2.0);
    EXPECT_TRUE(dead(std::stoi(r.out))) << r.out;
}

TEST(ProcessRunner, HowItEnded) {
    EXPECT_EQ(how_it_ended(run_program({child(), "exit", "3"}, "")), "exit 3");
    EXPECT_EQ(how_it_ended(run_program({child(), "kill", "11"}, "")), "SIGSEGV");
    EXPECT_EQ(how_it_ended(run_program({child(), "kill", "15"}, "", fork_path())), "SIGTERM");
    // In a PID namespace: the program's own end, passed on by the process that waited for it.
    EXPECT_EQ(how_it_ended(run_program({child(), "exit", "3"}, "", contained())), "exit 3");
    EXPECT_EQ(how_it_ended(run_program({child(), "kill", "11"}, "", contained())), "SIGSEGV");
    run_options half;
    half.wall_seconds = 0.5;
    const run_outcome r = run_program({child(), "sleep-ignoring", "10"}, "", half);
    EXPECT_EQ(how_it_ended(r, half), "timed out after 0.5 s");
    EXPECT_EQ(signal_name(SIGXFSZ), "SIGXFSZ");
    EXPECT_EQ(signal_name(77), "signal 77");
}

TEST(ProcessRunner, GiantOutputKeepsTheCaptureAndLittleMemory) {
    struct rusage before {
    }, after{};
    getrusage(RUSAGE_SELF, &before);
    const uint64_t gib = uint64_t{1} << 30;
    const run_outcome r = run_program({child(), "spew-err", std::to_string(gib)}, "");
    getrusage(RUSAGE_SELF, &after);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err.size(), std::size_t{64} << 10);
    EXPECT_EQ(r.err_bytes, gib);
    EXPECT_TRUE(r.err_cut());
    EXPECT_EQ(r.err, std::string(std::size_t{64} << 10, 'e'));
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 16 << 10) << "KiB grown";
}

TEST(ProcessRunner, InputLargerThanAPipe) {
    std::string input(std::size_t{10} << 20, 'i');
    for (std::size_t k = 0; k < input.size(); k += 4097) input[k] = static_cast<char>('a' + k % 26);
    for (const run_options& o : {run_options{}, fork_path(), contained()}) {
        // Fed and drained at once: the echo child's output pipe fills long before its input ends.
        const run_outcome echo = run_program({child(), "echo"}, input, o);
        EXPECT_EQ(echo.exit_status, 0);
        EXPECT_EQ(echo.out_bytes, input.size());
        EXPECT_EQ(echo.out, input.substr(0, echo.out.size()));
        // A child that reads nothing is no error, and the kit survives the broken pipe.
        const run_outcome none = run_program({child(), "read-nothing"}, input, o);
        EXPECT_EQ(how_it_ended(none), "exit 0");
        EXPECT_LT(none.wall_seconds, 2.0);
    }
}

TEST(ProcessRunner, SharedInputGivesEveryRunTheSameBytes) {
    std::string input((std::size_t{3} << 20) + 5, 'i');  // larger than a pipe holds
    for (std::size_t k = 0; k < input.size(); k += 4099) input[k] = static_cast<char>('a' + k % 26);
    for (const shared_input::channel wanted :
         {shared_input::channel::memory_file, shared_input::channel::pipe}) {
        const shared_input shared(input, wanted);
        EXPECT_EQ(shared.used(), wanted);  // Linux has sealed memory files
        for (const run_options& o : {run_options{}, fork_path()}) {
            SCOPED_TRACE(std::string(wanted == shared_input::channel::pipe ? "pipe " : "memory ") +
                         (o.stack_bytes ? "fork" : "spawn"));
            // Each run reads from the start, whatever the runs before it read or tried to change.
            for (const char* mode : {"read-nothing", "echo", "overwrite-input", "echo", "echo"}) {
                const run_outcome r = shared.run({child(), mode}, o);
                EXPECT_EQ(how_it_ended(r), "exit 0") << mode;
                if (std::string(mode) != "echo") continue;
                EXPECT_EQ(r.out_bytes, input.size());
                EXPECT_EQ(r.out, input.substr(0, r.out.size()));
            }
        }
    }
}

TEST(ProcessRunner, EveryIgnoredSignalIsBackAtItsDefaultInTheChild) {
    // What a caller may ignore (nohup's SIGHUP, a shell's SIGTTOU, SIGWINCH) besides the kit's
    // own SIGPIPE: ignored signals stay ignored across exec unless the child resets them.
    const int ignored[] = {SIGPIPE, SIGHUP, SIGTTOU, SIGWINCH, SIGURG, SIGRTMIN + 2};
    std::vector<struct sigaction> before(std::size(ignored));
    for (std::size_t i = 0; i < std::size(ignored); ++i) {
        struct sigaction ign {};
        ign.sa_handler = SIG_IGN;
        sigemptyset(&ign.sa_mask);
        ASSERT_EQ(sigaction(ignored[i], &ign, &before[i]), 0);
    }
    for (const run_options& o : {run_options{}, fork_path()}) {
        const run_outcome r = run_program({child(), "ignored-signals"}, "", o);
        EXPECT_EQ(how_it_ended(r), "exit 0");
        EXPECT_EQ(r.out, "") << (o.stack_bytes ? "fork" : "spawn");
    }
    for (std::size_t i = 0; i < std::size(ignored); ++i) sigaction(ignored[i], &before[i], nullptr);
}

TEST(ProcessRunner, StartErrors) {
    scratch_dir d;
    spit(d / "plain", "#!/bin/sh\necho hi\n");
    chmod((d / "plain").c_str(), 0644);
    const struct {
        std::string path, reason;
    } cases[] = {{d / "missing", "No such file or directory"}, {d / "plain", "Permission denied"}};
    for (const run_options& o : {run_options{}, fork_path(), contained()}) {
        for (const auto& c : cases) {
            const run_outcome r = run_program({c.path}, "some input", o);
            EXPECT_FALSE(r.started);
            EXPECT_EQ(r.start_error, "cannot run " + c.path + ": " + c.reason);
            EXPECT_EQ(how_it_ended(r, o), r.start_error);
        }
    }
    run_options cg;
    cg.cgroup_dir = d / "no-such-cgroup";
    const run_outcome r = run_program({child(), "exit", "0"}, "", cg);
    EXPECT_FALSE(r.started);
    EXPECT_NE(r.start_error.find("cannot join the cgroup"), std::string::npos) << r.start_error;
}

TEST(ProcessRunner, InputAndOutputModes) {
    const struct {
        stdin_source in;
        stdout_target out;
        std::vector<std::string> argv;
        std::string out_text, err_text;
        int signal;
    } cases[] = {
        {stdin_source::closed, stdout_target::captured, {"stdin-state"}, "closed\n", "", 0},
        {stdin_source::bytes, stdout_target::captured, {"stdin-state"}, "open\n", "", 0},
        {stdin_source::bytes, stdout_target::dev_full, {"write-out"}, "", "ENOSPC\n", 0},
        {stdin_source::bytes, stdout_target::closed, {"write-out"}, "", "EBADF\n", 0},
        // The kit ignores SIGPIPE; its child gets the default action back.
        {stdin_source::bytes, stdout_target::broken_pipe, {"write-out"}, "", "", SIGPIPE},
    };
    for (const run_options& base : {run_options{}, fork_path()}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.argv[0] + " " + std::to_string(static_cast<int>(c.out)));
            run_options o = base;
            o.in = c.in;
            o.out = c.out;
            std::vector<std::string> argv = {child()};
            argv.insert(argv.end(), c.argv.begin(), c.argv.end());
            const run_outcome r = run_program(argv, "", o);
            EXPECT_EQ(r.out, c.out_text);
            EXPECT_EQ(r.err, c.err_text);
            EXPECT_EQ(r.signal, c.signal);
        }
    }
}

TEST(ProcessRunner, CallersDescriptors) {
    scratch_dir d;
    spit(d / "in", "skip rest\n");
    for (const run_options& base : {run_options{}, fork_path()}) {
        SCOPED_TRACE(base.stack_bytes ? "fork" : "spawn");
        // Standard input read from where the caller's descriptor stands.
        const int in = open((d / "in").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(in, 0);
        lseek(in, 5, SEEK_SET);
        run_options o = base;
        o.in = stdin_source::descriptor;
        o.in_fd = in;
        EXPECT_EQ(run_program({child(), "echo"}, "", o).out, "rest\n");
        close(in);

        // Both outputs to the caller's files, nothing captured; one of them the caller's own
        // descriptor 0, which the child's standard input (a pipe) must not replace.
        const int out = open((d / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int err = open((d / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(out, 0);
        ASSERT_GE(err, 0);
        const int saved_stdin = dup(0);
        dup2(out, 0);
        o = base;
        o.out = stdout_target::descriptor;
        o.out_fd = 0;
        o.err_fd = err;
        const run_outcome r = run_program({child(), "echo"}, "abc", o);
        const run_outcome w = run_program({child(), "write-out"}, "", o);
        dup2(saved_stdin, 0);
        close(saved_stdin);
        close(out);
        close(err);
        EXPECT_EQ(how_it_ended(r), "exit 0");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.out_bytes, 0u);
        EXPECT_EQ(w.err, "");
        EXPECT_EQ(slurp(d / "out"), "abcx\n");
        EXPECT_EQ(slurp(d / "err"), "ok\n");
    }
    run_options bad;
    bad.out = stdout_target::descriptor;  // out_fd left at -1
    const run_outcome r = run_program({child(), "write-out"}, "", bad);
    EXPECT_FALSE(r.started);
    EXPECT_NE(r.start_error.find("bad standard output descriptor"), std::string::npos);
}

TEST(ProcessRunner, FileSizeLimitAppliesToFilesNotPipes) {
    scratch_dir d;
    const struct {
        uint64_t limit;
        bool to_file;
        std::string ended, err;
    } cases[] = {
        {0, true, "SIGXFSZ", ""},  // the child has SIGXFSZ at its default action
        {2, true, "exit 0", "ok\n"},
        {0, false, "exit 0", "ok\n"},
    };
    for (const auto& c : cases) {
        for (const run_options& base : {run_options{}, contained()}) {
            SCOPED_TRACE(std::to_string(c.limit) + (c.to_file ? " file" : " pipe") +
                         (base.own_pid_namespace ? " (namespace)" : ""));
            const int out =
                open((d / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            ASSERT_GE(out, 0);
            run_options o = base;
            o.file_size_bytes = c.limit;
            if (c.to_file) {
                o.out = stdout_target::descriptor;
                o.out_fd = out;
            }
            const run_outcome r = run_program({child(), "write-out"}, "", o);
            close(out);
            EXPECT_EQ(how_it_ended(r), c.ended);
            EXPECT_EQ(r.err, c.err);
            EXPECT_EQ(slurp(d / "out"), c.to_file && c.limit ? "x\n" : "");
            EXPECT_EQ(r.out, c.to_file ? "" : "x\n");
        }
    }
}

TEST(ProcessRunner, OwnPidNamespaceEndsEveryProcessTheChildStarted) {
    // Processes of the run in the background, in a session of their own and in a pipeline, each
    // holding the write end of a FIFO: its reader sees end of file once none is left.
    scratch_dir d;
    const std::string fifo = d / "held";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int held = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(held, 0);
    const run_outcome r = run_program(
        {"/bin/sh", "-c",
         "exec 9>" + fifo + "; sleep 30 & setsid sleep 30 & (sleep 30 | sleep 30) & echo $$"},
        "", contained());
    EXPECT_EQ(how_it_ended(r), "exit 0");
    if (!r.uncontained.empty()) {
        close(held);
        GTEST_SKIP() << r.uncontained;
    }
    EXPECT_EQ(r.out, "2\n");  // the second process of its namespace
    char c;
    ssize_t got = -1;
    for (int i = 0; i < 200 && got != 0; ++i, usleep(10000)) got = read(held, &c, 1);
    EXPECT_EQ(got, 0) << "a process of the run outlived it";
    close(held);
}

// Writes `text` into an existing file; false when it cannot.
bool write_into(const std::string& path, const std::string& text) {
    std::ofstream f(path);
    f << text;
    f.flush();
    return static_cast<bool>(f);
}

TEST(ProcessRunner, WithoutAPidNamespaceTheRunGoesOnAndSaysWhy) {
    // A machine that gives no namespace: a user namespace of the test's own child whose limits
    // allow no further PID or user namespace.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const std::string map = "0 " + std::to_string(geteuid()) + " 1\n";
        const std::string gmap = "0 " + std::to_string(getegid()) + " 1\n";
        if (unshare(CLONE_NEWUSER) != 0 || !write_into("/proc/self/uid_map", map) ||
            !write_into("/proc/self/setgroups", "deny") ||
            !write_into("/proc/self/gid_map", gmap) ||
            !write_into("/proc/sys/user/max_pid_namespaces", "0") ||
            !write_into("/proc/sys/user/max_user_namespaces", "0"))
            _exit(77);
        const run_outcome r = run_program({child(), "exit", "3"}, "", contained());
        const bool said = r.uncontained == "cannot make a PID namespace: No space left on device";
        _exit(how_it_ended(r) == "exit 3" && said ? 0 : 1);
    }
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    if (WIFEXITED(st) && WEXITSTATUS(st) == 77) GTEST_SKIP() << "no user namespace to try it in";
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
}

TEST(ProcessRunner, KitWithClosedStandardDescriptors) {
    // The driver closes the descriptors named, as if started without them, then runs children.
    const std::vector<std::vector<std::string>> closings = {
        {"0"}, {"1"}, {"2"}, {"0", "1", "2"}, {"0", "noguard"}, {"0", "1", "2", "noguard"}};
    for (const auto& closing : closings) {
        std::vector<std::string> argv = {bin("kit_guard_driver"), child()};
        argv.insert(argv.end(), closing.begin(), closing.end());
        const run_outcome r = run_program(argv, "");
        EXPECT_EQ(how_it_ended(r), "exit 0") << closing.size() << ": " << r.err;
    }
    run_options no_stdin;
    no_stdin.in = stdin_source::closed;
    const run_outcome r = run_program({bin("kit_guard_driver"), child()}, "", no_stdin);
    EXPECT_EQ(how_it_ended(r), "exit 0") << r.err;
}

TEST(ProcessRunner, LimitsApply) {
    run_options o;
    o.stack_bytes = 1 << 20;
    o.memory_bytes = uint64_t{256} << 20;
    o.cpu_seconds = 1.5;
    const run_outcome r = run_program({child(), "limits"}, "", o);
    EXPECT_EQ(r.out, "stack 1048576\nas 268435456\ncpu 3\n");
    EXPECT_EQ(run_program({child(), "alloc", "16"}, "", o).exit_status, 0);
    EXPECT_EQ(run_program({child(), "alloc", "512"}, "", o).exit_status, 3);
    EXPECT_EQ(run_program({child(), "alloc", "512"}, "").exit_status, 0);
}

TEST(ProcessRunner, ManyThreadsAtOnce) {
    // A long child runs beside them: had any pipe leaked into it, an echo would wait for its end.
    std::thread sleeper([] { run_program({child(), "sleep-ignoring", "5"}, "", fork_path()); });
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    std::vector<int> wrong(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 25; ++i) {
                const std::string input = std::to_string(t) + " " + std::to_string(i) + "\n";
                const run_outcome r =
                    run_program({child(), "echo"}, input, i % 2 ? fork_path() : run_options{});
                if (r.out != input || r.exit_status != 0) ++wrong[t];
            }
        });
    }
    for (std::thread& th : threads) th.join();
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    sleeper.join();
    EXPECT_EQ(wrong, std::vector<int>(8, 0));
    EXPECT_LT(took, 4.0);
}

TEST(ProcessRunner, OutputLimitReportPipeAndKillingEveryChild) {
    // Beyond the limit on either stream the run ends at once, that stream named.
    run_options limited;
    limited.output_limit_bytes = 1000;
    for (const char* stream : {"1", "2"}) {
        const run_outcome r =
            run({"/bin/sh", "-c", std::string("exec yes >&") + stream}, "", limited);
        EXPECT_EQ(r.output_limit, stream[0] == '1' ? "standard output" : "standard error");
        EXPECT_FALSE(r.exited_ok());
        EXPECT_FALSE(r.timed_out);
    }
    // Descriptor 3 is the report pipe, read beside the outputs.
    run_options report;
    report.report_pipe = true;
    const run_outcome r = run({"/bin/sh", "-c", "echo out; echo said >&3"}, "", report);
    EXPECT_TRUE(r.exited_ok());
    EXPECT_EQ(r.out, "out\n");
    EXPECT_EQ(r.report, "said\n");
    // kill_running_children ends a child another thread runs.
    run_outcome slept;
    std::thread t([&] { slept = run({"/bin/sleep", "30"}); });
    for (int i = 0; i < 500 && !slept.started; ++i) {
        kill_running_children();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    t.join();
    EXPECT_EQ(slept.signal, SIGKILL);
    EXPECT_FALSE(slept.exited_ok());
}

TEST(ProcessRunner, KitOutOfMemoryMidRunLeavesNoChild) {
    // The capture grows beyond 1 MiB and its allocation fails while the child, blocked on a full
    // pipe, still runs: the run ends by the exception, and the child is killed, unlisted and
    // reaped on the way out.
    run_options o;
    o.capture_bytes = std::size_t{64} << 20;
    bool threw = false;
    fail_allocations_from(std::size_t{1} << 20);
    try {
        run_program({child(), "spew-err", std::to_string(std::size_t{16} << 20)}, "", o);
    } catch (const std::bad_alloc&) {
        threw = true;
    }
    fail_allocations_from(0);
    EXPECT_TRUE(threw);
    EXPECT_FALSE(children_running());
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "a child of the run is left";
    EXPECT_EQ(errno, ECHILD);
}
