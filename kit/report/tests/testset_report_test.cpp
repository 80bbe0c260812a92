// testset_report as a process: the report on the fixture directory (good tests, a non-tree,
// trailing input, duplicates, skipped files), answer files, the disagreement, invalid and
// failure paths with a stand-in gate, and usage errors.
#include <gtest/gtest.h>

#include "kit_test_util.hpp"

using namespace kit_test;

namespace {

// Runs testset_report on a directory of tests and compares its table, summary, answer files and
// exit status with fixed text. The helper report() starts the real program and swaps just the
// directory the gates come from, which lets a case replace one gate; row() then picks a single
// table line out of the output. Exit status 0 means all tests are ok, 1 that some test is not, and
// 2 that the report could not be made. Cases that write files work in scratch directories, so the
// shared fixture stays as it is.
run_result report(const std::vector<std::string>& args, const std::string& tools = KIT_BIN_DIR) {
    std::vector<std::string> argv = {bin("testset_report"), "--tools", tools};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv);
}

// Compared byte for byte, so a new fixture file or a longer name changes column widths and counts
// too. Numbers in names sort by value: 10-cycle follows 5-binary31. Of the 8 tests, subtask full
// counts 7, without 10-cycle, and subtask 500 counts 6, as gate_500 also refuses trailing. The
// perfect binary sizes are the largest 2^k - 1 within each bound: 65535, 255 and 31.
const char fixture_report[] =
    R"(test             n   height  subtasks            sum    check     notes
1-star           5   1       full 500 50         45     ok
2-binary         7   2       full binary 500 50  124    ok
2-binary-spaced  7   2       full binary 500 50  124    ok
3-star-copy      5   1       full 500 50         45     ok
4-chain50        50  49      full 500 50         42925  ok
5-binary31       31  4       full binary 500 50  10570  ok
10-cycle         4   -       none                -      REJECTED  assert_tree(1)
trailing         3   1       full binary         13     ok        gate_500, gate_50 refuse: !(cin >> temp )

subtask full (gate_full, n <= 100000): 7 tests
  n at the bound, n = 100000              MISSING  largest: 4-chain50 (n = 50)
  chain (height n - 1), n = 100000        MISSING  largest: 4-chain50 (n = 50)
  star (height 1), n = 100000             MISSING  largest: 1-star (n = 5)
  largest perfect binary tree, n = 65535  MISSING  largest: 5-binary31 (n = 31)
  parent label at the bound, 100000       MISSING  largest: 4-chain50 (parent label = 50)
  shuffled labels, n = 100000             MISSING  largest: 4-chain50 (n = 50)

subtask binary (gate_binary, perfect binary trees, n <= 100000): 4 tests
  largest perfect binary tree, n = 65535  MISSING  largest: 5-binary31 (n = 31)
  parent label at the largest n, 65535    MISSING  largest: 5-binary31 (parent label = 27)
  shuffled labels, n = 65535              MISSING  largest: 5-binary31 (n = 31)

subtask 500 (gate_500, n <= 500): 6 tests
  n at the bound, n = 500               MISSING  largest: 4-chain50 (n = 50)
  chain (height n - 1), n = 500         MISSING  largest: 4-chain50 (n = 50)
  star (height 1), n = 500              MISSING  largest: 1-star (n = 5)
  largest perfect binary tree, n = 255  MISSING  largest: 5-binary31 (n = 31)
  parent label at the bound, 500        MISSING  largest: 4-chain50 (parent label = 50)
  shuffled labels, n = 500              MISSING  largest: 4-chain50 (n = 50)

subtask 50 (gate_50, n <= 50): 6 tests
  n at the bound, n = 50               yes      4-chain50
  chain (height n - 1), n = 50         yes      4-chain50
  star (height 1), n = 50              MISSING  largest: 1-star (n = 5)
  largest perfect binary tree, n = 31  yes      5-binary31
  parent label at the bound, 50        yes      4-chain50
  shuffled labels, n = 50              yes      4-chain50

duplicates:
  1-star, 3-star-copy: byte for byte
  2-binary, 2-binary-spaced: same after normalising white space

8 tests: 7 ok, 1 refused by every gate
)";

// The line of the report's table that starts with `name`.
std::string row(const std::string& out, const std::string& name) {
    std::size_t at = 0;
    while (at < out.size()) {
        const std::size_t end = out.find('\n', at);
        // On a last line without a newline, end is npos; npos - at still reaches to the end of the
        // text.
        const std::string line = out.substr(at, end - at);
        // The added space makes the whole name match, so "1-star" does not find "1-star.out".
        // Lines of the duplicates list start with blanks and cannot match.
        if (line.compare(0, name.size() + 1, name + " ") == 0) return line;
        // Needed for the loop to end: npos + 1 wraps to 0 and would start again at the first line.
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return "";
}

}  // namespace

TEST(TestsetReport, FixtureRowsSummaryAndDuplicates) {
    // The fixture also holds a hidden file and a stale 1-star.out; both are skipped.
    const run_result r = report({fixture_dir()});
    // Covers the skipped files as well, since an extra row or a different total would break the
    // equality.
    EXPECT_EQ(r.out, fixture_report);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 1);  // 10-cycle is refused by every gate
}

TEST(TestsetReport, AnswersAreWrittenNextToTheTests) {
    scratch_dir d;
    // Works on a copy because answers are written beside the tests. The stale 1-star.out comes
    // along, which the check on replacement below relies on.
    for (const auto& e : fs::directory_iterator(fixture_dir()))
        fs::copy_file(e.path(), d / e.path().filename().string());
    // The one fixture test that all gates refuse; with it the status would be 1 rather than 0.
    fs::remove(d / "10-cycle");

    run_result r = report({"--answers", d.path});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(slurp(d / "1-star.out"), "45\n");  // the stale answer is replaced
    EXPECT_EQ(slurp(d / "4-chain50.out"), "42925\n");
    EXPECT_EQ(slurp(d / "trailing.out"), "13\n");
    EXPECT_NE(r.out.find("answers: 7 written (NAME.out)"), std::string::npos) << r.out;

    // A second report skips the answers it wrote; a named suffix is used and skipped.
    const run_result again = report({"--answers=.a", d.path});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(slurp(d / "2-binary.a"), "124\n");
    EXPECT_EQ(row(again.out, "1-star"), row(r.out, "1-star"));
    // This run writes the suffix .a, yet .out files must still not be taken for tests.
    EXPECT_EQ(row(again.out, "1-star.out"), "");
    // Still 7, although the directory now also holds the answers of the first run.
    EXPECT_NE(again.out.find("7 tests: 7 ok\n"), std::string::npos) << again.out;

    // A test every gate refuses gets no answer file.
    spit(d / "9-bad", "2 2\n");
    EXPECT_EQ(report({"--answers", d.path}).status, 1);
    EXPECT_FALSE(fs::exists(d / "9-bad.out"));
}

TEST(TestsetReport, StandInGateShowsDisagreementInvalidAndFailure) {
    scratch_dir tools, tests;
    // The other gates stay real, so each odd result below comes from gate_binary alone.
    tools_with_stand_in(tools, "gate_binary");  // accepts everything, prints 0
    // A root with two children is a perfect binary tree within all bounds, so all four gates
    // accept it and the sums can be compared: 13 three times against 0.
    spit(tests / "a-differ", "3\n1 1\n");
    spit(tests / "b-invalid", "2\n2\n");
    spit(tests / "c-abort", "abort\n");
    const run_result r = report({tests.path}, tools.path);
    EXPECT_EQ(r.status, 1);
    // The spacing depends on the longest name in the table, b-invalid, so renaming any of the
    // three tests may shift the expected columns.
    EXPECT_EQ(
        row(r.out, "a-differ"),
        "a-differ   3  1       full binary 500 50  -    DIFFER   gate_full 13, gate_binary 0, "
        "gate_500 13, gate_50 13");
    // One gate accepts, but gate_full's refusal decides: the test is marked INVALID even though a
    // sum is shown.
    EXPECT_EQ(row(r.out, "b-invalid"),
              "b-invalid  2  0       binary              0    INVALID  gate_full refuses: "
              "assert_tree(1)");
    // Signal 6 is SIGABRT. A crash is reported as FAILED and must not pass for a refusal.
    EXPECT_EQ(row(r.out, "c-abort"),
              "c-abort    -  -       none                -    FAILED   gate_binary signal 6");
    // The leading newline ties the match to the start of a line; 0 + 1 + 1 + 1 accounts for the 3
    // tests.
    EXPECT_NE(r.out.find("\n3 tests: 0 ok, 1 with different sums, 1 refused by gate_full but "
                         "accepted by another gate, 1 with a failed tool run\n"),
              std::string::npos)
        << r.out;
}

TEST(TestsetReport, UsageAndSetUpErrors) {
    scratch_dir empty;
    // In order: no directory, two directories, an empty suffix, a suffix with a slash, an unknown
    // option and a directory that does not exist.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {fixture_dir(), fixture_dir()},
        {"--answers=", fixture_dir()},
        {"--answers=a/b", fixture_dir()},
        {"--frobnicate", fixture_dir()},
        {empty / "missing"},
    };
    for (const auto& args : cases) {
        const run_result r = report(args);
        // The first case has no arguments, so args[0] may be read only after the check for empty.
        EXPECT_EQ(r.status, 2) << (args.empty() ? "" : args[0]);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err, "");
    }
    const run_result no_tools = report({fixture_dir()}, empty.path);
    EXPECT_EQ(no_tools.status, 2);
    // No gate exists there, yet the message is a single line that names gate_full.
    EXPECT_EQ(no_tools.err, "testset_report: no executable gate_full in " + empty.path + "\n");
}
