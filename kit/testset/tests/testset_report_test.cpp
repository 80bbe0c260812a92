// testset_report as a process: the whole report on the fixture directory; answers written only
// for ok tests, staged and renamed, never through a link, every old answer whole after a failed
// write; stand-in gates that disagree, hang, flood standard error; skipped entries that must
// never block; unreadable tests; trailing input and the canonical-form warnings; --strict,
// --jobs, lost output; and the MISSING hints, each run through gen_tree and the gates. A stop
// signal kills every tool at once and removes what was staged; a killed run's leftovers are
// removed by the next; long names are written through short temporaries; a test is read whole
// whatever size the file claims.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <sstream>

#include "file_write.hpp"
#include "kit_test_util.hpp"
#include "stop_signal.hpp"
#include "test_check.hpp"
#include "test_files.hpp"
#include "text.hpp"

using namespace kit_test;

namespace {

run_outcome report(const std::vector<std::string>& args,
                   const std::string& tools = KIT_BIN_DIR,
                   const run_options& limits = {}) {
    std::vector<std::string> argv = {bin("testset_report"), "--tools", tools};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv, "", limits);
}

// The line of the report that starts with `name` and a blank.
std::string row(const std::string& out, const std::string& name) {
    // The blank is part of what is compared, so "1-star" does not find a line for "1-star.out",
    // nor "c1" the line of "c10". The first match wins, and the indented lines of later sections
    // cannot match a name that starts at the margin. An empty result means the name has no row;
    // several tests check for exactly that.
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, name.size() + 1, name + " ") == 0) return line;
    return "";
}

// gen_tree's output for `args`, whole (beyond the default capture of 64 KiB).
std::string gen(const std::vector<std::string>& args) {
    // A tree of 100000 vertices has 99999 parents, each at least a digit and a separator, so about
    // 200000 bytes at the least: a capture of 65536 would cut it and the gates would then judge a
    // broken test. Only standard output is returned, so a failed run shows up as an empty or short
    // text.
    std::vector<std::string> argv = {bin("gen_tree")};
    argv.insert(argv.end(), args.begin(), args.end());
    run_options big;
    big.capture_bytes = std::size_t{64} << 20;
    return run(argv, "", big).out;
}

// The fixture copied into `d`, without the tests named in `leave_out`.
void copy_fixture(const scratch_dir& d, const std::set<std::string>& leave_out = {}) {
    // Names are matched whole: leaving out "1-star" still copies "1-star.out". The stale answer
    // and the hidden file come along unless named, and tests that count files or answers depend on
    // that.
    for (const auto& e : fs::directory_iterator(fixture_dir())) {
        const std::string name = e.path().filename().string();
        if (!leave_out.count(name)) fs::copy_file(e.path(), d / name);
    }
}

// Compared as one string, so column widths and blank lines count too, and a change to any fixture
// file has to be carried through here. Only ok tests count towards a subtask: 8 rows, but 6 tests
// under full, as 10-cycle and trailing are rejected. The perfect trees are the largest 2^k - 1
// within each bound: 65535 for 100000 (131071 is too many), 255 for 500 and 31 for 50.
const char fixture_report[] =
    R"(test             n   height  subtasks            sum    check     notes
1-star           5   1       full 500 50         45     ok
2-binary         7   2       full binary 500 50  124    ok
2-binary-spaced  7   2       full binary 500 50  124    ok        warning: tabs (line 2), extra blanks or line breaks (line 1), no final newline (line 2)
3-star-copy      5   1       full 500 50         45     ok
4-chain50        50  49      full 500 50         42925  ok
5-binary31       31  4       full binary 500 50  10570  ok
10-cycle         4   -       none                -      REJECTED  assert_tree(1)
trailing         3   1       full binary         -      REJECTED  trailing input after the last parent: 9; gate_500, gate_50 refuse: !(cin >> temp )

subtask full (gate_full, n <= 100000): 6 tests
  n at the bound, n = 100000              MISSING  largest: 4-chain50 (n = 50)             make one: treekit gen random 100000 1
  chain (height n - 1), n = 100000        MISSING  largest: 4-chain50 (n = 50)             make one: treekit gen chain 100000 1
  star (height 1), n = 100000             MISSING  largest: 1-star (n = 5)                 make one: treekit gen star 100000 1
  largest perfect binary tree, n = 65535  MISSING  largest: 5-binary31 (n = 31)            make one: treekit gen binary 65535 1
  parent label at the bound, 100000       MISSING  largest: 4-chain50 (parent label = 50)  make one: treekit gen chain 100000 1 reverse
  shuffled labels, n = 100000             MISSING  largest: 4-chain50 (n = 50)             make one: treekit gen random 100000 1 reverse

subtask binary (gate_binary, perfect binary trees, n <= 100000): 3 tests
  largest perfect binary tree, n = 65535  MISSING  largest: 5-binary31 (n = 31)             make one: treekit gen binary 65535 1
  parent label at the largest n, 65535    MISSING  largest: 5-binary31 (parent label = 27)  make one: treekit gen binary 65535 1 reverse
  shuffled labels, n = 65535              MISSING  largest: 5-binary31 (n = 31)             make one: treekit gen binary 65535 1 random

subtask 500 (gate_500, n <= 500): 6 tests
  n at the bound, n = 500               MISSING  largest: 4-chain50 (n = 50)             make one: treekit gen random 500 1
  chain (height n - 1), n = 500         MISSING  largest: 4-chain50 (n = 50)             make one: treekit gen chain 500 1
  star (height 1), n = 500              MISSING  largest: 1-star (n = 5)                 make one: treekit gen star 500 1
  largest perfect binary tree, n = 255  MISSING  largest: 5-binary31 (n = 31)            make one: treekit gen binary 255 1
  parent label at the bound, 500        MISSING  largest: 4-chain50 (parent label = 50)  make one: treekit gen chain 500 1 reverse
  shuffled labels, n = 500              MISSING  largest: 4-chain50 (n = 50)             make one: treekit gen random 500 1 reverse

subtask 50 (gate_50, n <= 50): 6 tests
  n at the bound, n = 50               yes      4-chain50
  chain (height n - 1), n = 50         yes      4-chain50
  star (height 1), n = 50              MISSING  largest: 1-star (n = 5)  make one: treekit gen star 50 1
  largest perfect binary tree, n = 31  yes      5-binary31
  parent label at the bound, 50        yes      4-chain50
  shuffled labels, n = 50              yes      4-chain50

duplicates:
  1-star, 3-star-copy: byte for byte
  2-binary, 2-binary-spaced: same after normalising white space

stale answers:
  1-star.out: it says 999, the answer is 45

8 tests: 6 ok, 2 REJECTED; 1 with warnings; 1 stale answer
)";

}  // namespace

TEST(TestsetReport, FixtureRowsLimitsDuplicatesAndStaleAnswer) {
    // The fixture also holds a hidden file (left out) and a 1-star.out with a wrong answer.
    const run_outcome r = report({fixture_dir()});
    EXPECT_EQ(r.out, fixture_report);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_status, 1);  // 10-cycle and trailing are not ok
}

TEST(TestsetReport, SameOutputForEveryNumberOfJobs) {
    scratch_dir d;
    copy_fixture(d);
    // Sizes run from 1 to 1 + 39 * 7 = 274, all within the 500 bound. Trees of unequal size can
    // finish in another order when several jobs run, and the report must still come out the same.
    for (int i = 0; i < 40; ++i)
        spit(d / ("g" + std::to_string(i)),
             run({bin("gen_tree"), "random", std::to_string(1 + i * 7), std::to_string(i)}).out);
    // One job is the reference, since nothing can overtake anything there. The three runs also
    // cover the three spellings of the option: `--jobs N`, `-j N` and `--jobs=N`.
    const run_outcome one = report({"--jobs", "1", d.path});
    const run_outcome eight = report({"-j", "8", d.path});
    const run_outcome eq = report({"--jobs=3", d.path});
    EXPECT_EQ(one.out, eight.out);
    EXPECT_EQ(one.out, eq.out);
    EXPECT_EQ(one.exit_status, eight.exit_status);
    // 8 fixture tests and 40 generated ones make 48, and the two rejected are the fixture's own.
    // Without this line three equally wrong reports would pass.
    EXPECT_TRUE(has(one.out, "\n48 tests: 46 ok, 2 REJECTED")) << one.out;
}

TEST(TestsetReport, AnswersOnlyForOkTestsUnderEveryNaming) {
    scratch_dir d;
    copy_fixture(d);
    spit(d / "01.in", "3\n1 1\n");
    // The three runs share one directory on purpose: each later run finds the answers of the
    // earlier ones lying beside the tests and must not take them for tests. Keep their order when
    // adding a naming.
    run_outcome r = report({"--answers", d.path});
    EXPECT_EQ(r.exit_status, 1) << r.out << r.err;
    EXPECT_EQ(slurp(d / "1-star.out"), "45\n");  // the wrong answer is replaced
    EXPECT_EQ(slurp(d / "4-chain50.out"), "42925\n");
    EXPECT_EQ(slurp(d / "01.in.out"), "13\n");
    EXPECT_FALSE(fs::exists(d / "trailing.out"));  // REJECTED: no answer
    EXPECT_FALSE(fs::exists(d / "10-cycle.out"));
    // Six ok tests from the fixture and 01.in. The default naming appends to the whole name, hence
    // 01.in.out and not 01.out.
    EXPECT_TRUE(has(r.out, "\nanswers: 7 written (NAME.out)\n")) << r.out;
    EXPECT_FALSE(has(r.out, "stale answers"));  // 1-star.out is being rewritten

    // The naming is now .a, yet the .out files left by the first run must still be recognised as
    // answers.
    r = report({"--answers=.a", d.path});
    EXPECT_EQ(slurp(d / "2-binary.a"), "124\n");
    EXPECT_EQ(row(r.out, "1-star.out"), "");  // answer files are never tests
    // A pair OLD:NEW replaces the suffix where the test has it, so 01.in gives 01.ans.
    r = report({"--answers=.in:.ans", d.path});
    EXPECT_EQ(slurp(d / "01.ans"), "13\n");
    EXPECT_EQ(slurp(d / "5-binary31.ans"), "10570\n");  // no .in: the suffix is appended
    EXPECT_TRUE(has(r.out, "answers: 7 written (NAME.ans)")) << r.out;
    EXPECT_FALSE(fs::exists(d / "trailing.ans"));
}

TEST(TestsetReport, NoAnswerForDisagreeingGatesAndTheOldOneListedStale) {
    scratch_dir tools, d;
    tools_with_stand_in(tools, "gate_binary");  // accepts everything, prints 0
    spit(d / "a-differ", "3\n1 1\n");
    spit(d / "a-differ.out", "13\n");
    spit(d / "b-invalid", "2\n2\n");
    spit(d / "c-abort", "abort\n");
    spit(d / "gone.out", "1\n");
    const run_outcome r = report({"--answers", d.path}, tools.path);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(
        row(r.out, "a-differ"),
        "a-differ   3  1       full binary 500 50  -    DIFFER   gate_full 13, gate_binary 0, "
        "gate_500 13, gate_50 13");
    EXPECT_EQ(row(r.out, "b-invalid"),
              "b-invalid  2  0       binary              0    INVALID  gate_full refuses: "
              "assert_tree(1)");
    EXPECT_EQ(row(r.out, "c-abort"),
              "c-abort    -  -       none                -    FAILED   gate_binary SIGABRT");
    // a-differ.out holds 13, the sum three of the four gates give, and is listed all the same:
    // without agreement no answer is known to be right. Being listed does not change the file, as
    // the check on its content below shows.
    EXPECT_TRUE(has(r.out,
                    "stale answers:\n  a-differ.out: a-differ is DIFFER\n  gone.out: its "
                    "test is gone\n"))
        << r.out;
    EXPECT_TRUE(has(r.out, "answers: 0 written")) << r.out;
    EXPECT_EQ(slurp(d / "a-differ.out"), "13\n");
    EXPECT_FALSE(fs::exists(d / "b-invalid.out"));
}

TEST(TestsetReport, FailedAnswerWriteLeavesEveryOldAnswerWhole) {
    scratch_dir d;
    copy_fixture(d, {"10-cycle", "trailing"});
    spit(d / "2-binary.out", "old\n");
    // Every write beyond one byte fails (EFBIG), as on a full disk.
    rlimit old{};
    // A resource limit is inherited across fork and exec, so it is set here in the test process
    // and reaches the report that way. It binds regular files only; the report's output and errors
    // still come back.
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered. An unprivileged process may raise it again up to the hard
    // limit, but could not raise a lowered hard limit.
    small.rlim_cur = 1;
    setrlimit(RLIMIT_FSIZE, &small);
    const run_outcome r = report({"--answers", d.path});
    // Restored before anything else is written, because the limit holds for this process as well
    // and would hit later tests that write files.
    setrlimit(RLIMIT_FSIZE, &old);
    // Going past the limit also raises SIGXFSZ, which by default ends the process. An exit status
    // of 2 with the error's text therefore shows that the report receives the failed write as an
    // error and lives to clean up after it.
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_TRUE(has(r.err, "treekit report: cannot write " + d.path + "/1-star.out")) << r.err;
    EXPECT_TRUE(has(r.err, "File too large")) << r.err;
    EXPECT_TRUE(has(r.err, "no answer was changed")) << r.err;
    EXPECT_NE(row(r.out, "5-binary31"), "");  // the rows came first
    EXPECT_EQ(slurp(d / "1-star.out"), "999\n");
    EXPECT_EQ(slurp(d / "2-binary.out"), "old\n");
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(d.path)) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 9u);  // six tests, two answers and the hidden file: no temporary left
}

TEST(TestsetReport, AnswerThatIsALinkIsNeverWrittenThrough) {
    scratch_dir d, outside;
    // 1-star.out is left out so that its absence at the end means something: its test sorts before
    // 2-binary, and an implementation that renamed each answer as soon as it was written would
    // have created it before reaching the link.
    copy_fixture(d, {"10-cycle", "trailing", "1-star.out"});
    spit(outside / "precious", "keep\n");
    fs::create_symlink(outside / "precious", d / "2-binary.out");
    const run_outcome r = report({"--answers", d.path});
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_TRUE(has(r.err, "2-binary.out")) << r.err;
    // Both checks are needed. Writing through the link would change the outside file; renaming
    // over the link would leave that file alone but put a regular file in the link's place, which
    // only is_symlink notices.
    EXPECT_EQ(slurp(outside / "precious"), "keep\n");
    EXPECT_TRUE(fs::is_symlink(d / "2-binary.out"));
    EXPECT_FALSE(fs::exists(d / "1-star.out"));  // staged, never renamed
}

TEST(TestsetReport, HangingToolTimesOutAndFloodIsCut) {
    scratch_dir tools, d;
    tools_with_stand_in(tools, "gate_500");
    spit(d / "t", "3\n1 1\n");
    {
        scoped_env e{{"STAND_IN_MODE", "hang"}};
        const auto start = std::chrono::steady_clock::now();
        const run_outcome r = report({"--timeout", "1", d.path}, tools.path);
        const double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(row(r.out, "t"),
                  "t     3  1       full binary 50  -    FAILED  gate_500 timed out after 1 s");
        // The limit is one second; the wide margin allows for a loaded machine and still tells a
        // timeout from waiting for a tool that never ends.
        EXPECT_LT(took, 10);
    }
    {
        scoped_env e{{"STAND_IN_MODE", "flood"}};  // 256 MiB on standard error, exit 1
        const run_outcome r = report({d.path}, tools.path);
        const std::string line = row(r.out, "t");
        // The flood must neither block the tool on a full pipe nor land in the row: the note keeps
        // the start of the text, and the whole line stays under 300 bytes.
        EXPECT_TRUE(has(line, "FAILED  gate_500 exit 1: xxxx")) << line;
        EXPECT_LT(line.size(), 300u);
    }
}

TEST(TestsetReport, NamesInTheTextAreShownAsTheyAre) {
    // Valid UTF-8 as it is and a byte that is not UTF-8 as \xNN, in the table, the duplicates
    // and the limits' "largest:" text alike (escaped() once made \xd1\x82... of the first), and
    // the table's columns counted in characters.
    scratch_dir d;
    // Eight bytes, four characters. A \x escape in C++ takes every hex digit that follows, so a
    // name written this way must not continue with a plain letter from a to f; here each escape
    // ends at a backslash or at the end of the string.
    spit(d / "\xd1\x82\xd0\xb5\xd1\x81\xd1\x82", "3\n1 1\n");
    spit(d / "bad\xff", "3\n1 1\n");
    const run_outcome r = report({d.path});
    EXPECT_NE(row(r.out, "\xd1\x82\xd0\xb5\xd1\x81\xd1\x82"), "") << r.out;
    // Its columns line up with the others by characters, not bytes.
    EXPECT_TRUE(has(r.out, "\nbad\\xff  3  1 ")) << r.out;
    // The name column is as wide as `bad\xff` once shown, 7 characters, with a gap of 2. A name of
    // 4 characters therefore needs 3 + 2 = 5 blanks before its n; counted in bytes it would be 8
    // wide and the column would shift.
    EXPECT_TRUE(has(r.out, "\n\xd1\x82\xd0\xb5\xd1\x81\xd1\x82     3  1 ")) << r.out;
    EXPECT_NE(row(r.out, "bad\\xff"), "") << r.out;
    EXPECT_TRUE(has(r.out, "  bad\\xff, \xd1\x82\xd0\xb5\xd1\x81\xd1\x82: byte for byte\n"))
        << r.out;
    EXPECT_TRUE(has(r.out, "largest: ")) << r.out;
    EXPECT_FALSE(has(r.out, "\\xd1")) << r.out;
}

TEST(TestsetReport, SkippedEntriesNeverBlockAndNamesAreEscaped) {
    scratch_dir d;
    spit(d / "1-good", "1\n");
    spit(d / "odd\x01name", "1\n");
    // Opening a FIFO for reading waits until someone opens it for writing, and nobody does here. A
    // report that opened entries before looking at their type would hang on this one.
    ASSERT_EQ(mkfifo((d / "fifo").c_str(), 0600), 0);
    fs::create_directory(d / "sub");
    fs::create_symlink(d / "nowhere", d / "dangling");
    const run_outcome r = report({d.path});
    EXPECT_EQ(r.exit_status, 0) << r.out;
    EXPECT_TRUE(has(r.out,
                    "\nskipped (not tests):\n  dangling: a dangling symbolic link\n  fifo: a "
                    "FIFO\n  sub: a directory\n"))
        << r.out;
    // The control byte is shown as \x01 in the row, so a name cannot disturb the terminal or the
    // table.
    EXPECT_NE(row(r.out, "odd\\x01name"), "") << r.out;
    EXPECT_TRUE(has(r.out, "2 tests: 2 ok; 3 entries skipped\n")) << r.out;
    EXPECT_EQ(report({"--strict", d.path}).exit_status, 1);
}

TEST(TestsetReport, UnreadableTestIsNamedWithTheReason) {
    // Mode 0 does not stop root from reading, so under root the test below would find b readable
    // and fail for no reason of the report's.
    if (geteuid() == 0) GTEST_SKIP() << "root reads a file whatever its mode";
    scratch_dir d;
    spit(d / "a", "1\n");
    spit(d / "b", "1\n");
    chmod((d / "b").c_str(), 0);
    const run_outcome r = report({d.path});
    // 2 and not 1: a test that could not be read is an error of the run, whereas a rejected test
    // is a finding about the set.
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_EQ(row(r.out, "b"),
              "b     -  -       none      -    UNREADABLE  cannot read b: Permission denied");
    EXPECT_TRUE(has(r.out, "duplicates: none")) << r.out;  // a test not read has no content
}

TEST(TestsetReport, TrailingInputIsNotOkWhicheverGatesAccept) {
    scratch_dir d;
    // gate_full stops reading after the last parent and accepts this, as its place in the subtasks
    // column shows. The report has to find the extra text itself; it cannot leave that to the
    // gates.
    spit(d / "big", gen({"chain", "100000", "1"}) + "hello world 42\n");
    spit(d / "small", "3\n1 1 x\n");
    const run_outcome r = report({d.path});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_TRUE(has(row(r.out, "big"),
                    "  full         -    REJECTED  trailing input after the last "
                    "parent: hello world 42"))
        << r.out;
    // The semicolon matters: after the trailing text the note goes on with the gates that refuse
    // the test, so this test also covers the case where gates and report both object.
    EXPECT_TRUE(has(row(r.out, "small"), "REJECTED  trailing input after the last parent: x;"))
        << r.out;
    // big is a chain with n = 100000 and would meet several limits of the full subtask if it
    // counted. A rejected test covers nothing.
    EXPECT_TRUE(has(r.out, "subtask full (gate_full, n <= 100000): 0 tests")) << r.out;
}

TEST(TestsetReport, DeparturesFromTheCanonicalFormAreWarnings) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"3\n1 1\n", ""},
        {"1\n", ""},
        {"3\n+1 1\n", "warning: a sign before a number (line 2)"},
        {"3\n01 1\n", "warning: leading zeros (line 2)"},
        {"3\n1\t1\n", "warning: tabs (line 2)"},
        {"3\r\n1 1\r\n", "warning: carriage returns (line 1)"},
        {"3\n1  1\n", "warning: extra blanks or line breaks (line 2)"},
        {"3 1 1\n", "warning: extra blanks or line breaks (line 1)"},
        {"3\n1\n1\n", "warning: extra blanks or line breaks (line 2)"},
        {" 3\n1 1\n", "warning: extra blanks or line breaks (line 1)"},
        {"3\n1 1\n\n", "warning: extra blanks or line breaks (line 2)"},
        {"3\n1 1", "warning: no final newline (line 2)"},
        {"1", "warning: no final newline (line 1)"},
        {"3\n+1 01\n", "warning: a sign before a number (line 2), leading zeros (line 2)"},
    };
    scratch_dir d;
    for (std::size_t i = 0; i < cases.size(); ++i)
        spit(d / ("c" + std::to_string(i)), cases[i].first);
    const run_outcome r = report({d.path});
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string line = row(r.out, "c" + std::to_string(i));
        // A departure is a remark, not a verdict: the test stays ok, since the gates read all of
        // these forms.
        EXPECT_TRUE(has(line, " ok")) << line;
        // A warning must be the very end of the row, which also shows that no further one follows
        // it. The length is checked first because otherwise the subtraction would wrap round and
        // compare() would throw for a position beyond the end of the line.
        if (cases[i].second.empty())
            EXPECT_FALSE(has(line, "warning")) << escaped(cases[i].first) << ": " << line;
        else
            EXPECT_TRUE(line.size() >= cases[i].second.size() &&
                        line.compare(line.size() - cases[i].second.size(), std::string::npos,
                                     cases[i].second) == 0)
                << escaped(cases[i].first) << ": " << line;
    }
}

TEST(TestsetReport, MissingHintsReachTheirLimits) {
    // Every hint the fixture's report prints, a `treekit gen` command, run (by the generator's
    // old name, the same command) into one directory: the report of that directory then has no
    // MISSING limit at all.
    const run_outcome first = report({fixture_dir()});
    // A set, since subtasks share commands: `treekit gen binary 65535 1` is printed for both full
    // and binary. The report's 16 MISSING lines give 15 different commands.
    std::set<std::string> hints;
    std::istringstream in(first.out);
    for (std::string line; std::getline(in, line);) {
        const std::size_t at = line.find("make one: ");
        // "make one: " is 10 characters long, so what is kept starts at "treekit".
        if (at != std::string::npos) hints.insert(line.substr(at + 10));
    }
    // Guards the rest of the test: if the wording of the hints changed, nothing would be collected
    // and the loop below would check nothing.
    ASSERT_GE(hints.size(), 10u);
    scratch_dir d;
    int k = 0;
    for (const std::string& h : hints) {
        std::istringstream words(h);
        std::vector<std::string> argv;
        for (std::string w; words >> w;) argv.push_back(w);
        ASSERT_GE(argv.size(), 2u) << h;
        ASSERT_EQ(argv[0] + " " + argv[1], "treekit gen") << h;
        // The first two words are the command's name; what remains is passed unchanged to
        // gen_tree, so a hint with a wrong word or order fails here or at the gates.
        const std::string tree = gen(std::vector<std::string>(argv.begin() + 2, argv.end()));
        ASSERT_NE(tree, "") << h;
        spit(d / ("h" + std::to_string(++k)), tree);
    }
    spit(d / "star50", gen({"star", "50", "1"}));  // the one the 50 set lacks
    // These two meet the limits of subtask 50 that the first report marks "yes". No hint is
    // printed for a limit already met, so the hints alone would leave them open.
    for (const auto& e : fs::directory_iterator(fixture_dir()))
        if (e.path().filename() == "4-chain50" || e.path().filename() == "5-binary31")
            fs::copy_file(e.path(), d / e.path().filename().string());
    // `--strict` makes the exit status a second witness: a single MISSING limit would turn it into
    // 1.
    const run_outcome r = report({"--strict", d.path});
    EXPECT_FALSE(has(r.out, "MISSING")) << r.out;
    EXPECT_EQ(r.exit_status, 0) << r.out;
}

TEST(TestsetReport, StrictTurnsRemarksIntoFailure) {
    scratch_dir d;
    spit(d / "a", "3\n1 1\n");
    EXPECT_EQ(report({d.path}).exit_status, 0);  // MISSING limits alone: still 0
    EXPECT_EQ(report({"--strict", d.path}).exit_status, 1);
}

TEST(TestsetReport, LostOutputAndEmptyDirectoryAreErrors) {
    run_options full;
    // Every write to /dev/full fails with ENOSPC, but buffered output may notice only when it is
    // flushed. The report has to check for that before it ends.
    full.out = stdout_target::dev_full;
    const run_outcome lost = report({fixture_dir()}, KIT_BIN_DIR, full);
    // On the same fixture with its output kept the status is 1, so 2 can only come from the lost
    // output.
    EXPECT_EQ(lost.exit_status, 2);
    EXPECT_TRUE(has(lost.err, "No space left on device")) << lost.err;

    scratch_dir empty;
    run_outcome r = report({empty.path});
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_EQ(r.err, "treekit report: no tests in " + empty.path + "\n");
    fs::create_directory(empty / "sub");
    r = report({empty.path});
    EXPECT_EQ(r.err, "treekit report: no tests in " + empty.path + " (1 entry skipped)\n");
}

TEST(TestsetReport, UsageAndSetUpErrors) {
    scratch_dir empty;
    // Each entry is a whole command line that must be refused before any row is printed. Among the
    // namings, an empty suffix would give an answer the name of its own test, and one with a slash
    // would lead into another directory.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {fixture_dir(), fixture_dir()},
        {"--answers=", fixture_dir()},
        {"--answers=a/b", fixture_dir()},
        {"--answers=.in:", fixture_dir()},
        {"--answers=a:b:c", fixture_dir()},
        {"--html", "", fixture_dir()},
        {"--frobnicate", fixture_dir()},
        {"--jobs", "0", fixture_dir()},
        {"--timeout", "-1", fixture_dir()},
        {empty / "missing"},
    };
    for (const auto& args : cases) {
        const run_outcome r = report(args);
        EXPECT_EQ(r.exit_status, 2) << (args.empty() ? "" : args[0]);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err, "");
    }
    EXPECT_TRUE(has(report({"--answers=a/b", fixture_dir()}).err, "'a/b'"));
    const run_outcome help = report({"--help"});
    EXPECT_EQ(help.exit_status, 0);
    EXPECT_TRUE(has(help.out, "--timeout")) << help.out;
    // The arguments are right here but the tools directory is empty, so there are no gates to ask.
    EXPECT_EQ(report({fixture_dir()}, empty.path).exit_status, 2);
}

namespace {

// Whether process `pid` still runs (a zombie does not).
bool running(pid_t pid) {
    // The line reads like `412 (gate_500) S 1 ...`. The name in parentheses may itself hold blanks
    // and parentheses, so the last `)` is looked for, and the state letter stands two places after
    // it. If the file cannot be read, the process is taken as gone. A zombie counts as ended
    // because a killed tool whose parent is dead stays one until some other process reaps it.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// The names in `dir` that start with the staged temporaries' prefix.
std::vector<std::string> staged_in(const std::string& dir) {
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        // 12 is the length of ".kit-staged-"; a longer prefix needs both changed. The order of the
        // names is whatever the directory gives, which is enough while callers expect at most one.
        if (name.compare(0, 12, ".kit-staged-") == 0) v.push_back(name);
    }
    return v;
}

}  // namespace

TEST(TestsetReport, StopSignalKillsEveryRunningTool) {
    for (const int sig : {SIGTERM, SIGINT}) {
        scratch_dir tools, d, pids;
        tools_with_stand_in(tools, "gate_500");  // ignores SIGTERM and SIGINT, sleeps for ever
        // As many tests as jobs, so that three tools hang at the same moment. With fewer jobs the
        // wait below would never see three.
        for (int i = 0; i < 3; ++i) spit(d / ("t" + std::to_string(i)), "3\n1 1\n");
        scoped_env e{{"STAND_IN_MODE", "hang"}, {"STAND_IN_PID_DIR", pids.path}};
        const std::vector<std::string> argv = {
            bin("testset_report"), "--tools", tools.path, "-j", "3", "--answers", d.path};
        // Started by hand and not through run(), since the test needs the process number to send
        // the signal while the report is still at work.
        const pid_t report_pid = fork();
        if (report_pid == 0) {
            std::vector<char*> a;
            for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
            a.push_back(nullptr);
            execv(a[0], a.data());
            // Reached only if execv fails. _exit leaves at once, so the copy of the test program
            // does not go on to run tests or flush output buffered before the fork a second time.
            _exit(127);
        }
        ASSERT_GT(report_pid, 0);
        std::vector<pid_t> hung;
        for (int wait = 0; wait < 3000 && hung.size() < 3; ++wait) {
            usleep(10000);
            hung.clear();
            for (const auto& f : fs::directory_iterator(pids.path))
                hung.push_back(static_cast<pid_t>(std::stol(f.path().filename().string())));
        }
        ASSERT_EQ(hung.size(), 3u);
        kill(report_pid, sig);
        int st = 0;
        ASSERT_EQ(waitpid(report_pid, &st, 0), report_pid);
        // The report must end by the signal itself and not with an exit status, so that a shell or
        // script that started it can tell it was interrupted.
        EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == sig) << st;
        for (const pid_t p : hung) {
            for (int wait = 0; wait < 1000 && running(p); ++wait) usleep(10000);
            EXPECT_FALSE(running(p)) << "tool " << p << " outlived the report";
            kill(p, SIGKILL);
        }
        EXPECT_EQ(staged_in(d.path), std::vector<std::string>{});
    }
}

TEST(TestsetReport, StopSignalRemovesStagedFilesAndFolders) {
    scratch_dir d;
    spit(d / "old.out", "old\n");
    const pid_t child = fork();
    if (child == 0) {
        stop_cleanly_on_signals();
        // The child never leaves this scope, as the loop at its end does not finish, so the
        // destructor of `files` cannot be what removes the temporaries. It has to happen on the
        // signal's path.
        staged_files files;
        std::string error, folder;
        bool ok = files.stage(d / "old.out", "new\n", error) &&
                  files.stage(d / "other.out", "1\n", error) &&
                  make_staged_folder(d / "export", folder, error);
        // A failure to set up ends in a normal exit, which the WIFSIGNALED check outside then
        // reports; otherwise an empty directory would look like a successful clean-up.
        if (!ok) _exit(3);
        // With a file inside, the folder cannot be removed by a plain rmdir; its content has to go
        // first.
        spit(folder + "/inside", "x\n");
        raise(SIGTERM);
        for (;;) pause();  // the stop thread ends the process
    }
    int st = 0;
    ASSERT_EQ(waitpid(child, &st, 0), child);
    EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGTERM) << st;
    EXPECT_EQ(staged_in(d.path), std::vector<std::string>{});
    EXPECT_EQ(slurp(d / "old.out"), "old\n");
    EXPECT_FALSE(fs::exists(d / "other.out"));
}

TEST(TestsetReport, LeftoversOfAKilledRunAreReportedAndRemoved) {
    scratch_dir d, out;
    spit(d / "a", "3\n1 1\n");
    // No process has a number this large; the test itself is running.
    spit(d / ".kit-staged-99999999-AbCdEf", "1\n");
    // The number in the name tells whose temporary it is. One that belongs to a running process
    // may be in use by another report on the same directory and has to stay.
    const std::string live = ".kit-staged-" + std::to_string(getpid()) + "-XyZxYz";
    spit(d / live, "1\n");
    fs::create_directory(out / ".kit-staged-99999998-folder");
    spit(out / ".kit-staged-99999998-folder/tests.csv", "x\n");
    // Two places are cleaned: the test directory, where answers are staged, and the directory that
    // will hold the export, where its folder is staged.
    const run_outcome r = report({"--answers", "--export", "csv", out / "csv", d.path});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_TRUE(has(
        r.err, "removed " + d.path + "/.kit-staged-99999999-AbCdEf, left by a run that was killed"))
        << r.err;
    EXPECT_TRUE(has(r.err, "removed " + out.path + "/.kit-staged-99999998-folder")) << r.err;
    EXPECT_EQ(staged_in(d.path), std::vector<std::string>{live});
    EXPECT_EQ(staged_in(out.path), std::vector<std::string>{});
    EXPECT_EQ(slurp(d / "a.out"), "13\n");
}

TEST(TestsetReport, LongNamesAreWrittenWithShortTemporaries) {
    scratch_dir d, out;
    // Common file systems allow 255 bytes in a name. With .out this is 254 and fits, but a
    // temporary made by putting ".kit-staged-" before the name would need at least 262 and could
    // not be created.
    const std::string name(250, 't');
    spit(d / name, "3\n1 1\n");
    const run_outcome r =
        report({"--answers", "--html", out / (name + ".x"), "--export", "csv", out / name, d.path});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(slurp(d / (name + ".out")), "13\n");
    EXPECT_TRUE(fs::exists(out / (name + ".x")));
    EXPECT_TRUE(has(slurp(out / (name + "/tests.csv")), name)) << r.err;
}

TEST(AnswerPairing, EachAnswerFileBelongsToOneTest) {
    answer_naming out, in_ans, txt;
    std::string error;
    ASSERT_TRUE(answer_naming::parse(".out", out, error));
    ASSERT_TRUE(answer_naming::parse(".in:.ans", in_ans, error));
    ASSERT_TRUE(answer_naming::parse(".txt", txt, error));
    // `owner` holds, for each answer in turn, the index of its test, or -1 if it has none. In the
    // first case 01.ans goes to 01.in (0), 02.out and 02.ans to 02 (1), and 03.out to nobody. The
    // usual .out and .ans are recognised whatever naming is chosen. In the second, a.ans could
    // belong to a or to a.in, and a.in takes it. `naming` is a reference, so the three namings
    // above must outlive the table.
    const struct {
        const answer_naming& naming;
        std::vector<std::string> tests, answers;
        std::vector<std::ptrdiff_t> owner;
    } cases[] = {
        {out, {"01.in", "02"}, {"01.ans", "02.out", "02.ans", "03.out"}, {0, 1, 1, -1}},
        {out, {"a", "a.in"}, {"a.ans", "a.out", "a.in.out"}, {1, 0, 1}},  // .in to .ans first
        {in_ans, {"a.in", "b"}, {"a.ans", "b.ans", "a.in.out", "b.out"}, {0, 1, 0, 1}},
        {txt, {"case", "x"}, {"case.txt", "case.out", "x.ans", "y.txt"}, {0, 0, 1, -1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pair_answers(c.tests, c.answers, c.naming), c.owner) << c.tests[0];
}

TEST(TestsetReport, AnswersNeverTakeATestsName) {
    scratch_dir d;
    spit(d / "case", "3\n1 1\n");
    spit(d / "case.txt", "3\n1 2\n");
    run_outcome r = report({"--answers=.txt", d.path});
    // Refused before anything is judged: no row is printed, and the test that would have been
    // overwritten keeps its content.
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_EQ(r.err, "treekit report: the answer of case would be case.txt, which is a test\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(slurp(d / "case.txt"), "3\n1 2\n");

    // "1"'s answer would be "12", a test; without "1", every test is listed and answered.
    scratch_dir e;
    for (const char* name : {"01", "02", "12"}) spit(e / name, "3\n1 1\n");
    spit(e / "1", "1\n");
    EXPECT_EQ(report({"--answers=2", e.path}).err,
              "treekit report: the answer of 1 would be 12, which is a test\n");
    // 12 could only be the answer of a test called 1, and 02 of one called 0. With neither there,
    // both are tests, and the three answers are 012, 022 and 122.
    fs::remove(e / "1");
    r = report({"--answers=2", e.path});
    EXPECT_TRUE(has(r.out, "answers: 3 written (NAME2)")) << r.out << r.err;
    for (const char* name : {"02", "12"}) EXPECT_NE(row(r.out, name), "") << r.out;
    EXPECT_EQ(slurp(e / "122"), "13\n");
    // On the next run the answers written are answers, not tests.
    r = report({"--answers=2", e.path});
    EXPECT_EQ(row(r.out, "122"), "") << r.out;
    EXPECT_TRUE(has(r.out, "answers: 3 written (NAME2)")) << r.out << r.err;
}

TEST(TestsetReport, TwoTestsWithOneAnswerNameAreRefused) {
    scratch_dir d;
    spit(d / "a", "3\n1 1\n");
    spit(d / "a.in", "2\n1\n");
    const run_outcome r = report({"--answers=.in:.ans", d.path});
    EXPECT_EQ(r.exit_status, 2);
    // a has no .in and gets the suffix appended, a.in has it replaced, and both arrive at a.ans.
    // Writing both would leave one test with the other's answer.
    EXPECT_EQ(r.err, "treekit report: a and a.in would both have the answer a.ans\n");
    EXPECT_FALSE(fs::exists(d / "a.ans"));
}

TEST(TestsetReport, TheUsualInAndAnsLayoutIsPaired) {
    scratch_dir d;
    spit(d / "01.in", "3\n1 1\n");
    spit(d / "01.ans", "13\n");
    spit(d / "02.in", "2\n1\n");
    spit(d / "02.ans", "4\n");
    // No `--answers` here: the pairs are found without being told the naming. 01.ans is right and
    // therefore not mentioned, 02.ans is wrong, and a stale answer alone leaves the exit status at
    // 0.
    const run_outcome r = report({d.path});
    EXPECT_EQ(r.exit_status, 0) << r.out;
    EXPECT_TRUE(has(r.out, "\nstale answers:\n  02.ans: it says 4, the answer is 5\n")) << r.out;
    EXPECT_FALSE(has(r.out, "01.ans")) << r.out;
    EXPECT_FALSE(has(r.out, "gone")) << r.out;
}

TEST(TestsetReport, LinksThatLeadNowhereAreNamedForWhatTheyAre) {
    scratch_dir d;
    spit(d / "a", "1\n");
    // The target is relative, so it is looked up in the link's own directory and leads back to the
    // link itself. That fails with another error than a missing target, and the report keeps the
    // two apart.
    fs::create_symlink("loop", d / "loop");
    fs::create_symlink(d / "nowhere", d / "dangling");
    fs::create_symlink(d / "a", d / "link");
    const run_outcome r = report({d.path});
    EXPECT_TRUE(has(r.out,
                    "\nskipped (not tests):\n  dangling: a dangling symbolic link\n  link: a "
                    "symbolic link (tests are read only as regular files)\n  loop: a "
                    "symbolic-link loop\n"))
        << r.out;
}

TEST(ReadTest, TakesEveryByteWhateverSizeTheFileClaims) {
    scratch_dir d;
    std::string text(70001, 'x');  // more than one read's worth
    for (std::size_t k = 0; k < text.size(); k += 7) text[k] = static_cast<char>('0' + k % 10);
    spit(d / "exact", text);
    spit(d / "empty", "");
    // Both strings are used again for every read, with the full file before the empty one, so
    // content left over from the earlier call would be noticed.
    std::string content, error;
    for (const auto& c :
         std::vector<std::pair<std::string, std::string>>{{"exact", text}, {"empty", ""}}) {
        ASSERT_TRUE(read_test({c.first, d / c.first}, content, error)) << error;
        EXPECT_EQ(content, c.second);
    }
    // A file whose size says 0 and that holds more (as /proc's do).
    ASSERT_TRUE(read_test({"status", "/proc/self/status"}, content, error)) << error;
    EXPECT_NE(content.find("\nPid:"), std::string::npos);
    // The text is made of whole lines, so a final line break is a sign that reading went on to the
    // end and did not stop within a line.
    EXPECT_EQ(content.back(), '\n');
}

TEST(DecideStatus, EachCombinationOfJudgementsGetsItsStatus) {
    // Each gate as a letter: 'a' accepts with sum 13, 'b' accepts with 12, 'r' refuses, 'f'
    // neither (a crash, a hang). The gates in gate_table order, gate_full first.
    auto gates = [](const std::string& letters) {
        std::vector<gate_result> v(static_cast<std::size_t>(gate_count));
        for (std::size_t g = 0; g < v.size(); ++g) {
            // Gates beyond the letters given count as refusing, so a further gate in the table
            // leaves these cases with their meaning.
            const char c = g < letters.size() ? letters[g] : 'r';
            v[g].accepted = c == 'a' || c == 'b';
            v[g].sum = c == 'a' ? "13" : c == 'b' ? "12" : "";
            v[g].refused = c == 'r';
        }
        return v;
    };
    // `none` did not run, `good` ran and agreed, `bad` ran without being ok. This counts on a new
    // probe_result having both flags false.
    probe_result none, good, bad;
    good.ran = good.ok = bad.ran = true;
    // Together the cases fix the order of precedence: a failure of a gate or the probe comes
    // before differing sums, and those come before trailing input and before INVALID. In "rabr"
    // gate_full refuses what two others accept, which alone would be INVALID, but those two give
    // 13 and 12, so it is DIFFER.
    const struct {
        const char* gates;
        probe_result probe;
        bool trailing;
        test_status status;
    } cases[] = {
        {"aaaa", good, false, test_status::ok},
        {"arar", good, false, test_status::ok},        // refusals alone change nothing
        {"aaaa", good, true, test_status::rejected},   // trailing input
        {"aaaa", bad, false, test_status::failed},     // probe wrong or crashed
        {"aafa", good, false, test_status::failed},    // one gate crashed
        {"frrr", none, false, test_status::failed},    // a failure outranks a rejection
        {"rrrr", none, false, test_status::rejected},  // the probe does not run then
        {"rrrr", none, true, test_status::rejected},
        {"abaa", good, false, test_status::differ},
        {"abaa", good, true, test_status::differ},
        {"abaa", bad, false, test_status::failed},
        {"raaa", good, false, test_status::invalid},  // gate_full refuses what others take
        {"rabr", good, false, test_status::differ},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decide_status(gates(c.gates), c.probe, c.trailing), c.status)
            << c.gates << " trailing " << c.trailing << " probe " << c.probe.ok;
}

TEST(TestsetReport, ATestChangedDuringTheRunGetsNoAnswer) {
    scratch_dir tools, d, out;
    tools_with_stand_in(tools, "height_probe");  // the real probe, after it changes test a
    spit(d / "a", "3\n1 1\n");
    spit(d / "b", "2\n1\n");
    scoped_env e{
        {"STAND_IN_REAL", bin("height_probe")}, {"STAND_IN_N", "-1"}, {"STAND_IN_APPEND", d / "a"}};
    run_outcome r = report({"--answers", d.path}, tools.path);
    // The change costs only a its answer: b is unchanged and still gets one. The status is 2
    // although the gates accepted both tests as they were first read.
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_TRUE(has(r.out, "answers: 1 written (NAME.out)")) << r.out;
    EXPECT_EQ(r.err,
              "treekit report: no answer written: a changed since it was checked\n"
              "treekit report: 1 test changed during the run\n");
    EXPECT_FALSE(fs::exists(d / "a.out"));
    EXPECT_EQ(slurp(d / "b.out"), "5\n");

    // An export is all or nothing, unlike the answers: one changed test and no folder appears,
    // since its tables would describe a file that is no longer there in that form.
    r = report({"--export", "csv", out / "csv", d.path}, tools.path);
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_EQ(r.err, "treekit report: --export: a changed since it was checked\n");
    EXPECT_FALSE(fs::exists(out / "csv"));
}
