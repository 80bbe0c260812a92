// stress as a process: the real gates agree, also where the small gates must refuse; the first
// fault is printed before it is saved, reproducible with gen_tree, and the same for every
// --jobs; a non-number from the only accepting gate and a hanging gate are faults; closed
// standard input, lost output, a missing --save directory and SIGTERM; the small subtasks'
// share of rounds at a large MAXN; the draw itself; bad arguments.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <sstream>

#include "kit_test_util.hpp"
#include "stress_rounds.hpp"

// Runs the stress program as a child process and judges it by exit status and printed text, so a
// change of wording in its messages breaks these tests. Two cases differ: one calls draw_round
// directly, and one spawns stress itself because it must send a signal while the run goes on. Exit
// status 0 means no fault, 1 a fault found, 2 a run that could not be done, and 143 a stop by
// SIGTERM. Cases that replace a gate fill a scratch directory first and then pass it with --tools.
extern char** environ;

using namespace kit_test;

namespace {

// The positional arguments are SEED, ROUNDS and an optional MAXN, so {"1", "60", "40"} asks for 60
// rounds from seed 1 with n up to 40.
run_outcome stress(const std::vector<std::string>& args, const run_options& limits = {}) {
    std::vector<std::string> argv = {bin("stress")};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv, "", limits);
}

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Keep it as a named local: a temporary would unset the variables before the next statement. The
// destructor removes them and does not bring back an earlier value. The environment belongs to the
// whole process, so two of these with the same name must not overlap.
struct scoped_env {
    std::vector<std::string> names;
    scoped_env(std::initializer_list<std::pair<const char*, std::string>> vars) {
        for (const auto& v : vars) {
            setenv(v.first, v.second.c_str(), 1);
            names.push_back(v.first);
        }
    }
    ~scoped_env() {
        for (const std::string& n : names) unsetenv(n.c_str());
    }
};

// The number after "NAME " in the summary line.
uint64_t accepted_by(const std::string& out, const std::string& name) {
    // The space after the name keeps gate_50 from matching inside "gate_500 ".
    const std::size_t at = out.find(name + " ");
    // stoull stops at the first non-digit, so "gate_full 60, " gives 60. A missing name gives 0,
    // which fails a lower bound check instead of throwing.
    return at == std::string::npos ? 0 : std::stoull(out.substr(at + name.size() + 1));
}

}  // namespace

TEST(Stress, RealGatesAgree) {
    run_outcome r = stress({"1", "60", "40"});
    EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
    // With n <= 40 each tree is within gate_full's bound, so its count must equal the 60 rounds.
    EXPECT_TRUE(
        has(r.out, "stress: 60 rounds (seed 1, n <= 40), no fault; accepted by gate_full 60, "))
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
    // An assertion, because the lines below cut the round number and the command out of a fault
    // report.
    ASSERT_EQ(r.exit_status, 1) << r.out << r.err;
    EXPECT_EQ(r8.exit_status, 1);
    const std::string head = "stress: fault in round ";
    ASSERT_EQ(r.out.compare(0, head.size(), head), 0) << r.out;
    // Takes the text between the head and the next space: "stress: fault in round 12 (n = 23)"
    // would give "12".
    const std::string round = r.out.substr(head.size(), r.out.find(' ', head.size()) - head.size());
    // A fault in round 1 would show little about --jobs, as no earlier round could finish out of
    // order.
    EXPECT_NE(round, "1");
    const std::string saved = save1 / ("stress-5-" + round + ".txt");
    // Everything but the folder named in the last line is the same.
    EXPECT_EQ(r.out.substr(0, r.out.rfind("input saved as ")),
              r8.out.substr(0, r8.out.rfind("input saved as ")));
    EXPECT_TRUE(has(r.out, "(n = 23): gen_tree ")) << r.out;
    EXPECT_TRUE(has(r.out, "  gate_50       expected accept     exit 0   out: 0\n")) << r.out;
    EXPECT_TRUE(has(r.out, "\nfault: the sums differ\ninput saved as " + saved + "\n")) << r.out;

    // The first line names the gen_tree command that rebuilds the saved input.
    const std::size_t cmd_at = r.out.find("gen_tree ");
    // 9 is the length of "gen_tree ", so the stream holds just the arguments, up to the end of the
    // first line.
    std::istringstream cmd(r.out.substr(cmd_at + 9, r.out.find('\n') - cmd_at - 9));
    std::vector<std::string> argv = {bin("gen_tree")};
    for (std::string a; cmd >> a;) argv.push_back(a);
    // The program and four arguments; a changed command format stops the test here, before
    // gen_tree is run with the wrong ones.
    ASSERT_EQ(argv.size(), 5u);
    EXPECT_EQ(run(argv).out, slurp(saved));
    EXPECT_EQ(slurp(saved), slurp(save8 / ("stress-5-" + round + ".txt")));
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

TEST(Stress, HangingGateTimesOut) {
    scratch_dir tools, save;
    tools_with_stand_in(tools, "gate_binary");
    scoped_env e{{"STAND_IN_MODE", "hang"}};
    const run_outcome r =
        stress({"--tools", tools.path, "--save", save.path, "--timeout", "1", "1", "3"});
    EXPECT_EQ(r.exit_status, 1) << r.out;
    // The gate was expected to refuse, yet a timeout must not count as a refusal, or a hanging
    // gate would pass here.
    EXPECT_TRUE(has(r.out, "  gate_binary   expected refuse     timed out after 1 s")) << r.out;
}

TEST(Stress, ClosedInputLostOutputAndMissingSaveDirectory) {
    run_options closed;
    closed.in = stdin_source::closed;
    // With descriptor 0 closed, the next file or pipe a process opens gets number 0, so code that
    // sets up pipes for its children has to cope with that.
    const run_outcome c = stress({"1", "5"}, closed);
    EXPECT_EQ(c.exit_status, 0) << c.out << c.err;
    EXPECT_TRUE(has(c.out, "no fault")) << c.out;

    run_options full;
    full.out = stdout_target::dev_full;
    const run_outcome f = stress({"1", "10"}, full);
    // Writes to /dev/full fail with ENOSPC. With buffered output the error may surface as late as
    // the final flush, so a run without a fault must still end with 2.
    EXPECT_EQ(f.exit_status, 2);
    EXPECT_TRUE(has(f.err, "No space left on device")) << f.err;

    scratch_dir d;
    const run_outcome m = stress({"--save", d / "missing", "1", "10"});
    EXPECT_EQ(m.exit_status, 2);
    EXPECT_EQ(m.out, "");  // no round ran
    EXPECT_EQ(m.err, "stress: --save " + d / "missing" + " is not a directory\n");
}

TEST(Stress, SigtermStopsBetweenRounds) {
    scratch_dir d;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, (d / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    const std::string path = bin("stress");
    std::vector<std::string> args = {path, "-j", "2", "1", "100000000"};
    std::vector<char*> argv;
    // These pointers refer into the strings of args, so args must be complete before this loop and
    // stay unchanged until the spawn.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns an error number instead of setting errno; 0 is success.
    ASSERT_EQ(posix_spawn(&pid, path.c_str(), &fa, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    // Gives stress 0.7 s to start and get through some rounds; the 100000000 rounds asked for keep
    // it busy well beyond that.
    usleep(700 * 1000);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    // Death by the signal itself would make WIFEXITED false; stress has to catch SIGTERM and exit
    // on its own.
    ASSERT_TRUE(WIFEXITED(status));
    // 128 + 15, the shell's convention for SIGTERM.
    EXPECT_EQ(WEXITSTATUS(status), 143);
    const std::string out = slurp(d / "out");
    EXPECT_EQ(out.compare(0, 14, "stopped after "), 0) << out;
    EXPECT_TRUE(has(out, " rounds: no fault\n")) << out;
}

TEST(Stress, SmallSubtasksGetTheirShareAtALargeMaxn) {
    const run_outcome r = stress({"7", "400", "100000"});
    EXPECT_EQ(r.exit_status, 0) << r.out;
    // Drawing n evenly up to 100000 would give gate_50 about 400 * 50 / 100000 = 0.2 rounds and
    // gate_500 about 2. The limits of 70 and 150 out of 400 therefore hold only if small n is
    // drawn far more often.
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
    // Round 77 is drawn without rounds 3 to 76 before it, so a draw cannot lean on state left by
    // earlier ones.
    for (uint64_t round : {1u, 2u, 77u}) {
        const stress_round a = draw_round(s, round), b = draw_round(s, round);
        EXPECT_EQ(a.command(), b.command());
        EXPECT_GE(a.n, 3u);
        EXPECT_LE(a.n, 100000u);
        EXPECT_TRUE(fits(a.family, a.n)) << a.command();
        EXPECT_TRUE(a.family.f == family::binary || a.family.f == family::star);
        EXPECT_EQ(a.labels, labelling::dfs);
    }
    // Without this, a draw that ignored the round number would pass the loop above.
    EXPECT_NE(draw_round(s, 1).command(), draw_round(s, 2).command());
}

TEST(Stress, BadArgumentsAreNamed) {
    // Each pair holds the arguments and a piece of text the error must contain. In the binary
    // case, perfect trees have 2^k - 1 vertices: 31 is below 40 and 63 above 50, so no size is
    // left. A MAXN of 10000001 is refused, whereas 100001 above merely warns.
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
    };
    for (const auto& c : cases) {
        const run_outcome r = stress(c.first);
        EXPECT_EQ(r.exit_status, 2) << c.second;
        // Arguments must be rejected before anything reaches standard output.
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(has(r.err, c.second)) << r.err;
    }
    scratch_dir empty;
    EXPECT_EQ(stress({"--tools", empty.path, "1", "5"}).exit_status, 2);
}
