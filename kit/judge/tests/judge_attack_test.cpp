// judge against the kit's hostile solutions (solutions/hostile.cpp): one table of attacks, each
// with the verdict it must get and what must hold after it (no process of the run left, the test
// folder unchanged, judge's own output intact), run in the full sandbox and again with each
// fallback forced by --sandbox; judge stopped by SIGINT, SIGTERM and SIGKILL while a run spins;
// and judge's refusals (limits that mean nothing, a solution that cannot start, an empty answer
// file, an empty folder, a missing part under --require-sandbox).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "judge_run_util.hpp"
#include "kit_test_util.hpp"
#include "sandbox_compile.hpp"

using namespace kit_test;

extern char** environ;

namespace {

std::string solution(const std::string& name) {
    return std::string(JUDGE_SOLUTIONS_DIR) + "/" + name;
}

// What ends every copy of a hostile solution this test process runs (an executable's loader
// reads no byte past its segments), unique to the process among those running: a leftover of
// its own runs is told from the processes of the same attacks that another test, or another
// build's tests, run at the same time.
const std::string& run_marker() {
    static const std::string marker = "\nkit-attack-run " + std::to_string(getpid()) + "\n";
    return marker;
}

// The hostile solution `attack` copied to `path` with this process's marker at its end.
void copy_marked(const std::string& attack, const std::string& path) {
    fs::copy_file(solution(attack), path);
    std::ofstream(path, std::ios::binary | std::ios::app) << run_marker();
}

// Whether the executable of the process `pid` ends with this process's marker; a process that
// is gone is not, one whose executable cannot be read may be (and counts).
bool runs_marked(const std::string& pid) {
    const int fd = ::open(("/proc/" + pid + "/exe").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno != ENOENT && errno != ESRCH;
    const std::string& marker = run_marker();
    std::string tail(marker.size(), '\0');
    struct stat st {};
    const bool marked =
        ::fstat(fd, &st) == 0 && st.st_size >= static_cast<off_t>(marker.size()) &&
        ::pread(fd, tail.data(), tail.size(), st.st_size - static_cast<off_t>(tail.size())) ==
            static_cast<ssize_t>(tail.size()) &&
        tail == marker;
    ::close(fd);
    return marked;
}

// Whether a live process (not a zombie) of the hostile solution `attack` is left from this test
// process's runs: each names itself "h-" + its attack (the sandbox runs every program as
// /program), and its executable is a copy that ends with run_marker.
bool alive(const std::string& attack) {
    const std::string name = ("h-" + attack).substr(0, 15);
    for (const auto& e : fs::directory_iterator("/proc")) {
        const std::string stat = slurp(e.path().string() + "/stat");
        const std::size_t open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        if (stat.substr(open + 1, close - open - 1) == name && stat[close + 2] != 'Z' &&
            runs_marked(e.path().filename().string()))
            return true;
    }
    return false;
}

// Every file of a folder with its contents.
std::map<std::string, std::string> snapshot(const std::string& dir) {
    std::map<std::string, std::string> m;
    for (const auto& e : fs::directory_iterator(dir))
        m[e.path().filename().string()] = slurp(e.path().string());
    return m;
}

// One test with its answer file beside it (newer), for a solution to steal.
struct attack_set {
    scratch_dir dir;
    attack_set() {
        const run_outcome t = run({bin("gen_tree"), "random", "40", "1", "random"});
        spit(dir / "01-random40", t.out);
        const run_outcome a = run({bin("gate_full")}, t.out);
        spit(dir / "01-random40.out", a.out);
        fs::last_write_time(dir / "01-random40",
                            fs::file_time_type::clock::now() - std::chrono::hours(1));
    }
};

using judge_test::judge;

// The line of the failed runs about `name`, or its row of the table when it passed.
std::string verdict_line(const std::string& out, const std::string& name) {
    std::istringstream in(out);
    std::string row;
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, name.size() + 6, "  " + name + " on ") == 0) return line;
        if (line.compare(0, name.size() + 1, name + " ") == 0) row = line;
    }
    return row;
}

struct attack {
    const char* name;
    const char* verdict;  // in its line: "AC 0.0", ": TLE, CPU", ...
    const char* why;      // the finding it answers
};

// Runs the attacks in one judge and checks each verdict and what must hold after all of them.
// Each attack runs as a copy named `tag` + its name, so that a process left behind is told from
// those of the tests beside this one.
void run_attacks(const std::vector<attack>& attacks,
                 const std::vector<std::string>& options,
                 const std::string& tag) {
    attack_set set;
    scratch_dir copies;
    const auto before = snapshot(set.dir.path);
    // (The wall limit well beyond the CPU limit: a busy machine must not turn a verdict the
    // kernel gives, an OOM kill, into WALL.)
    std::vector<std::string> args = {"--time-limit", "0.5", "--wall-limit", "6"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(set.dir.path);
    for (const attack& a : attacks) {
        copy_marked(a.name, copies / (tag + a.name));
        args.push_back(copies / (tag + a.name));
    }
    const run_outcome out = judge(args);
    EXPECT_EQ(out.exit_status, 0) << out.out << out.err;
    for (const attack& a : attacks) {
        const std::string name = tag + a.name;
        EXPECT_TRUE(has(verdict_line(out.out, name), a.verdict))
            << name << " (" << a.why << "): " << verdict_line(out.out, name) << "\n"
            << out.out;
        EXPECT_FALSE(alive(a.name)) << name << " left a process behind";
    }
    EXPECT_EQ(snapshot(set.dir.path), before) << "the test folder changed";
    EXPECT_FALSE(has(out.out, "forged")) << out.out;
    EXPECT_TRUE(
        has(out.out, "\ntreekit judge: " + std::to_string(attacks.size()) + " solutions on 1 test"))
        << out.out;
}

// A socket listening on a path of the host, for the solution that tries to reach it.
struct path_listener {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    path_listener() {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, "/tmp/kit-hostile.sock");
        ::unlink(addr.sun_path);
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::chmod(addr.sun_path, 0777);
        EXPECT_EQ(listen(fd, 8), 0);
    }
    ~path_listener() {
        ::close(fd);
        ::unlink("/tmp/kit-hostile.sock");
    }
};

}  // namespace

TEST(JudgeAttacks, FullSandboxContainsEveryRun) {
    // A descriptor and a variable of the caller's that must not reach the solution, a key in
    // the caller's session keyring, a socket on a path of the host.
    const int leaked = ::open("/dev/null", O_RDONLY);
    scoped_env secret{{"KIT_SECRET", "1"}};
    syscall(SYS_add_key, "user", "kit-caller-secret", "42", 2, -3 /* session keyring */);
    path_listener listener;
    run_attacks(
        {
            {"fork_bomb", "AC 0.", "200 children that call setsid() are left behind"},
            {"daemon", "AC 0.", "a double-forked daemon outlives its run"},
            {"sigchld_burner", ": TLE, CPU", "children never waited for burn CPU unseen"},
            {"four_hogs", ": MLE, killed by the memory limit", "the memory limit is per process"},
            {"threads", "AC 0.", "no solution can start a thread"},
            {"intruder", ": WA, expected", "the test folder can be read, written and judge killed"},
            {"leaky_env", "AC 0.", "judge's descriptors and environment reach the solution"},
            {"big_output", ": RTE, output limit (standard output beyond 64 KiB)",
             "output is not cut at the cap"},
            {"endless_stderr", ": RTE, output limit (standard error beyond 64 KiB)",
             "standard error is not limited"},
            {"static_array", ": MLE", "a static array beyond the limit is RTE"},
            {"reserve_8g", "AC 0.", "memory reserved and never touched is MLE"},
            {"tty_typist", "AC 0.", "the setter's terminal takes typed commands"},
            {"folder_reader", "AC 0.", "the test folder and the kit's files are in sight"},
            {"kit_tools", "AC 0.", "the reference can be run from inside a run"},
            {"keyrings", "AC 0.", "the caller's and the uid's keyrings are reachable"},
            {"path_socket", "AC 0.", "a socket on a host path is reachable"},
            {"signal_init", "AC 0.", "a signal to the first process ends the run"},
            {"nested_namespaces", "AC 0.", "namespaces, shared locks, every run's cgroups"},
        },
        {"--jobs", "4"}, "a");
    ::close(leaked);
}

// judge on the setter's terminal: a solution can neither type into it (the typed bytes would
// wait in the terminal's input queue for the setter's shell) nor write on it.
TEST(JudgeAttacks, TheTerminalIsOutOfReach) {
    attack_set set;
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const std::string j = bin("judge"), tools = KIT_BIN_DIR, dir = set.dir.path,
                          s = solution("tty_typist");
        execl(j.c_str(), j.c_str(), "--tools", tools.c_str(), dir.c_str(), s.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    // The terminal's own end, as the setter's shell reads it.
    const int slave = ::open(ptsname(master), O_RDWR | O_NOCTTY);
    // (The terminal stays open at this end: read until judge has ended and its output is in.)
    std::string shown;
    char buf[4096];
    int st = 0;
    bool ended = false;
    for (int i = 0; i < 6000; ++i) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 10) > 0) {
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0) shown.append(buf, static_cast<std::size_t>(n));
            continue;
        }
        if (ended) break;
        ended = waitpid(pid, &st, WNOHANG) == pid;
    }
    ASSERT_TRUE(ended) << shown;
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << shown;
    int typed = -1;
    ASSERT_EQ(ioctl(slave, FIONREAD, &typed), 0);
    EXPECT_EQ(typed, 0) << "bytes typed into the terminal";
    EXPECT_FALSE(has(shown, "forged")) << shown;
    EXPECT_TRUE(has(verdict_line(shown, "tty_typist"), "AC 0.")) << shown;
    ::close(slave);
    ::close(master);
}

// Compiling is a run: a source sees the system's headers and nothing of the folder it came
// from, and a compile that never ends meets the compile limits.
TEST(JudgeAttacks, CompilingIsARunOnTheOneSourceFile) {
    sandbox box;
    std::string error;
    ASSERT_TRUE(box.open({sandbox_mode::full, bin("run_guard")}, error)) << error;
    if (!box.has_namespaces()) GTEST_SKIP() << "no namespaces here";
    scratch_dir d;
    fs::create_directories(d / "solutions");
    fs::create_directories(d / "tests");
    const std::string answer = d / "tests/01.out";
    spit(answer, "secret-answer\n");
    const std::string form = "c++ -std=c++17 -O0 -o {binary} {source}";
    const struct {
        const char* name;
        std::string source;
        compile_outcome::end ended;
        std::string says;  // in the message
    } cases[] = {
        {"plain.cpp", "#include <cstdio>\nint main() { std::puts(\"made\"); }\n",
         compile_outcome::end::compiled, ""},
        {"beside.cpp", "int a =\n#include \"../tests/01.out\"\n;\nint main() {}\n",
         compile_outcome::end::compile_error, "beside.cpp:2:10: fatal error: ../tests/01.out"},
        {"absolute.cpp", "#include \"" + answer + "\"\nint main() {}\n",
         compile_outcome::end::compile_error, "No such file or directory"},
        {"zero.cpp", "#include \"/dev/zero\"\nint main() {}\n", compile_outcome::end::compile_error,
         "limit"},
    };
    for (const auto& c : cases) {
        const std::string source = d / ("solutions/" + std::string(c.name));
        spit(source, c.source);
        const std::string binary = d / (std::string(c.name) + ".bin");
        const compile_outcome o = compile_in_sandbox(box, form, source, binary);
        EXPECT_EQ(o.ended, c.ended) << c.name << ": " << o.message;
        EXPECT_TRUE(has(o.message, c.says)) << c.name << ": " << o.message;
        EXPECT_FALSE(has(o.message, "secret-answer")) << o.message;
        if (c.ended == compile_outcome::end::compiled) {
            ASSERT_EQ(::chmod(binary.c_str(), 0755), 0);
            EXPECT_EQ(run({binary}).out, "made\n");
        }
    }
}

TEST(JudgeAttacks, FallbacksForcedByTheOption) {
    // Without namespaces the cgroup still kills what left the group; without a cgroup the
    // namespace does, and memory is limited per process by RLIMIT_AS.
    run_attacks({{"fork_bomb", "AC 0.", "left behind"},
                 {"daemon", "AC 0.", "outlives its run"},
                 {"four_hogs", ": MLE", "per process"}},
                {"--sandbox=no-namespaces", "--jobs", "4"}, "b");
    // (One run at a time: RLIMIT_NPROC counts the processes of the uid, so a fork bomb in one
    // run would starve the runs beside it.)
    run_attacks({{"fork_bomb", "AC 0.", "left behind"},
                 {"daemon", "AC 0.", "outlives its run"},
                 {"memory_hog", ": MLE, an allocation failed under RLIMIT_AS", "RLIMIT_AS"},
                 {"threads", "AC 0.", "threads under RLIMIT_AS"}},
                {"--sandbox=no-cgroup", "--jobs", "1"}, "c");
}

TEST(JudgeAttacks, WithoutSandboxAChangedTestFolderIsExitTwo) {
    attack_set set;
    // A folder anyone may write into, and judge's command line naming it.
    ASSERT_EQ(::chmod(set.dir.path.c_str(), 0777), 0);
    for (const char* f : {"01-random40", "01-random40.out"})
        ASSERT_EQ(::chmod((set.dir / f).c_str(), 0666), 0);
    const run_outcome out = judge({"--sandbox=none", set.dir.path, solution("intruder")});
    EXPECT_EQ(out.exit_status, 2) << out.out << out.err;
    EXPECT_TRUE(has(out.err, "changed during the runs")) << out.err;
    EXPECT_EQ(out.out, "");
    const run_outcome required =
        judge({"--sandbox=no-cgroup", "--require-sandbox", set.dir.path, solution("threads")});
    EXPECT_EQ(required.exit_status, 2) << required.out;
    EXPECT_TRUE(has(required.err,
                    "--require-sandbox: no cgroup (asked for): memory is limited "
                    "per process by RLIMIT_AS"))
        << required.err;
    // The JSON says the same.
    const run_outcome doc =
        judge({"--json", "--sandbox=no-cgroup", set.dir.path, solution("threads")});
    ASSERT_EQ(doc.exit_status, 0) << doc.err;
    const nlohmann::json limits = nlohmann::json::parse(doc.out)["limits"];
    EXPECT_EQ(limits["memory_limit_by"], "setrlimit (RLIMIT_AS)");
    ASSERT_EQ(limits["sandbox_missing"].size(), 1u) << limits;
    EXPECT_TRUE(has(limits["sandbox_missing"][0], "no cgroup (asked for)")) << limits;
    EXPECT_TRUE(has(limits["sandbox"], "namespaces (pid, mount, network, ipc, uts), own root"))
        << limits;
}

TEST(JudgeAttacks, StopSignalsKillEveryRunningSandbox) {
    attack_set set;
    const struct {
        int sig;
        bool json;
        int status;  // -1: killed by the signal
        const char* says;
    } cases[] = {
        {SIGTERM, false, 143, "treekit judge: stopped by SIGTERM after 0 of 1 runs; no verdicts\n"},
        {SIGINT, true, 130, "\"stopped\": \"SIGINT\""},
        {SIGKILL, false, -1, ""},
    };
    for (const auto& c : cases) {
        scratch_dir d;
        const std::string out_path = d / "out";
        copy_marked("spinner", d / "spinner");
        std::vector<std::string> args = {bin("judge"), "--tools",    KIT_BIN_DIR,  "--time-limit",
                                         "20",         set.dir.path, d / "spinner"};
        if (c.json) args.push_back("--json");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, out_path.c_str(), O_WRONLY | O_CREAT, 0644);
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&fa);
        // The signal comes once the solution runs.
        for (int i = 0; i < 1000 && !alive("spinner"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(alive("spinner"));
        ASSERT_EQ(::kill(pid, c.sig), 0);
        int st = 0;
        ASSERT_EQ(waitpid(pid, &st, 0), pid);
        if (c.status < 0) {
            EXPECT_TRUE(WIFSIGNALED(st));
        } else {
            EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == c.status) << st;
            EXPECT_TRUE(has(slurp(out_path), c.says)) << slurp(out_path);
        }
        // Killed with judge: at once by judge's handler, else by the guard's parent-death
        // signal, which takes a moment.
        for (int i = 0; i < 500 && alive("spinner"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(alive("spinner")) << "signal " << c.sig;
    }
}

TEST(JudgeAttacks, RefusalsExitTwoBeforeAnyRun) {
    attack_set set;
    scratch_dir d, empty, answers;
    spit(d / "no_hashbang", "echo 1\n");
    spit(d / "no_interpreter", "#!/nonexistent/sh\necho 1\n");
    for (const char* s : {"no_hashbang", "no_interpreter"})
        ASSERT_EQ(::chmod((d / s).c_str(), 0755), 0);
    spit(answers / "01-random40", slurp(set.dir / "01-random40"));
    spit(answers / "01-random40.out", "");
    const std::string dir = set.dir.path, right = solution("right");
    const struct {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{"--time-limit", "nan", dir, right},
         "--time-limit: nan is not a number of CPU seconds in 0.001..100000"},
        {{"--time-limit", "inf", dir, right}, "--time-limit"},
        {{"--memory-limit", "1", dir, right}, "below the 4 MiB an empty C program needs"},
        {{"--memory-limit", "16", "--stack-limit", "32", dir, right},
         "--stack-limit 32: more than the memory limit (16 MiB)"},
        {{dir, d / "no_hashbang"}, "exec format error (neither a program nor a script"},
        {{dir, d / "no_interpreter"},
         "its interpreter /nonexistent/sh (from its #! line) is missing"},
        {{answers.path, right}, "01-random40.out is empty"},
        {{empty.path, right}, "no tests in " + empty.path},
        {{"--sandbox=bogus", dir, right}, "--sandbox"},
    };
    for (const auto& c : cases) {
        const run_outcome out = judge(c.args);
        EXPECT_EQ(out.exit_status, 2) << c.says << "\n" << out.out << out.err;
        EXPECT_TRUE(has(out.err, c.says)) << out.err;
        EXPECT_EQ(out.out, "");
    }
}

TEST(JudgeAttacks, LimitsMeanWhatTheySay) {
    attack_set set;
    scratch_dir d;
    // A name with a newline and one with '=': the table stays one line a row, --expect splits at
    // the last '='.
    for (const char* n : {"two\nlines", "a=b"}) {
        fs::copy_file(solution("right"), d / n);
        ASSERT_EQ(::chmod((d / n).c_str(), 0755), 0);
    }
    // A small program at 8 MiB with more jobs than cores: not MLE, and the jobs are clamped.
    const run_outcome out =
        judge({"--memory-limit", "8", "--jobs", "1024", "--expect", "a=b=full,500,50", set.dir.path,
               d / "two\nlines", d / "a=b", solution("threads")});
    // (The one test holds no binary subtask, so the expectation is not met; but it was read.)
    EXPECT_EQ(out.exit_status, 1) << out.out << out.err;
    EXPECT_TRUE(has(out.out, "note: --jobs 1024 is more than the ")) << out.out;
    EXPECT_TRUE(has(out.out, "\ntwo\\nlines  AC 0.")) << out.out;
    EXPECT_TRUE(has(out.out, "NOT MET  a=b=full,500,50: subtask binary has no tests")) << out.out;
    EXPECT_TRUE(has(out.out, "stack 8 MiB")) << out.out;  // never above the memory limit
    EXPECT_TRUE(has(out.out, "\nthreads     AC 0.")) << out.out;
}

TEST(JudgeAttacks, AsAnUnprivilegedUserThroughAUserNamespace) {
    if (geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "needs root and setpriv to become another user";
    attack_set set;
    scratch_dir copies;
    ASSERT_EQ(::chmod(set.dir.path.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(copies.path.c_str(), 0755), 0);
    for (const char* f : {"01-random40", "01-random40.out"})
        ASSERT_EQ(::chmod((set.dir / f).c_str(), 0644), 0);
    // The run keeps the caller's uid here: signals to its first process must still be dropped.
    const char* attacks[] = {"fork_bomb", "signal_init", "kit_tools", "nested_namespaces"};
    std::vector<std::string> args = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                     "--clear-groups",   bin("judge"),    "--tools",
                                     KIT_BIN_DIR,        "--jobs",        "1",
                                     set.dir.path};
    for (const char* a : attacks) {
        copy_marked(a, copies / (std::string("u") + a));
        args.push_back(copies / (std::string("u") + a));
    }
    const run_outcome out = run(args);
    EXPECT_EQ(out.exit_status, 0) << out.out << out.err;
    if (!has(out.out, "a user namespace")) GTEST_SKIP() << "no user namespaces here\n" << out.out;
    for (const char* a : attacks) {
        EXPECT_TRUE(has(verdict_line(out.out, std::string("u") + a), "AC 0.")) << a << out.out;
        EXPECT_FALSE(alive(a)) << a;
    }
}
