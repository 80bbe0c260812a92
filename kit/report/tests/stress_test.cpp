// stress as a process: the real gates agree over rounds that cross the small gates' bounds;
// with a stand-in gate the first fault is saved, reproducible with gen_tree, and exits 1;
// bad arguments give status 2.
#include <gtest/gtest.h>

#include <sstream>

#include "kit_test_util.hpp"

using namespace kit_test;

TEST(Stress, RealGatesAgree) {
    run_result r = run({bin("stress"), "1", "60", "40"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.compare(0, 45, "stress: 60 rounds (seed 1, n <= 40), no fault"), 0) << r.out;
    // n up to 600: gate_50 and gate_500 must refuse what exceeds their bounds.
    r = run({bin("stress"), "2", "12", "600"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
}

TEST(Stress, FirstFaultIsSavedAndReproducible) {
    scratch_dir tools, save;
    tools_with_stand_in(tools, "gate_50");
    const run_result r =
        run({bin("stress"), "--tools", tools.path, "--save", save.path, "5", "10", "30"});
    ASSERT_EQ(r.status, 1) << r.out << r.err;
    const std::string saved = save / "stress-5-1.txt";
    EXPECT_NE(r.out.find("input saved as " + saved + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("fault: the sums differ\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  gate_50       expected accept     exit 0   out: 0\n"),
              std::string::npos)
        << r.out;

    // The first line names the gen_tree command that rebuilds the saved input.
    const std::string head = "stress: fault in round 1: gen_tree ";
    ASSERT_EQ(r.out.compare(0, head.size(), head), 0) << r.out;
    std::istringstream cmd(r.out.substr(head.size(), r.out.find('\n') - head.size()));
    std::vector<std::string> argv = {bin("gen_tree")};
    for (std::string a; cmd >> a;) argv.push_back(a);
    ASSERT_EQ(argv.size(), 5u);
    const run_result again = run(argv);
    EXPECT_EQ(again.out, slurp(saved));
    EXPECT_EQ(run_program({bin("gate_full")}, saved).status, 0);
}

TEST(Stress, BadArgumentsGiveUsage) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"1"},
        {"x", "5"},
        {"1", "0"},
        {"1", "5", "0"},
        {"1", "5", "10000001"},
        {"1", "5", "10", "4"},
        {"--fast", "1", "5"},
    };
    for (const auto& args : cases) {
        std::vector<std::string> argv = {bin("stress")};
        argv.insert(argv.end(), args.begin(), args.end());
        const run_result r = run(argv);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("usage: stress"), std::string::npos);
    }
    scratch_dir empty;
    EXPECT_EQ(run({bin("stress"), "--tools", empty.path, "1", "5"}).status, 2);
}
