// treekit stress DIR through its process: each solution is stressed on the subtasks its expect
// line names and no other, the same for every --jobs; the fault is shrunk, saved in the cache's
// stress folder (replaced by the next run) or a new OUT, and the judge command it prints gives
// the same verdict; a run end is told in judge's words (a right answer with too much standard
// error is an output limit); a solution that does not compile or has a malformed expect line
// is named and makes the status 2; the help shows both forms of treekit stress; a stop leaves
// nothing staged and the last run's trees whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "kit_test_util.hpp"
#include "treekit_test.hpp"

using namespace kit_test;
using namespace treekit_test;
namespace fs = std::filesystem;

namespace {

// Right, and quadratic: per node, the intervals that miss every label of its path.
const char right_py[] = R"(import sys
w = sys.stdin.read().split()
n = int(w[0])
par = [0, 0] + [int(x) for x in w[1:n]]
t = lambda g: g * (g + 1) // 2
total = 0
for v in range(1, n + 1):
    mark = [False] * (n + 2)
    mark[0] = mark[n + 1] = True
    u = v
    while u:
        mark[u], u = True, par[u]
    missed, gap = 0, 0
    for x in range(1, n + 2):
        if mark[x]:
            missed, gap = missed + t(gap), 0
        else:
            gap += 1
    total += t(n) - missed
)";

struct stress_folder : scratch_dir {
    stress_folder() {
        fs::create_directory(*this / "solutions");
        spit(*this / "problem.yaml",
             "name: small\ntime_limit: 2\nmemory_limit: 128\n"
             "points: {full: 40, binary: 20, \"500\": 20, \"50\": 20}\n"
             "tests:\n  a: gen chain 50 1\n");
    }
    // A Python solution: `expect` its expect line ("" for none), `last` its last line.
    void python(const std::string& name, const std::string& expect, const std::string& last) {
        spit(*this / ("solutions/" + name),
             (expect.empty() ? "" : "# expect: " + expect + "\n") + right_py + last + "\n");
    }
};

run_outcome stress(const std::vector<std::string>& args) {
    std::vector<std::string> a = {"stress", "--rounds", "30", "--max-n", "200"};
    a.insert(a.end(), args.begin(), args.end());
    return treekit(a);
}

// The words after "  reproduce: treekit " in `out`.
std::vector<std::string> reproduction(const std::string& out) {
    const std::string head = "  reproduce: treekit ";
    const std::size_t at = out.find(head);
    if (at == std::string::npos) return {};
    std::istringstream line(out.substr(at + head.size(), out.find('\n', at) - at - head.size()));
    std::vector<std::string> words;
    for (std::string w; line >> w;) words.push_back(w);
    return words;
}

}  // namespace

TEST(TreekitStress, EachSolutionOnTheSubtasksItExpects) {
    stress_folder f;
    // Wrong on a node with exactly three children, and right on trees of up to 50 nodes only.
    f.python("three.py", "500, 50",
             "print(total + (3 in [par[2:].count(v) for v in range(n + 1)]))");
    f.python("small.py", "50", "print(total if n <= 50 else 0)");
    f.python("none.py", "none", "print(total)");
    f.python("plain.py", "", "print(total)");
    const run_outcome one = stress({"--jobs", "1", f.path});
    const run_outcome many = stress({"--jobs", "4", f.path});
    ASSERT_EQ(one.exit_status, 1) << one.out << one.err;
    EXPECT_EQ(many.out, one.out);
    for (const char* line :
         {"none.py: skipped: it expects to pass no subtask (expect: none)\n",
          "plain.py: skipped: no expect line\n",
          "small.py (expects 50): 30 rounds in 50, no fault\n",
          "three.py (expects 500, 50): WA in round ", "  fault: wrong answer: expected ",
          ", one-minimal):\n    4\n    1 1 1\n  expected (gate_500): 26\n"
          "  actual (three.py): 27\n",
          "\ntreekit stress: 2 of 4 solutions stressed, 2 skipped: 1 failed (three.py)\n"})
        EXPECT_TRUE(has(one.out, line)) << line << "\n" << one.out;

    // The shrunk tree in the cache's stress folder, and judge on it says the same.
    const fs::path saved = f / ".treekit/stress/three.py";
    ASSERT_TRUE(fs::is_directory(saved)) << one.out;
    ASSERT_EQ(std::distance(fs::directory_iterator(saved), fs::directory_iterator()), 1);
    EXPECT_EQ(slurp(fs::directory_iterator(saved)->path().string()), "4\n1 1 1\n");
    const std::vector<std::string> judge = reproduction(one.out);
    ASSERT_EQ(judge.size(), 7u) << one.out;
    EXPECT_EQ(judge[0], "judge");
    EXPECT_EQ(std::vector<std::string>(judge.begin() + 1, judge.begin() + 5),
              (std::vector<std::string>{"--time-limit", "2", "--memory-limit", "128"}));
    const run_outcome again = treekit(judge);
    EXPECT_TRUE(has(again.out, ": WA, expected 26, got 27\n")) << again.out << again.err;

    // Fixed, the next run finds nothing and leaves no tree of the last one behind.
    f.python("three.py", "500, 50", "print(total)");
    const run_outcome fixed = stress({f.path});
    EXPECT_EQ(fixed.exit_status, 0) << fixed.out << fixed.err;
    EXPECT_TRUE(has(fixed.out,
                    "three.py (expects 500, 50): 30 rounds (15 in 500, 15 in 50), "
                    "no fault\n"))
        << fixed.out;
    EXPECT_FALSE(fs::exists(saved));
    EXPECT_TRUE(fs::is_directory(f / ".treekit/stress"));
}

TEST(TreekitStress, SavesIntoANewFolderOnly) {
    stress_folder f;
    scratch_dir d;
    f.python("three.py", "50", "print(total + (3 in [par[2:].count(v) for v in range(n + 1)]))");
    const std::string out = d / "trees";
    const run_outcome r = stress({"--save", out, f.path});
    EXPECT_EQ(r.exit_status, 1) << r.out << r.err;
    EXPECT_TRUE(has(r.out, "  saved: " + out + "/three.py/stress-1-")) << r.out;
    EXPECT_EQ(std::distance(fs::directory_iterator(out + "/three.py"), fs::directory_iterator()),
              1);
    EXPECT_FALSE(fs::exists(f / ".treekit/stress"));
    const run_outcome twice = stress({"--save", out, f.path});
    EXPECT_EQ(twice.exit_status, 2);
    EXPECT_EQ(twice.err, "treekit stress: --save " + out +
                             " exists (the failing trees go into a new folder)\n");
    for (const fs::directory_entry& e : fs::directory_iterator(d.path))
        EXPECT_EQ(e.path().filename(), "trees");  // nothing staged left beside it
}

// One classifier: a right answer cut off for too much standard error is an output limit, in
// stress as in judge, not a crash by SIGKILL.
TEST(TreekitStress, ARunEndsInJudgesWords) {
    stress_folder f;
    f.python("loud.py", "50", "print(total)\nsys.stderr.write('x' * (1 << 20))");
    const run_outcome r = stress({f.path});
    EXPECT_EQ(r.exit_status, 1) << r.out << r.err;
    EXPECT_TRUE(has(r.out, "loud.py (expects 50): RTE in round 1 (subtask 50): ")) << r.out;
    EXPECT_TRUE(
        has(r.out, "  fault: crash: output limit (standard error beyond 64 KiB) (gate_50: "))
        << r.out;
    const run_outcome judge = treekit(reproduction(r.out));
    EXPECT_TRUE(has(judge.out, ": RTE, output limit (standard error beyond 64 KiB)\n"))
        << judge.out << judge.err;
}

TEST(TreekitStress, BuildErrorsAreNamedAndTheHelpShowsBothForms) {
    stress_folder f;
    f.python("right.py", "full, 500", "print(total)");
    f.python("typo.py", "5000", "print(total)");
    spit(f / "solutions/broken.cpp", "// expect: full\nint main( {\n");
    const run_outcome r = stress({f.path});
    EXPECT_EQ(r.exit_status, 2) << r.out << r.err;
    EXPECT_TRUE(has(r.out, "broken.cpp: CE, not stressed: ")) << r.out;
    EXPECT_TRUE(has(r.out,
                    "typo.py: not stressed: expect: unknown subtask '5000' (full, binary, "
                    "500, 50, or none)\n"))
        << r.out;
    EXPECT_TRUE(has(r.out,
                    "right.py (expects full, 500): 30 rounds (15 in full, 15 in 500), no "
                    "fault\n"))
        << r.out;
    EXPECT_TRUE(has(r.out, "treekit stress: 1 of 3 solutions stressed, 2 skipped: no fault\n"));

    const run_outcome help = treekit({"stress", "--help"});
    EXPECT_EQ(help.exit_status, 0);
    EXPECT_TRUE(has(help.out, "Usage: treekit stress [OPTIONS] DIR\n")) << help.out;
    EXPECT_TRUE(has(help.out, "[OPTIONS] SEED ROUNDS [MAXN]\n")) << help.out;
    const run_outcome table = treekit({"--subcommands"});
    EXPECT_TRUE(has(table.out, "\nstress\tstress a problem folder's solutions")) << table.out;
    // Without a problem folder among its arguments it is the stress of the rounds.
    const run_outcome rounds = treekit({"stress", f / "solutions"});
    EXPECT_EQ(rounds.exit_status, 2);
    EXPECT_TRUE(has(rounds.err, "SEED")) << rounds.err;
}

// A stop while a solution hangs: the run ends at once with 143, nothing staged is left behind
// and the last run's trees stay as they were.
TEST(TreekitStress, AStopLeavesTheLastRunsTrees) {
    stress_folder f;
    spit(f / "solutions/hang.py", "# expect: 50\nimport time\ntime.sleep(60)\n");
    fs::create_directories(f / ".treekit/stress/old.py");
    spit(f / ".treekit/stress/old.py/stress-1-1-shrunk.txt", "4\n1 1 1\n");
    const std::string out = f / "out.txt";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        const std::string tk = bin("treekit");
        execl(tk.c_str(), tk.c_str(), "stress", f.path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    auto staged = [&] {
        for (const fs::directory_entry& e : fs::directory_iterator(f / ".treekit"))
            if (e.path().filename().string().rfind(".kit-staged-", 0) == 0) return true;
        return false;
    };
    for (int i = 0; i < 1000 && !staged(); ++i) usleep(10000);
    ASSERT_TRUE(staged()) << "the run never staged its folder";
    usleep(500 * 1000);  // the solution's first run is under way
    kill(child, SIGTERM);
    int st = 0;
    ASSERT_EQ(waitpid(child, &st, 0), child);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 143) << st;
    EXPECT_TRUE(has(slurp(out), "treekit stress: stopped by SIGTERM; no tree saved\n"))
        << slurp(out);
    EXPECT_FALSE(staged());
    EXPECT_EQ(slurp(f / ".treekit/stress/old.py/stress-1-1-shrunk.txt"), "4\n1 1 1\n");
}
