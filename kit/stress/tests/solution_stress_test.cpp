// stress --solution as a process: the off-by-one solution's first fault on trees of hundreds of
// nodes shrinks to the four-node star, printed and saved beside the original, the same for
// every --jobs; a solution that always crashes shrinks to the one-node tree and stays a crash;
// the right solution has no fault; a missing solution or reference is exit 2; a memory hog is
// a memory fault under --memory-limit; a flaky solution is called flaky and not shrunk, also
// when it is flaky only on the smaller trees the shrink tries; a shrink
// cut by its count of tries is the same on every run, one cut by time says so; --timeout bounds
// the reference; SIGINT and SIGTERM kill a hanging solution and print the stopped text or
// JSON. And every end of a run, classified as judge classifies it, as a table.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "judge.hpp"
#include "kit_test_util.hpp"
#include "solution_run.hpp"
#include "stress_test_util.hpp"

using namespace kit_test;
using namespace stress_test;

namespace {

std::string solution(const std::string& name) {
    return std::string(JUDGE_SOLUTIONS_DIR) + "/" + name;
}

std::string flaky(const std::string& name = "flaky") {
    return std::string(STRESS_SOLUTIONS_DIR) + "/" + name;
}

// An executable shell script of `body` at `path`.
std::string script(const std::string& path, const std::string& body) {
    spit(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
    return path;
}

run_outcome stress(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {bin("stress"), "--tools", KIT_BIN_DIR};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv);
}

}  // namespace

TEST(SolutionStress, OffByOneShrinksToTheFourNodeStar) {
    scratch_dir one, many;
    const run_outcome a = stress({"--solution", solution("three_children"), "--min-n", "200",
                                  "--jobs", "1", "--save", one.path, "7", "40", "400"});
    const run_outcome b = stress({"--solution", solution("three_children"), "--min-n", "200",
                                  "--jobs", "4", "--save", many.path, "7", "40", "400"});
    ASSERT_EQ(a.exit_status, 1) << a.out << a.err;
    EXPECT_TRUE(has(a.out, "  fault: wrong answer: expected ")) << a.out;
    EXPECT_TRUE(has(a.out, ", one-minimal):\n    4\n    1 1 1\n  expected (gate_500): 26\n"))
        << a.out;
    EXPECT_TRUE(has(a.out, "): 27\n")) << a.out;

    // The first line names the round and the `treekit gen` command of the original tree, which
    // is saved beside the shrunk one; it is run here by the generator's old name.
    const std::string head = "treekit stress: fault in round ";
    ASSERT_EQ(a.out.compare(0, head.size(), head), 0) << a.out;
    const std::string round = a.out.substr(head.size(), a.out.find(' ', head.size()) - head.size());
    const std::string stem = "stress-7-" + round;
    EXPECT_EQ(slurp(one / (stem + "-shrunk.txt")), "4\n1 1 1\n");
    const std::string original = slurp(one / (stem + ".txt"));
    EXPECT_GE(std::stoi(original), 200);
    EXPECT_NE(run({solution("three_children")}, original).out,
              run({bin("gate_full")}, original).out);
    const std::string gen = "treekit gen ";
    const std::size_t gen_at = a.out.find(gen);
    ASSERT_NE(gen_at, std::string::npos);
    std::vector<std::string> argv = {bin("gen_tree")};
    const std::size_t from = gen_at + gen.size();
    std::istringstream cmd(a.out.substr(from, a.out.find(',', from) - from));
    for (std::string w; cmd >> w;) argv.push_back(w);
    EXPECT_EQ(run(argv).out, original);

    // Every number of jobs finds the same first fault and shrinks it the same way.
    EXPECT_EQ(b.exit_status, 1);
    std::string expected_b = a.out;
    for (std::size_t at; (at = expected_b.find(one.path)) != std::string::npos;)
        expected_b.replace(at, one.path.size(), many.path);
    EXPECT_EQ(b.out, expected_b);
}

TEST(SolutionStress, CrashStaysACrashAndRightHasNoFault) {
    scratch_dir d;
    spit(d / "crash", "#!/bin/sh\nkill -SEGV $$\n");
    ASSERT_EQ(::chmod((d / "crash").c_str(), 0755), 0);
    const run_outcome c = stress({"--solution", d / "crash", "--min-n", "50", "3", "5", "300"});
    EXPECT_EQ(c.exit_status, 1) << c.out << c.err;
    EXPECT_TRUE(has(c.out, "  fault: crash: SIGSEGV (gate_500: ")) << c.out;
    EXPECT_TRUE(has(c.out, "shrunk to n = 1 (")) << c.out;
    EXPECT_TRUE(has(c.out, "one-minimal):\n    1\n  expected (gate_500): 1\n")) << c.out;

    const run_outcome ok =
        stress({"--solution", solution("right"), "--jobs", "3", "5", "60", "700"});
    EXPECT_EQ(ok.exit_status, 0) << ok.out << ok.err;
    EXPECT_TRUE(has(ok.out, "60 rounds (seed 5, n 1..700), no fault: ")) << ok.out;
    EXPECT_TRUE(has(ok.out, "agrees with gate_full\n")) << ok.out;
}

TEST(SolutionStress, MissingSolutionOrReferenceIsExitTwo) {
    scratch_dir d;
    const run_outcome a = stress({"--solution", d / "none", "1", "1"});
    EXPECT_EQ(a.exit_status, 2);
    EXPECT_TRUE(has(a.err, "is not an executable file")) << a.err;
    const run_outcome b =
        stress({"--solution", solution("right"), "--reference", d / "none", "1", "1"});
    EXPECT_EQ(b.exit_status, 2);
    EXPECT_TRUE(has(b.err, "--reference")) << b.err;
}

TEST(SolutionStress, MemoryHogIsAMemoryFault) {
    scratch_dir d;
    const run_outcome r = stress({"--solution", solution("memory_hog"), "--save", d.path,
                                  "--memory-limit", "64", "1", "3", "10"});
    EXPECT_EQ(r.exit_status, 1) << r.out << r.err;
    // In judge's words: the cgroup's kill, or a failed allocation under RLIMIT_AS.
    EXPECT_TRUE(has(r.out, "  fault: memory: killed by the memory limit (") ||
                has(r.out, "  fault: memory: an allocation failed under RLIMIT_AS ("))
        << r.out;
    EXPECT_TRUE(has(r.out, "\ntreekit stress: memory in round 1 of 3, shrunk from n = ")) << r.out;
}

TEST(SolutionStress, StackLimitReachesTheRunAndStaysUnderTheMemoryLimit) {
    // About 2 KiB a level: a chain of 1000 nodes needs 2 MiB of stack.
    scratch_dir d;
    const std::vector<std::string> chain = {"--families", "chain", "--min-n", "1000", "--save",
                                            d.path,       "1",     "2",       "1100"};
    std::vector<std::string> small = {"--solution", solution("deep_recursion"), "--stack-limit",
                                      "1"};
    small.insert(small.end(), chain.begin(), chain.end());
    const run_outcome r = stress(small);
    EXPECT_EQ(r.exit_status, 1) << r.out << r.err;
    EXPECT_TRUE(has(r.out, "  fault: crash: SIGSEGV (gate_full: ")) << r.out;
    std::vector<std::string> plain = {"--solution", solution("deep_recursion")};
    plain.insert(plain.end(), chain.begin(), chain.end());
    EXPECT_EQ(stress(plain).exit_status, 0);

    auto limits = [&](const std::vector<std::string>& extra) {
        std::vector<std::string> a = {"--json", "--solution", solution("right"), "--save", d.path};
        a.insert(a.end(), extra.begin(), extra.end());
        a.insert(a.end(), {"1", "1", "10"});
        const nlohmann::json j = nlohmann::json::parse(stress(a).out);
        return std::make_pair(j["memory_limit_mib"].get<int>(), j["stack_limit_mib"].get<int>());
    };
    EXPECT_EQ(limits({}), std::make_pair(256, 64));
    EXPECT_EQ(limits({"--memory-limit", "32"}), std::make_pair(32, 32));
    EXPECT_EQ(limits({"--memory-limit", "32", "--stack-limit", "100"}), std::make_pair(32, 32));
    EXPECT_EQ(limits({"--stack-limit", "8"}), std::make_pair(256, 8));
}

TEST(SolutionStress, FlakyFaultIsCalledFlakyAndNotShrunk) {
    // Wrong on about one run in 40: the fault almost never comes back three times in a row.
    scratch_dir d;
    const run_outcome t =
        stress({"--solution", flaky(), "--save", d.path, "-j", "4", "3", "5000", "30"});
    ASSERT_EQ(t.exit_status, 1) << t.out << t.err;
    EXPECT_TRUE(has(t.out, "  flaky: it failed ")) << t.out;
    EXPECT_TRUE(has(t.out, " runs (the round's and 3 more) on the original tree; not shrunk"))
        << t.out;
    EXPECT_TRUE(has(t.out, "\ntreekit stress: flaky wrong answer in round ")) << t.out;
    EXPECT_FALSE(has(t.out, "shrunk to n =")) << t.out;

    const run_outcome j =
        stress({"--json", "--solution", flaky(), "--save", d.path, "-j", "4", "3", "5000", "30"});
    ASSERT_EQ(j.exit_status, 1) << j.err;
    const nlohmann::json f = nlohmann::json::parse(j.out)["fault"];
    EXPECT_EQ(f["kind"], "wrong answer");
    EXPECT_TRUE(f["flaky"].get<bool>());
    EXPECT_EQ(f["reproduced"]["original"]["runs"], 3);
    EXPECT_LT(f["reproduced"]["original"]["failed"].get<int>(), 3);
    EXPECT_TRUE(f["reproduced"]["shrunk"].is_null());
    EXPECT_EQ(f["shrunk"]["ending"], "not shrunk");
    EXPECT_EQ(f["shrunk"]["steps"], 0);
    EXPECT_EQ(f["shrunk"]["n"], f["n"]);
    EXPECT_EQ(slurp(f["saved"][1]), slurp(f["saved"][0]));
}

TEST(SolutionStress, FaultFlakyOnSmallerTreesIsNotShrunkByChance) {
    // Always wrong at n >= 100, wrong on one run in two below: the original tree fails every
    // time, and the shrink meets a smaller tree on which the solution fails on some runs only.
    scratch_dir d;
    const run_outcome t = stress({"--json", "--solution", flaky("flaky_small"), "--min-n", "200",
                                  "--save", d.path, "3", "5", "300"});
    ASSERT_EQ(t.exit_status, 1) << t.out << t.err;
    const nlohmann::json f = nlohmann::json::parse(t.out)["fault"];
    EXPECT_TRUE(f["flaky"].get<bool>()) << t.out;
    EXPECT_EQ(f["reproduced"]["original"], nlohmann::json({{"runs", 3}, {"failed", 3}}));
    // Found during the shrink (the tree is then kept whole), or else on the shrunk tree.
    if (!f["reproduced"]["shrink_candidate"].is_null()) {
        EXPECT_EQ(f["shrunk"]["ending"], "not shrunk");
        EXPECT_EQ(f["shrunk"]["n"], f["n"]);
        EXPECT_LT(f["reproduced"]["shrink_candidate"]["failed"],
                  f["reproduced"]["shrink_candidate"]["runs"]);
    } else {
        EXPECT_LT(f["reproduced"]["shrunk"]["failed"].get<int>(), 3) << t.out;
    }
}

TEST(SolutionStress, ShrinkWithinItsTriesIsTheSameOnEveryRunAndTimeSaysSo) {
    scratch_dir d;
    const std::vector<std::string> args = {
        "--json", "--solution", solution("three_children"), "--min-n", "200",
        "--save", d.path,       "--shrink-tries",           "12",      "7",
        "40",     "400"};
    const run_outcome a = stress(args), b = stress(args);
    ASSERT_EQ(a.exit_status, 1) << a.out << a.err;
    const nlohmann::json fa = nlohmann::json::parse(a.out)["fault"];
    const nlohmann::json fb = nlohmann::json::parse(b.out)["fault"];
    EXPECT_EQ(fa["shrunk"]["ending"], "tries");
    EXPECT_EQ(fa["shrunk"]["tries"], 12);
    EXPECT_FALSE(fa["shrunk"]["minimal"].get<bool>());
    EXPECT_EQ(fa["shrunk"]["input"], fb["shrunk"]["input"]);
    EXPECT_FALSE(fa["flaky"].get<bool>());
    EXPECT_EQ(fa["reproduced"]["original"], nlohmann::json({{"runs", 3}, {"failed", 3}}));
    EXPECT_EQ(fa["reproduced"]["shrunk"], nlohmann::json({{"runs", 3}, {"failed", 3}}));
    EXPECT_TRUE(fa["reproduced"]["shrink_candidate"].is_null());
    const run_outcome text = stress({"--solution", solution("three_children"), "--min-n", "200",
                                     "--save", d.path, "--shrink-tries", "12", "7", "40", "400"});
    EXPECT_TRUE(has(text.out,
                    " tries, the count of tries spent (--shrink-tries 12), not "
                    "one-minimal):\n"))
        << text.out;
    EXPECT_TRUE(has(text.out,
                    "  reproduced: it failed 3 of 3 more runs on the original tree, 3 "
                    "of 3 more runs on the shrunk one\n"))
        << text.out;

    // A time limit spent before the first try stops the shrink early, and the output says so.
    const run_outcome late =
        stress({"--solution", solution("three_children"), "--min-n", "200", "--save", d.path,
                "--shrink-time", "0.000001", "7", "40", "400"});
    EXPECT_EQ(late.exit_status, 1);
    EXPECT_TRUE(has(late.out,
                    "(0 steps, 0 tries, stopped early by --shrink-time 1e-06 s, not "
                    "one-minimal):\n"))
        << late.out;
}

TEST(SolutionStress, TimeoutBoundsTheReference) {
    scratch_dir d;
    const std::string slow = script(d / "slow", "sleep 30\necho 1\n");
    const run_outcome r = stress({"--solution", solution("right"), "--reference", slow, "--timeout",
                                  "0.5", "--save", d.path, "1", "1", "10"});
    EXPECT_EQ(r.exit_status, 2) << r.out << r.err;
    EXPECT_TRUE(has(r.err, "treekit stress: the reference " + slow + " failed in round 1 ("))
        << r.err;
    EXPECT_TRUE(has(r.err, "): timed out after 0.5 s")) << r.err;
}

TEST(SolutionStress, StopSignalKillsTheSolutionAndPrintsTheStoppedSummary) {
    for (const bool json : {false, true}) {
        for (const int sig : {SIGINT, SIGTERM}) {
            scratch_dir d;
            // A sleep of a length of its own (this test process's and this case's) marks the
            // solution's process (it runs sandboxed,
            // where it cannot leave a file for the test).
            const std::string length =
                std::to_string(3600 + 100 * static_cast<long>(getpid()) + 10 * json + sig);
            const std::string hang = script(d / "hang", "exec sleep " + length + "\n");
            const std::vector<std::string> marker = {"sleep", length};
            std::vector<std::string> args = {
                "--solution", hang, "--time-limit", "3600", "--save", d.path, "-j", "2", "1", "9"};
            if (json) args.insert(args.begin(), "--json");
            const pid_t pid = start_stress(d, args);
            ASSERT_GT(pid, 0);
            // Up to a minute: a loaded machine starts the sandbox slowly.
            for (int t = 0; t < 6000 && processes_running(marker).empty(); ++t) usleep(10 * 1000);
            const std::vector<pid_t> running = processes_running(marker);
            kill(pid, sig);
            ASSERT_FALSE(running.empty());
            EXPECT_EQ(exit_status_within(pid, 60), 128 + sig) << slurp(d / "err");
            const std::string out = slurp(d / "out");
            if (json) {
                const nlohmann::json doc = nlohmann::json::parse(out);
                EXPECT_EQ(doc["stopped"], sig == SIGINT ? "SIGINT" : "SIGTERM");
                EXPECT_EQ(doc["rounds"], 0);
                EXPECT_TRUE(doc["fault"].is_null());
            } else {
                EXPECT_EQ(out, "stopped after 0 rounds: no fault\n");
            }
            // The sandbox's init dies with its guard and takes the run with it, a moment later.
            for (int t = 0; t < 500 && !processes_running(marker).empty(); ++t) usleep(10 * 1000);
            for (pid_t p : running) EXPECT_TRUE(gone(p)) << p;
            EXPECT_TRUE(processes_running(marker).empty());
        }
    }
}

// One classifier: every end of a run gets judge's verdict and words, and stress's fault kind
// and text from them (its answer for no fault and a wrong answer, judge's detail otherwise).
TEST(SolutionStress, RunEndsAreClassifiedAsJudgeClassifiesThem) {
    solution_limits l;
    l.time_limit = 1;
    l.memory_mib = 64;
    auto ran = [](int exit_status, int sig, const std::string& out, const std::string& err = "") {
        stress_run s;
        s.outcome.run = ended_run(exit_status, sig, out, err, 0.3);
        return s;
    };
    const std::string cap(64 << 10, 'x');
    stress_run never,
        cpu = ran(0, 0, "12\n"), cpu_wall = ran(-1, SIGKILL, ""), wall = ran(-1, SIGKILL, ""),
        oom = ran(-1, SIGKILL, ""), at_limit = ran(-1, SIGABRT, ""),
        alloc = ran(-1, SIGABRT, "", "std::bad_alloc\n"), out_cap = ran(-1, SIGKILL, cap),
        err_cap = ran(-1, SIGKILL, "12\n", cap);
    never.outcome.run.start_error = "cannot run x: No such file or directory";
    cpu.outcome.run.cpu_seconds = 1.5;
    cpu_wall.outcome.run.cpu_seconds = 1.2;
    cpu_wall.outcome.run.timed_out = wall.outcome.run.timed_out = true;
    wall.outcome.run.wall_seconds = 3;
    oom.outcome.oom_kills = 1;
    at_limit.outcome.memory_limit_reached = true;
    alloc.by_rlimit = true;
    out_cap.outcome.run.output_limit = "standard output";
    err_cap.outcome.run.output_limit = "standard error";
    out_cap.outcome.run.out_bytes = err_cap.outcome.run.err_bytes = 1 << 20;
    const struct {
        const char* what;
        stress_run run;
        verdict v;
        std::string detail;  // judge's
        fault_kind kind;
        std::string actual;  // stress's
    } cases[] = {
        {"exit 0, right", ran(0, 0, " 12 \n"), verdict::AC, "", fault_kind::none, "12"},
        {"exit 0, wrong", ran(0, 0, "13\n"), verdict::WA, "expected 12, got 13",
         fault_kind::wrong_answer, "13"},
        {"exit 0, a word", ran(0, 0, "twelve\n"), verdict::WA, "expected 12, got twelve",
         fault_kind::wrong_answer, "twelve"},
        {"exit 0, silent", ran(0, 0, ""), verdict::WA, "expected 12, got no output",
         fault_kind::wrong_answer, "no output"},
        {"exit 1", ran(1, 0, "12\n"), verdict::RTE, "exit 1", fault_kind::crash, "exit 1"},
        {"signal", ran(-1, SIGSEGV, ""), verdict::RTE, "SIGSEGV", fault_kind::crash, "SIGSEGV"},
        {"not started", never, verdict::RTE, "cannot run x: No such file or directory",
         fault_kind::crash, "cannot run x: No such file or directory"},
        {"CPU limit", cpu, verdict::TLE, "CPU 1.500 s", fault_kind::time_out, "CPU 1.500 s"},
        {"CPU limit, killed at the wall", cpu_wall, verdict::TLE,
         "CPU 1.200 s, killed at the wall deadline", fault_kind::time_out,
         "CPU 1.200 s, killed at the wall deadline"},
        {"wall limit", wall, verdict::WALL,
         "wall time: killed at the wall deadline after 3.000 s with CPU 0.300 s (it waited, or "
         "the machine was too busy)",
         fault_kind::time_out,
         "wall time: killed at the wall deadline after 3.000 s with CPU 0.300 s (it waited, or "
         "the machine was too busy)"},
        {"memory limit, killed", oom, verdict::MLE, "killed by the memory limit",
         fault_kind::memory, "killed by the memory limit"},
        {"memory limit, met", at_limit, verdict::MLE, "ended by SIGABRT at the memory limit",
         fault_kind::memory, "ended by SIGABRT at the memory limit"},
        {"memory limit, RLIMIT_AS", alloc, verdict::MLE,
         "an allocation failed under RLIMIT_AS (SIGABRT)", fault_kind::memory,
         "an allocation failed under RLIMIT_AS (SIGABRT)"},
        {"output limit, standard output", out_cap, verdict::RTE,
         "output limit (standard output beyond 64 KiB)", fault_kind::crash,
         "output limit (standard output beyond 64 KiB)"},
        {"output limit, standard error", err_cap, verdict::RTE,
         "output limit (standard error beyond 64 KiB)", fault_kind::crash,
         "output limit (standard error beyond 64 KiB)"},
    };
    for (const auto& c : cases) {
        const run_verdict j = classify_sandboxed_run(c.run.outcome, "12", l.time_limit,
                                                     l.memory_mib << 20, c.run.by_rlimit);
        EXPECT_EQ(verdict_text(j.v), std::string(verdict_text(c.v))) << c.what;
        EXPECT_EQ(j.detail, c.detail) << c.what;
        const solution_verdict s = classify_solution_run(c.run, l, "12");
        EXPECT_EQ(verdict_text(s.v), std::string(verdict_text(c.v))) << c.what;
        EXPECT_EQ(fault_text(s.kind), std::string(fault_text(c.kind))) << c.what;
        EXPECT_EQ(s.actual, c.actual) << c.what;
    }
}
