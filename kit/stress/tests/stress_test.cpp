// stress as a process: the real gates agree, also where the small gates must refuse; the first
// fault is printed before it is saved, reproducible with gen_tree, and the same for every
// --jobs; --json tells the same as the text, with and without a fault; a non-number from the
// only accepting gate and a hanging gate are faults; closed standard input, lost output, a
// missing --save directory, SIGTERM and a worker process killed in the middle; a gate blamed
// for what it does wrong (writing on standard error); a run with nothing cross-checked; a stop
// signal that kills hanging tools at once; the small subtasks' share of rounds at a large
// MAXN; the draw itself; bad arguments (decimal only, finite, in range).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "kit_test_util.hpp"
#include "stress_rounds.hpp"
#include "stress_test_util.hpp"

using namespace kit_test;
using namespace stress_test;

namespace {

run_outcome stress(const std::vector<std::string>& args, const run_options& limits = {}) {
    std::vector<std::string> argv = {bin("stress")};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv, "", limits);
}

// The number after "NAME " in the summary line.
uint64_t accepted_by(const std::string& out, const std::string& name) {
    const std::size_t at = out.find(name + " ");
    return at == std::string::npos ? 0 : std::stoull(out.substr(at + name.size() + 1));
}

// A tools directory of links to the real tools, with `replaced` a shell script of `body`.
void tools_with_script(const scratch_dir& d, const std::string& replaced, const std::string& body) {
    tools_with_stand_in(d, "");
    fs::remove(d / replaced);
    spit(d / replaced, "#!/bin/sh\n" + body);
    fs::permissions(d / replaced, fs::perms::owner_all);
}

}  // namespace

TEST(Stress, RealGatesAgree) {
    run_outcome r = stress({"1", "60", "40"});
    EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
    EXPECT_TRUE(has(
        r.out, "treekit stress: 60 rounds (seed 1, n <= 40), no fault; accepted by gate_full 60, "))
        << r.out;
    // n up to 600: gate_50 and gate_500 must refuse what exceeds their bounds, with their check.
    r = stress({"--min-n", "30", "2", "40", "600"});
    EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
    EXPECT_TRUE(has(r.out, "(seed 2, 30 <= n <= 600)")) << r.out;
}

TEST(Stress, FaultIsPrintedSavedReproducibleAndTheSameForEveryJobs) {
    scratch_dir tools, save1, save8;
    tools_with_stand_in(tools, "gate_50");
    // gate_50 misbehaves on n = 23 only, and is the real gate otherwise.
    scoped_env e{{"STAND_IN_REAL", bin("gate_50")}, {"STAND_IN_N", "23"}};
    const run_outcome r =
        stress({"--tools", tools.path, "--save", save1.path, "-j", "1", "5", "3000", "30"});
    const run_outcome r8 =
        stress({"--tools", tools.path, "--save", save8.path, "--jobs=8", "5", "3000", "30"});
    ASSERT_EQ(r.exit_status, 1) << r.out << r.err;
    EXPECT_EQ(r8.exit_status, 1);
    const std::string head = "treekit stress: fault in round ";
    ASSERT_EQ(r.out.compare(0, head.size(), head), 0) << r.out;
    const std::string round = r.out.substr(head.size(), r.out.find(' ', head.size()) - head.size());
    EXPECT_NE(round, "1");
    const std::string saved = save1 / ("stress-5-" + round + ".txt");
    // Everything but the folder named in the last line is the same.
    EXPECT_EQ(r.out.substr(0, r.out.rfind("input saved as ")),
              r8.out.substr(0, r8.out.rfind("input saved as ")));
    EXPECT_TRUE(has(r.out, "(n = 23): treekit gen ")) << r.out;
    EXPECT_TRUE(has(r.out, "  gate_50       expected accept     exit 0   out: 0\n")) << r.out;
    EXPECT_TRUE(has(r.out, "\nfault: the sums differ\ninput saved as " + saved + "\n")) << r.out;

    // The first line names the `treekit gen` command that rebuilds the saved input, run here by
    // the generator's old name (the same command).
    const std::string gen = "treekit gen ";
    const std::size_t cmd_at = r.out.find(gen) + gen.size();
    std::istringstream cmd(r.out.substr(cmd_at, r.out.find('\n') - cmd_at));
    std::vector<std::string> argv = {bin("gen_tree")};
    for (std::string a; cmd >> a;) argv.push_back(a);
    ASSERT_EQ(argv.size(), 5u);
    EXPECT_EQ(run(argv).out, slurp(saved));
    EXPECT_EQ(slurp(saved), slurp(save8 / ("stress-5-" + round + ".txt")));
}

TEST(Stress, JsonTellsWhatTheTextTells) {
    using nlohmann::json;
    // No fault: the settings and the accept counts of the summary line.
    const std::vector<std::string> args = {
        "--families", "chain,binary,elongated:-3", "--labels", "dfs", "--min-n", "3", "4", "80",
        "700"};
    std::vector<std::string> with_json = args;
    with_json.insert(with_json.begin(), "--json");
    const run_outcome text = stress(args), doc = stress(with_json);
    ASSERT_EQ(text.exit_status, 0) << text.out << text.err;
    ASSERT_EQ(doc.exit_status, 0) << doc.err;
    const json d = json::parse(doc.out);
    EXPECT_EQ(d["seed"], 4);
    EXPECT_EQ(d["rounds"], 80);
    EXPECT_EQ(d["rounds_run"], 80);
    EXPECT_EQ(d["min_n"], 3);
    EXPECT_EQ(d["max_n"], 700);
    EXPECT_EQ(d["families"], json({"chain", "binary", "elongated:-3"}));
    EXPECT_EQ(d["labels"], json({"dfs"}));
    EXPECT_TRUE(d["fault"].is_null());
    EXPECT_TRUE(d["stopped"].is_null());
    ASSERT_EQ(d["accepted"].size(), 4u);
    for (const auto& g : d["accepted"].items())
        EXPECT_EQ(g.value(), accepted_by(text.out, g.key())) << g.key() << "\n" << text.out;
    EXPECT_TRUE(stress({"--json", "1", "2"}).out.find("\"families\": null") != std::string::npos);

    // A fault: each tool's line of the text against its entry.
    scratch_dir tools, save_text, save_json;
    tools_with_stand_in(tools, "gate_50");
    scoped_env e{{"STAND_IN_REAL", bin("gate_50")}, {"STAND_IN_N", "23"}};
    const run_outcome ft =
        stress({"--tools", tools.path, "--save", save_text.path, "-j", "3", "5", "3000", "30"});
    const run_outcome fj = stress(
        {"--json", "--tools", tools.path, "--save", save_json.path, "-j", "2", "5", "3000", "30"});
    ASSERT_EQ(ft.exit_status, 1) << ft.out;
    ASSERT_EQ(fj.exit_status, 1) << fj.out << fj.err;
    const json f = json::parse(fj.out);
    const json& fault = f["fault"];
    const std::string round = std::to_string(fault["round"].get<uint64_t>());
    EXPECT_EQ(f["rounds_run"], fault["round"]);
    EXPECT_TRUE(has(ft.out, "treekit stress: fault in round " + round +
                                " (n = 23): " + fault["command"].get<std::string>() + "\n"))
        << ft.out;
    EXPECT_EQ(fault["n"], 23);
    EXPECT_EQ(fault["reasons"], json({"the sums differ"}));
    EXPECT_TRUE(has(ft.out, "\nfault: the sums differ\n"));
    EXPECT_EQ(fault["saved"], save_json / ("stress-5-" + round + ".txt"));
    EXPECT_EQ(slurp(fault["saved"]), slurp(save_text / ("stress-5-" + round + ".txt")));
    // The rounds before the fault are counted.
    EXPECT_EQ(f["accepted"]["gate_full"], fault["round"].get<uint64_t>() - 1);
    std::istringstream lines(ft.out);
    std::string line;
    std::getline(lines, line);
    ASSERT_EQ(fault["tools"].size(), 5u);
    for (const json& t : fault["tools"]) {
        ASSERT_TRUE(std::getline(lines, line));
        const std::string name = t["tool"], expected = t["expected"], ended = t["ended"];
        EXPECT_EQ(line.compare(0, 2 + name.size(), "  " + name), 0) << line;
        EXPECT_TRUE(has(line, " expected " + expected)) << line;
        EXPECT_TRUE(has(line, "  " + ended + "  ")) << line;
        EXPECT_EQ(t["exit_status"], ended == "exit 0" ? json(0) : json(1)) << line;
        EXPECT_TRUE(t["signal"].is_null());
        EXPECT_FALSE(t["timed_out"].get<bool>());
        if (expected == "refuse") {
            EXPECT_EQ(t["out"], "");
            EXPECT_TRUE(has(line, "err: " + t["err"].get<std::string>().substr(0, 30))) << line;
            EXPECT_FALSE(t["expected_check"].get<std::string>().empty());
        } else {
            EXPECT_EQ(t["err_bytes"], 0);
            EXPECT_TRUE(has(line, "out: " + t["out"].get<std::string>().substr(0, 1))) << line;
        }
    }
    EXPECT_EQ(fault["tools"][3]["out"], "0\\n");  // the stand-in's wrong sum, escaped
    EXPECT_EQ(fault["tools"][4]["expected"], "height");
    EXPECT_TRUE(
        has(ft.out, " expected height " + std::to_string(fault["tools"][4]["height"].get<int>())));
}

TEST(Stress, NonNumberFromTheOnlyAcceptingGateIsAFault) {
    scratch_dir tools, save;
    tools_with_stand_in(tools, "gate_full");
    scoped_env e{{"STAND_IN_MODE", "word"}};
    // n in 501..600, random trees: only gate_full's subtask holds them.
    const run_outcome r = stress({"--tools", tools.path, "--save", save.path, "--min-n", "501",
                                  "--families", "random,chain", "1", "5", "600"});
    EXPECT_EQ(r.exit_status, 1) << r.out;
    EXPECT_TRUE(has(r.out, "fault in round 1 ")) << r.out;
    EXPECT_TRUE(has(r.out, "fault: gate_full does not print one integer line\n")) << r.out;
}

TEST(Stress, GateThatAlsoWritesOnStandardErrorIsBlamedForThat) {
    scratch_dir tools;
    tools_with_script(tools, "gate_full", bin("gate_full") + "\necho 'a note' >&2\n");
    const run_outcome r = stress({"--tools", tools.path, "--save", tools.path, "1", "3", "40"});
    EXPECT_EQ(r.exit_status, 1) << r.out;
    EXPECT_TRUE(has(r.out,
                    "fault: gate_full prints one integer line but also writes on standard "
                    "error\n"))
        << r.out;
}

TEST(Stress, NoRoundWithTwoAcceptingGatesIsNothingCrossChecked) {
    // n in 1000..1100: only gate_full's subtask holds the trees, and a gate_full that always
    // prints 0 meets no other sum.
    scratch_dir tools;
    tools_with_stand_in(tools, "gate_full");
    const std::vector<std::string> args = {"--tools", tools.path, "--min-n", "1000",
                                           "1",       "4",        "1100"};
    const run_outcome r = stress(args);
    EXPECT_EQ(r.exit_status, 1) << r.out << r.err;
    EXPECT_TRUE(has(r.out,
                    "treekit stress: 4 rounds (seed 1, 1000 <= n <= 1100), nothing cross-checked: "
                    "no round had two gates that accept it"))
        << r.out;
    std::vector<std::string> with_json = args;
    with_json.insert(with_json.begin(), "--json");
    const run_outcome j = stress(with_json);
    EXPECT_EQ(j.exit_status, 1);
    const nlohmann::json d = nlohmann::json::parse(j.out);
    EXPECT_EQ(d["cross_checked"], 0);
    EXPECT_TRUE(d["fault"].is_null());
    EXPECT_EQ(d["accepted"]["gate_full"], 4);
    // The real gates at n <= 40 cross-check every round.
    EXPECT_EQ(nlohmann::json::parse(stress({"--json", "1", "30", "40"}).out)["cross_checked"], 30);
}

TEST(Stress, StopSignalKillsTheToolsAtOnce) {
    for (const int sig : {SIGINT, SIGTERM}) {
        // gate_50 records its pid and hangs far beyond the run's patience; a stop must not
        // wait for its --timeout, and must leave none of them running.
        scratch_dir tools, d;
        tools_with_script(tools, "gate_50", "echo $$ >" + d / "pid.$$" + "\nexec sleep 3600\n");
        const pid_t pid =
            start_stress(d, {"--tools", tools.path, "--timeout", "3600", "-j", "2", "1", "9"});
        ASSERT_GT(pid, 0);
        // Up to a minute: a loaded machine (a sanitizer build beside other tests) starts slowly.
        for (int t = 0; t < 6000 && recorded_pids(d).empty(); ++t) usleep(10 * 1000);
        kill(pid, sig);
        ASSERT_FALSE(recorded_pids(d).empty());
        EXPECT_EQ(exit_status_within(pid, 60), 128 + sig) << slurp(d / "err");
        EXPECT_EQ(slurp(d / "out"), "stopped after 0 rounds: no fault\n");
        for (pid_t p : recorded_pids(d)) EXPECT_TRUE(gone(p)) << p;
    }
}

TEST(Stress, HangingGateTimesOut) {
    scratch_dir tools, save;
    tools_with_stand_in(tools, "gate_binary");
    scoped_env e{{"STAND_IN_MODE", "hang"}};
    const run_outcome r =
        stress({"--tools", tools.path, "--save", save.path, "--timeout", "1", "1", "3"});
    EXPECT_EQ(r.exit_status, 1) << r.out;
    EXPECT_TRUE(has(r.out, "  gate_binary   expected refuse     timed out after 1 s")) << r.out;
}

TEST(Stress, ClosedInputLostOutputAndMissingSaveDirectory) {
    run_options closed;
    closed.in = stdin_source::closed;
    const run_outcome c = stress({"1", "5"}, closed);
    EXPECT_EQ(c.exit_status, 0) << c.out << c.err;
    EXPECT_TRUE(has(c.out, "no fault")) << c.out;

    run_options full;
    full.out = stdout_target::dev_full;
    const run_outcome f = stress({"1", "10"}, full);
    EXPECT_EQ(f.exit_status, 2);
    EXPECT_TRUE(has(f.err, "No space left on device")) << f.err;

    scratch_dir d;
    const run_outcome m = stress({"--save", d / "missing", "1", "10"});
    EXPECT_EQ(m.exit_status, 2);
    EXPECT_EQ(m.out, "");  // no round ran
    EXPECT_EQ(m.err, "treekit stress: --save " + d / "missing" + " is not a directory\n");
}

TEST(Stress, SigtermStopsBetweenRounds) {
    scratch_dir d;
    const pid_t pid = start_stress(d, {"-j", "2", "1", "100000000"});
    usleep(700 * 1000);
    kill(pid, SIGTERM);
    EXPECT_EQ(exit_status_of(pid), 143);
    const std::string out = slurp(d / "out");
    EXPECT_EQ(out.compare(0, 14, "stopped after "), 0) << out;
    EXPECT_TRUE(has(out, " rounds: no fault\n")) << out;
}

TEST(Stress, KilledWorkerIsAFailure) {
    scratch_dir d;
    const pid_t pid = start_stress(d, {"-j", "3", "1", "100000000"});
    usleep(500 * 1000);
    // The workers are stress's children; kill one of them.
    std::istringstream children(
        slurp("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children"));
    pid_t worker = 0;
    children >> worker;
    ASSERT_GT(worker, 0);
    kill(worker, SIGKILL);
    EXPECT_EQ(exit_status_of(pid), 2);
    EXPECT_EQ(slurp(d / "out"), "");
    EXPECT_TRUE(has(slurp(d / "err"), " ended early (SIGKILL)\n")) << slurp(d / "err");
}

TEST(Stress, SmallSubtasksGetTheirShareAtALargeMaxn) {
    const run_outcome r = stress({"7", "400", "100000"});
    EXPECT_EQ(r.exit_status, 0) << r.out;
    EXPECT_GE(accepted_by(r.out, "gate_50"), 70u) << r.out;
    EXPECT_GE(accepted_by(r.out, "gate_500"), 150u) << r.out;
    EXPECT_TRUE(has(stress({"1", "1", "100001"}).err, "warning: MAXN 100001 is above 100000"));
}

TEST(Stress, DrawDependsOnSeedAndRoundAlone) {
    round_space s;
    s.seed = 9;
    s.max_n = 100000;
    s.min_n = 3;
    s.families = {{family::binary, 0}, {family::star, 0}};
    s.labellings = {labelling::dfs};
    for (uint64_t round : {1u, 2u, 77u}) {
        const stress_round a = draw_round(s, round), b = draw_round(s, round);
        EXPECT_EQ(a.command(), b.command());
        EXPECT_GE(a.n, 3u);
        EXPECT_LE(a.n, 100000u);
        EXPECT_TRUE(fits(a.family, a.n)) << a.command();
        EXPECT_TRUE(a.family.f == family::binary || a.family.f == family::star);
        EXPECT_EQ(a.labels, labelling::dfs);
    }
    EXPECT_NE(draw_round(s, 1).command(), draw_round(s, 2).command());
}

TEST(Stress, BadArgumentsAreNamed) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, "SEED"},
        {{"1"}, "ROUNDS"},
        {{"x", "5"}, "x"},
        {{"1", "0"}, "0"},
        {{"1", "5", "0"}, "0"},
        {{"1", "5", "10000001"}, "10000001"},
        {{"1", "5", "10", "4"}, "4"},
        {{"--fast", "1", "5"}, "--fast"},
        {{"--families", "chain,tree", "1", "5"}, "unknown family 'tree'; accepted: chain, star"},
        {{"--labels", "sorted", "1", "5"}, "unknown labelling 'sorted'"},
        {{"--min-n", "50", "1", "5", "10"}, "--min-n 50 is above MAXN 10"},
        {{"--families", "binary", "--min-n", "40", "1", "5", "50"}, "no perfect binary size"},
        {{"--reference", "gate_50", "1", "5"}, "--solution"},
        // Decimal only, each number in its range, NaN and infinities refused.
        {{"-1", "2"}, "SEED: -1 is not a whole number in 0..18446744073709551615"},
        {{"99999999999999999999", "2"}, "99999999999999999999 is not a whole number in"},
        {{"0x10", "2"}, "SEED: 0x10 is not a whole number in"},
        {{"1", "-1"}, "ROUNDS: -1 is not a whole number of rounds in 1..18446744073709551615"},
        {{"1", "5", "0x10"}, "MAXN: 0x10 is not a whole number of nodes in 1..10000000"},
        {{"--min-n", "3.0", "1", "5"}, "--min-n: 3.0 is not a whole number of nodes in"},
        {{"--timeout", "nan", "1", "5"},
         "--timeout: nan is not a number of seconds in 0.001..86400"},
        {{"--solution", "x", "--shrink-time", "nan", "1", "5"},
         "--shrink-time: nan is not a number of seconds in 0..1000000"},
        {{"--solution", "x", "--time-limit", "inf", "1", "5"},
         "--time-limit: inf is not a number of seconds in 0.001..100000"},
        {{"--solution", "x", "--shrink-tries", "1e3", "1", "5"},
         "--shrink-tries: 1e3 is not a whole number of trees in 0..1000000000"},
        {{"--solution", "x", "--memory-limit", "0", "1", "5"},
         "--memory-limit: 0 is not a whole number of MiB in 1..1048576"},
        {{"--solution", "x", "--stack-limit", "-8", "1", "5"},
         "--stack-limit: -8 is not a whole number of MiB in 1..1048576"},
    };
    for (const auto& c : cases) {
        const run_outcome r = stress(c.first);
        EXPECT_EQ(r.exit_status, 2) << c.second;
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(has(r.err, c.second)) << r.err;
    }
    scratch_dir empty;
    EXPECT_EQ(stress({"--tools", empty.path, "1", "5"}).exit_status, 2);
}
