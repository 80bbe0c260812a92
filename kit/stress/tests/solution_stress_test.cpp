// stress --solution as a process: the off-by-one solution's first fault on trees of hundreds of
// nodes shrinks to the four-node star, printed and saved beside the original, the same for
// every --jobs; a solution that always crashes shrinks to the one-node tree and stays a crash;
// the right solution has no fault; a missing solution or reference is exit 2.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "kit_test_util.hpp"

using namespace kit_test;

namespace {

std::string solution(const std::string& name) {
    return std::string(JUDGE_SOLUTIONS_DIR) + "/" + name;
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

    // The first line names the round and the gen_tree command of the original tree, which is
    // saved beside the shrunk one.
    const std::string head = "stress: fault in round ";
    ASSERT_EQ(a.out.compare(0, head.size(), head), 0) << a.out;
    const std::string round = a.out.substr(head.size(), a.out.find(' ', head.size()) - head.size());
    const std::string stem = "stress-7-" + round;
    EXPECT_EQ(slurp(one / (stem + "-shrunk.txt")), "4\n1 1 1\n");
    const std::string original = slurp(one / (stem + ".txt"));
    EXPECT_GE(std::stoi(original), 200);
    EXPECT_NE(run({solution("three_children")}, original).out,
              run({bin("gate_full")}, original).out);
    const std::size_t gen = a.out.find("gen_tree ");
    ASSERT_NE(gen, std::string::npos);
    std::vector<std::string> argv = {bin("gen_tree")};
    std::istringstream cmd(a.out.substr(gen + 9, a.out.find(',', gen) - gen - 9));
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
