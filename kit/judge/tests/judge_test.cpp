// judge as a process on a small test set made with gen_tree: each of the six test solutions
// gets the verdict its fault must give in each subtask (a table of expected cells), its
// expectations are met, a wrong expectation fails with exit 1 and is named, a newer answer
// file is the expected answer (01.ans beside 01.in too; colliding answer names refused),
// --points shares what the named subtasks leave, names are shown by display_name, a script
// with #! runs and output beyond the cap is RTE, the table is the same for every --jobs, and bad
// arguments give 2. In-process: the runs start longest first and a run the caller recalls never
// starts; classify_run and the option parsers on a table of outcomes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "judge.hpp"
#include "judge_run_util.hpp"
#include "kit_test_util.hpp"

using namespace kit_test;

namespace {

std::string solution(const std::string& name) {
    return std::string(JUDGE_SOLUTIONS_DIR) + "/" + name;
}

void make_test(const std::string& dir,
               const std::string& name,
               const std::vector<std::string>& args) {
    std::vector<std::string> argv = {bin("gen_tree")};
    argv.insert(argv.end(), args.begin(), args.end());
    const run_outcome r = run(argv);
    ASSERT_EQ(r.exit_status, 0) << r.err;
    spit(dir + "/" + name, r.out);
}

// The small tests (every subtask has one) and, in `big`, two that only full and binary hold:
// a perfect binary tree of 4095 nodes and a chain of 3000, where the sum passes 2^32.
struct fixture_sets {
    scratch_dir small, big;
    fixture_sets() {
        for (const std::string* d : {&small.path, &big.path}) {
            make_test(*d, "01-random40", {"random", "40", "1", "random"});
            make_test(*d, "02-star4", {"star", "4", "1", "natural"});
            make_test(*d, "03-binary31", {"binary", "31", "1", "bfs"});
            make_test(*d, "04-random400", {"random", "400", "2", "random"});
        }
        make_test(big.path, "05-binary4095", {"binary", "4095", "3", "random"});
        make_test(big.path, "06-chain3000", {"chain", "3000", "4", "random"});
    }
};

const fixture_sets& sets() {
    static const fixture_sets s;
    return s;
}

using judge_test::judge;

// The verdicts of a solution's row of the table, one per subtask, then its points if shown.
std::vector<std::string> row(const std::string& out, const std::string& name) {
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, name.size() + 1, name + " ") != 0) continue;
        std::istringstream cells(line.substr(name.size()));
        std::vector<std::string> v;
        std::string w;
        while (cells >> w)
            if (w == "AC" || w == "WA" || w == "TLE" || w == "RTE" || w == "MLE" || w == "-")
                v.push_back(w);
        if (w.find_first_not_of("0123456789.") == std::string::npos) v.push_back(w);
        return v;
    }
    return {};
}

}  // namespace

TEST(Judge, EachSolutionGetsTheVerdictOfItsFault) {
    // Columns: full, binary, 500, 50, then the points.
    const struct {
        const char* name;
        const char* expect;
        std::vector<std::string> cells;
    } rows[] = {
        {"right", "full,binary,500,50", {"AC", "AC", "AC", "AC", "100"}},
        {"overflow", "500,50", {"WA", "WA", "AC", "AC", "40"}},
        {"cubic", "500,50", {"TLE", "TLE", "AC", "AC", "40"}},
        {"deep_recursion", "binary,500,50", {"RTE", "AC", "AC", "AC", "60"}},
        {"memory_hog", "none", {"MLE", "MLE", "MLE", "MLE", "0"}},
        {"three_children", "binary", {"WA", "AC", "WA", "WA", "20"}},
    };
    // (A wall limit far beyond the CPU limit, so that cubic's runs are TLE by their CPU time
    // even on a busy machine, not WALL.)
    std::vector<std::string> args = {"--time-limit",
                                     "0.5",
                                     "--wall-limit",
                                     "10",
                                     "--stack-limit=1",
                                     "--jobs",
                                     "2",
                                     "--points",
                                     "full=40,binary=20,500=25,50=15"};
    for (const auto& r : rows)
        args.insert(args.end(), {"--expect", std::string(r.name) + "=" + r.expect});
    args.push_back(sets().big.path);
    for (const auto& r : rows) args.push_back(solution(r.name));
    const run_outcome out = judge(args);
    EXPECT_EQ(out.exit_status, 0) << out.out << out.err;
    for (const auto& r : rows)
        EXPECT_EQ(row(out.out, r.name), r.cells) << r.name << "\n" << out.out;
    EXPECT_TRUE(
        has(out.out, "overflow on 05-binary4095 (full, binary): WA, expected 28463184906, got "))
        << out.out;
    EXPECT_TRUE(has(out.out, "deep_recursion on 06-chain3000 (full): RTE, SIGSEGV")) << out.out;
    EXPECT_TRUE(has(out.out, "memory 256 MiB by setrlimit (RLIMIT_AS)") ||
                has(out.out, "memory 256 MiB by cgroup v2 (memory.max)") ||
                has(out.out, "memory 256 MiB by cgroup v1 (memory.limit_in_bytes)"))
        << out.out;
    EXPECT_TRUE(has(out.out, "stack 1 MiB")) << out.out;
    EXPECT_TRUE(has(out.out, "note: 2 runs at a time disturb the timing")) << out.out;
    EXPECT_TRUE(std::regex_search(
        out.out,
        // Which test right is slowest on is a matter of timing; cubic's TLEs are on 05 and 06.
        std::regex("\n  full +slowest expected pass [0-9.]+ s \\(right on [0-9]+-[a-z0-9]+\\), "
                   "fastest expected TLE [0-9.]+ s \\(cubic on 0[56]")))
        << out.out;
    EXPECT_TRUE(
        has(out.out,
            "\ntreekit judge: 6 solutions on 6 tests, 36 runs: 22 AC, 5 WA, 1 RTE, 6 MLE, 2 TLE; "
            "expectations: 6 of 6 met\n"))
        << out.out;
}

// The margins count only accepted runs of solutions expected to pass (a TLE of one is a miss,
// not a margin), and each cell names a test on which the solution got the cell's verdict.
TEST(Judge, MarginsAndCellsAreHonest) {
    const run_outcome out = judge({"--time-limit", "0.5", "--wall-limit", "10", "--expect",
                                   "cubic=full,binary,500,50", "--expect", "right=full", "--jobs",
                                   "2", sets().big.path, solution("cubic"), solution("right")});
    EXPECT_EQ(out.exit_status, 1) << out.out << out.err;
    std::smatch m;
    ASSERT_TRUE(
        std::regex_search(out.out, m, std::regex("\n  full +slowest expected pass ([0-9.]+) s")))
        << out.out;
    EXPECT_LT(std::stod(m[1]), 0.5) << "a TLE counted as a pass:\n" << out.out;
    // cubic's full cell: TLE, on one of the tests it timed out on (05 and 06), with that time.
    EXPECT_TRUE(std::regex_search(out.out, std::regex("\ncubic +TLE [0-9.]+/0[.]500 0[56]-")))
        << out.out;
    const run_outcome small = judge({sets().small.path, solution("three_children")});
    EXPECT_TRUE(std::regex_search(small.out,
                                  std::regex("\nthree_children +WA [0-9.]+/[0-9.]+ 01-random40")))
        << small.out;
}

// An expectation may say how every other subtask fails; a different failure is not met.
TEST(Judge, ExpectationsWithFailures) {
    const run_outcome out =
        judge({"--time-limit", "0.5", "--wall-limit", "10", "--jobs", "2", "--expect",
               "cubic=500,50/TLE", "--expect", "overflow=500,50/TLE", sets().big.path,
               solution("cubic"), solution("overflow")});
    EXPECT_EQ(out.exit_status, 1) << out.out << out.err;
    EXPECT_TRUE(has(out.out, "\n  met      cubic=500,50\n")) << out.out;
    EXPECT_TRUE(has(out.out, "NOT MET  overflow=500,50: overflow fails full by WA, not TLE (on "))
        << out.out;
    const run_outcome bad =
        judge({"--expect", "cubic=500/OK", sets().small.path, solution("cubic")});
    EXPECT_EQ(bad.exit_status, 2);
    EXPECT_TRUE(has(bad.err, "\"OK\" is no failing verdict (after '/': WA, TLE, RTE, MLE or WALL)"))
        << bad.err;
}

TEST(Judge, UnmetExpectationsAreNamedWithExitOne) {
    const struct {
        std::vector<std::string> expects;
        std::string named;
    } cases[] = {
        {{"three_children=binary,500"},
         "NOT MET  three_children=binary,500: three_children fails 500 (WA on 01-random40)"},
        {{"right=full,binary,500"}, "NOT MET  right=full,binary,500: right passes 50"},
        {{"right=full,binary,500,50", "three_children=none"},
         "NOT MET  three_children=none: three_children passes binary"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--jobs", "3"};
        for (const std::string& e : c.expects) args.insert(args.end(), {"--expect", e});
        args.insert(args.end(), {sets().small.path, solution("right"), solution("three_children")});
        const run_outcome out = judge(args);
        EXPECT_EQ(out.exit_status, 1) << out.out << out.err;
        EXPECT_TRUE(has(out.out, c.named)) << out.out;
    }
    // A subtask with no test cannot be shown passed or failed.
    scratch_dir one;
    spit(one / "t", slurp(sets().small.path + "/04-random400"));
    const run_outcome out = judge({"--expect", "right=full,500", one.path, solution("right")});
    EXPECT_EQ(out.exit_status, 1) << out.out << out.err;
    EXPECT_TRUE(
        has(out.out, "right=full,500: subtask binary has no tests; subtask 50 has no tests"))
        << out.out;
}

TEST(Judge, NewerAnswerFileIsTheExpectedAnswer) {
    scratch_dir d;
    for (const char* t : {"02-star4", "03-binary31"})
        spit(d / t, slurp(sets().small.path + "/" + t));
    spit(d / "02-star4.out", "25\n");  // the right sum is 26
    spit(d / "03-binary31.out", "1\n");
    // Tests a day old, the star's answer file newer, the other's older still.
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(d / "02-star4", now - std::chrono::hours(24));
    fs::last_write_time(d / "03-binary31", now - std::chrono::hours(24));
    fs::last_write_time(d / "03-binary31.out", now - std::chrono::hours(48));
    const run_outcome out = judge({d.path, solution("right")});
    EXPECT_EQ(out.exit_status, 0) << out.err;
    EXPECT_TRUE(has(out.out, "answer: 02-star4.out says 25, gate_full 26; judged by the file"))
        << out.out;
    EXPECT_TRUE(
        has(out.out,
            "answer: 03-binary31.out is not newer than 03-binary31; judged by gate_full's answer"))
        << out.out;
    EXPECT_TRUE(has(out.out, "right on 02-star4 (full, 500, 50): WA, expected 25, got 26"))
        << out.out;
    EXPECT_EQ(row(out.out, "right"), (std::vector<std::string>{"WA", "AC", "WA", "WA"})) << out.out;
}

// The usual layout, 01.in and 01.ans, is the model's pairing: a newer 01.ans is the expected
// answer, one that is not one integer line is not; two tests that would share an answer name
// are refused before anything runs, naming both.
TEST(Judge, AnswersAreTheModelsPairing) {
    scratch_dir d;
    const std::string star = slurp(sets().small.path + "/02-star4");  // its sum is 26
    spit(d / "01.in", star);
    spit(d / "01.ans", "25\n");
    spit(d / "02.in", star);
    spit(d / "02.ans", "twenty six\n");
    const auto now = fs::file_time_type::clock::now();
    for (const char* t : {"01.in", "02.in"})
        fs::last_write_time(d / t, now - std::chrono::hours(24));
    const run_outcome out = judge({d.path, solution("right")});
    EXPECT_EQ(out.exit_status, 0) << out.err;
    EXPECT_TRUE(has(out.out, "\nanswer: 01.ans says 25, gate_full 26; judged by the file\n"))
        << out.out;
    EXPECT_TRUE(has(out.out,
                    "\nanswer: 02.ans holds twenty six\\n, not one integer line; judged by "
                    "gate_full's answer\n"))
        << out.out;
    EXPECT_TRUE(has(out.out, "right on 01.in (full, 500, 50): WA, expected 25, got 26")) << out.out;
    EXPECT_FALSE(has(out.out, "right on 02.in")) << out.out;

    scratch_dir both;
    spit(both / "a", star);
    spit(both / "a.in", star);
    const run_outcome refused = judge({both.path, solution("right")});
    EXPECT_EQ(refused.exit_status, 2) << refused.out;
    EXPECT_EQ(refused.err, "treekit judge: a and a.in would both have the answer a.ans\n");
    EXPECT_EQ(refused.out, "");
}

// --points as the exports take it: the subtasks left out share what the named ones leave of
// 100 (whole points, the remainder to the smallest subtasks).
TEST(Judge, PointsLeftOutShareWhatIsLeft) {
    const run_outcome out =
        judge({"--points", "full=50", sets().small.path, solution("three_children")});
    EXPECT_EQ(out.exit_status, 0) << out.err;
    EXPECT_TRUE(std::regex_search(
        out.out, std::regex("\nsolution +full \\(50\\) +binary \\(16\\) +500 \\(17\\) +50 "
                            "\\(17\\) +points\n")))
        << out.out;
    EXPECT_EQ(row(out.out, "three_children"),
              (std::vector<std::string>{"WA", "AC", "WA", "WA", "16"}))
        << out.out;
    const run_outcome over =
        judge({"--points", "full=90,binary=20", sets().small.path, solution("right")});
    EXPECT_EQ(over.exit_status, 2) << over.out;
    EXPECT_EQ(
        over.err,
        "treekit judge: --points full=90,binary=20: the named subtasks have 110 points, more than "
        "100, and nothing is left for 500 and 50\n");
}

// Names as every output shows them: valid UTF-8 as it is, a control character escaped.
TEST(Judge, NamesAreShownByDisplayName) {
    scratch_dir d, sols;
    spit(d / "тест\t1", slurp(sets().small.path + "/01-random40"));
    fs::copy_file(solution("three_children"), sols / "решение");
    const run_outcome out = judge({d.path, sols / "решение"});
    EXPECT_EQ(out.exit_status, 0) << out.err;
    EXPECT_EQ(row(out.out, "решение"), (std::vector<std::string>{"WA", "-", "WA", "WA"}))
        << out.out;
    EXPECT_TRUE(has(out.out, "\n  решение on тест\\t1 (full, 500, 50): WA, expected ")) << out.out;
    // The table counts characters: the row of a name of two bytes a letter lines up.
    EXPECT_EQ(cell_columns(line_starting(out.out, "решение ")),
              cell_columns(line_starting(out.out, "solution ")))
        << out.out;
}

// The samples score nothing, as in the judge systems: a column of their own and in no
// subtask's verdict, score or margin; a solution expected to pass everything that fails only a
// sample meets its expectation, with a warning naming the sample. Without --sample the same
// test counts, and a --sample that names no test is refused.
TEST(Judge, SamplesScoreNothing) {
    scratch_dir d;
    make_test(d.path, "00-star4", {"star", "4", "1", "natural"});  // three children: WA
    make_test(d.path, "01-binary31", {"binary", "31", "1", "bfs"});
    make_test(d.path, "02-chain40", {"chain", "40", "2", "random"});
    const std::vector<std::string> rest = {"--points", "full=40,binary=20,500=20,50=20",
                                           "--expect", "three_children=full,binary,500,50",
                                           d.path,     solution("three_children")};
    std::vector<std::string> args = {"--sample", "00-star4"};
    args.insert(args.end(), rest.begin(), rest.end());
    const run_outcome out = judge(args);
    EXPECT_EQ(out.exit_status, 0) << out.out << out.err;
    EXPECT_TRUE(
        std::regex_search(out.out, std::regex("\nsolution +sample \\(0\\) +full \\(40\\) +binary "
                                              "\\(20\\) +500 \\(20\\) +50 \\(20\\) +points\n")))
        << out.out;
    EXPECT_EQ(row(out.out, "three_children"),
              (std::vector<std::string>{"WA", "AC", "AC", "AC", "AC", "100"}))
        << out.out;
    EXPECT_TRUE(has(out.out, "\n  three_children on 00-star4 (sample): WA, expected 26, got 27\n"))
        << out.out;
    EXPECT_TRUE(has(out.out,
                    "\n  met      three_children=full,binary,500,50\n  warning  three_children "
                    "fails the sample 00-star4 (WA); samples score nothing\n"))
        << out.out;
    EXPECT_TRUE(
        has(out.out, "\ntreekit judge: 1 solution on 3 tests (1 sample), 3 runs: 2 AC, 1 WA;"))
        << out.out;

    args.insert(args.begin(), "--json");
    const run_outcome doc_out = judge(args);
    const nlohmann::json doc = nlohmann::json::parse(doc_out.out);
    EXPECT_EQ(doc.at("samples"), nlohmann::json({"00-star4"}));
    const nlohmann::json& sol = doc.at("solutions").at(0);
    EXPECT_EQ(sol.at("sample").at("verdict"), "WA");
    EXPECT_EQ(sol.at("sample").at("worst_test"), "00-star4");
    EXPECT_EQ(sol.at("total_points"), 100);
    for (const nlohmann::json& c : sol.at("subtasks")) EXPECT_TRUE(c.at("passed")) << c;
    const nlohmann::json& e = doc.at("expectations").at(0);
    EXPECT_TRUE(e.at("met"));
    EXPECT_EQ(e.at("warning"),
              "three_children fails the sample 00-star4 (WA); samples score nothing");
    for (const nlohmann::json& m : doc.at("margins"))
        EXPECT_FALSE(has(m.at("slowest_pass_run"), "00-star4")) << m;

    const run_outcome counted = judge(rest);
    EXPECT_EQ(counted.exit_status, 1) << counted.out;
    EXPECT_TRUE(has(counted.out, "three_children fails full (WA on 00-star4)")) << counted.out;
    const run_outcome unknown = judge({"--sample", "00-star", d.path, solution("right")});
    EXPECT_EQ(unknown.exit_status, 2);
    EXPECT_EQ(unknown.err,
              "treekit judge: --sample 00-star: no test of " + d.path + " is named so\n");
}

TEST(Judge, ScriptsRunAndOutputBeyondTheCapIsRte) {
    scratch_dir d;
    spit(d / "wrapped", "#!/bin/sh\nexec " + solution("right") + "\n");
    spit(d / "chatty", "#!/bin/sh\ncat >/dev/null\nyes 7 | head -c 200000\n");
    for (const char* s : {"wrapped", "chatty"}) ASSERT_EQ(::chmod((d / s).c_str(), 0755), 0);
    const run_outcome out = judge({sets().small.path, d / "wrapped", d / "chatty"});
    EXPECT_EQ(out.exit_status, 0) << out.err;
    // A script runs; the program it wraps, beside the tests, is out of the run's sight.
    EXPECT_EQ(row(out.out, "wrapped"), (std::vector<std::string>{"RTE", "RTE", "RTE", "RTE"}))
        << out.out;
    EXPECT_TRUE(has(out.out, "wrapped on 01-random40 (full, 500, 50): RTE, exit 127")) << out.out;
    EXPECT_EQ(row(out.out, "chatty"), (std::vector<std::string>{"RTE", "RTE", "RTE", "RTE"}))
        << out.out;
    EXPECT_TRUE(has(out.out, "RTE, output limit (standard output beyond 64 KiB)")) << out.out;
}

TEST(Judge, TableIsTheSameForEveryNumberOfJobs) {
    auto masked = [](const std::string& out) {
        // Times, and with them which test was slowest, differ from run to run.
        std::string s = std::regex_replace(out, std::regex("[0-9]+\\.[0-9]+/[0-9.]+ [^ \n]+"), "T");
        s = std::regex_replace(s, std::regex(" +"), " ");
        return std::regex_replace(s, std::regex("note: [^\n]*\n"), "");
    };
    const std::vector<std::string> sols = {solution("right"), solution("overflow"),
                                           solution("three_children"), solution("memory_hog")};
    std::vector<std::string> one = {"--jobs", "1", sets().small.path},
                             many = {"--jobs", "5", sets().small.path};
    one.insert(one.end(), sols.begin(), sols.end());
    many.insert(many.end(), sols.begin(), sols.end());
    const run_outcome a = judge(one), b = judge(many);
    EXPECT_EQ(a.exit_status, 0) << a.err;
    EXPECT_EQ(masked(a.out), masked(b.out));
}

// The order runs start in, seen by a solution that logs each test's n (no sandbox, one job):
// the runs to be made start longest first by the recalled times of their test's row, a test with
// none recalled before them all, and a recalled run never starts.
TEST(Judge, RunsToMakeStartLongestFirstAndRecalledOnesNever) {
    scratch_dir d;
    const std::string log = d / "log";
    spit(log, "");  // open to the run's own uid, which the kit's root gives the runs
    ASSERT_EQ(::chmod(d.path.c_str(), 0755) | ::chmod(log.c_str(), 0666), 0);
    for (const char* s : {"a", "b"}) {
        spit(d / s, "#!/bin/sh\nread n\necho " + std::string(s) + "$n >>" + log + "\necho 0\n");
        ASSERT_EQ(::chmod((d / s).c_str(), 0755), 0);
    }
    judge_options o;
    o.test_dir = sets().small.path;
    o.solutions = {d / "a", d / "b"};
    o.tools_dir = KIT_BIN_DIR;
    o.sandbox = sandbox_mode::none;
    o.show_progress = false;
    // a's runs are known but on 04-random400; the row of 01 took longest, then 03, then 02.
    const std::map<std::string, double> took = {
        {"01-random40", 0.5}, {"02-star4", 0.1}, {"03-binary31", 0.3}};
    o.recall = [&](std::size_t s, const test_result& t, const std::string&, solution_run& run) {
        if (s != 0 || !took.count(t.name)) return false;
        run.v = verdict::WA;
        run.wall_seconds = took.at(t.name);
        return true;
    };
    judge_result r;
    std::string error;
    ASSERT_EQ(judge_tests(o, r, error), 0) << error;
    EXPECT_EQ(slurp(log), "a400\nb400\nb40\nb31\nb4\n");
    ASSERT_EQ(r.data.runs.size(), 8u);
    EXPECT_EQ(r.data.runs[1].test, "02-star4");  // the data stays in solution-major order
    EXPECT_DOUBLE_EQ(r.data.runs[1].wall_seconds, 0.1);
    EXPECT_EQ(r.data.runs[7].solution, "b");
}

TEST(Judge, UsageAndFileErrorsExitTwo) {
    scratch_dir d;
    spit(d / "plain", "not executable\n");
    const std::string dir = sets().small.path, right = solution("right");
    const struct {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{dir}, "SOLUTION"},
        {{"--expect", "right=full,600", dir, right},
         "unknown subtask \"600\" (accepted: full, binary, 500, 50, or none)"},
        {{"--expect", "brute=50", dir, right}, "no solution is named brute"},
        {{"--expect", "right", dir, right}, "expected NAME=SUBTASKS"},
        {{"--points", "full=40,tiny=3", dir, right}, "\"tiny=3\" is not SUBTASK=P"},
        {{"--points", "full=-1", dir, right},
         "full: -1 is not a number of points in 0..1000000000"},
        {{"--time-limit", "0", dir, right},
         "--time-limit: 0 is not a number of CPU seconds in 0.001..100000"},
        // Once taken by CLI11 as hexadecimal 256.
        {{"--memory-limit", "0x100", dir, right},
         "--memory-limit: 0x100 is not a whole number of MiB in 1..1048576"},
        {{"--wall-limit", "inf", dir, right},
         "--wall-limit: inf is not a number of seconds in 0..1000000"},
        {{"--wall-limit", "0.5", dir, right}, "--wall-limit 0.500: expected a number of seconds"},
        {{d / "missing", right}, "cannot read"},
        {{dir, d / "plain"}, "is not an executable file"},
        {{dir, right, right}, "two solutions are named right"},
    };
    for (const auto& c : cases) {
        const run_outcome out = judge(c.args);
        EXPECT_EQ(out.exit_status, 2) << c.says << "\n" << out.out << out.err;
        EXPECT_TRUE(has(out.err, c.says)) << out.err;
        EXPECT_EQ(out.out, "");
    }
    const run_outcome help = judge({"--help"});
    EXPECT_EQ(help.exit_status, 0);
    EXPECT_TRUE(has(help.out, "--expect NAME=SUBTASKS"));
}

TEST(ClassifyRun, EachOutcomeGetsItsVerdict) {
    auto outcome = [](int exit_status, int sig, const std::string& out, double cpu = 0.1) {
        return ended_run(exit_status, sig, out, "", cpu);
    };
    run_outcome wall = outcome(-1, 9, "", 0.3), cut = outcome(0, 0, "26\n"),
                alloc = outcome(-1, 6, ""), wall_spent = outcome(-1, 9, "", 1.2),
                limited = outcome(-1, 9, "");
    wall.timed_out = true;
    wall_spent.timed_out = true;
    limited.output_limit = "standard error";
    cut.out_bytes = 1 << 20;
    alloc.err = "terminate called after throwing an instance of 'std::bad_alloc'\n";
    const uint64_t mib = 1 << 20;
    const struct {
        const char* what;
        run_outcome r;
        uint64_t peak, kills;
        bool rlimit;
        verdict v;
    } cases[] = {
        {"right", outcome(0, 0, " 26 \n"), 0, 0, true, verdict::AC},
        {"wrong", outcome(0, 0, "27\n"), 0, 0, true, verdict::WA},
        {"two tokens", outcome(0, 0, "26 26\n"), 0, 0, true, verdict::WA},
        {"nothing", outcome(0, 0, ""), 0, 0, true, verdict::WA},
        // Killed at the wall deadline with CPU to spare: the machine or a wait, not the time.
        {"killed at the wall, CPU under", wall, 0, 0, true, verdict::WALL},
        {"killed at the wall, CPU over", wall_spent, 0, 0, false, verdict::TLE},
        {"standard error beyond the cap", limited, 0, 0, false, verdict::RTE},
        {"CPU above the limit", outcome(0, 0, "26\n", 1.01), 0, 0, true, verdict::TLE},
        {"CPU above, crashed too", outcome(-1, 24, "", 2.0), 0, 0, true, verdict::TLE},
        {"OOM kill in the cgroup", outcome(-1, 9, ""), 10 * mib, 1, false, verdict::MLE},
        {"peak above", outcome(0, 0, "26\n"), 65 * mib, 0, false, verdict::MLE},
        {"bad_alloc under RLIMIT_AS", alloc, 0, 0, true, verdict::MLE},
        {"bad_alloc under a cgroup", alloc, 0, 0, false, verdict::RTE},
        {"output cut", cut, 0, 0, true, verdict::RTE},
        {"signal", outcome(-1, 11, ""), 0, 0, true, verdict::RTE},
        {"exit status", outcome(3, 0, "26\n"), 0, 0, true, verdict::RTE},
    };
    for (const auto& c : cases) {
        const run_verdict v = classify_run(c.r, "26", 1.0, 64 * mib, c.peak, c.kills, c.rlimit);
        EXPECT_EQ(verdict_text(v.v), std::string(verdict_text(c.v))) << c.what << ": " << v.detail;
    }
    EXPECT_EQ(classify_run(outcome(0, 0, "27\n"), "26", 1, 64 * mib, 0, 0, true).detail,
              "expected 26, got 27");
    EXPECT_EQ(classify_run(outcome(-1, 11, ""), "26", 1, 64 * mib, 0, 0, true).detail, "SIGSEGV");
    // A crash or an abort while the cgroup had met the limit is the memory's fault.
    for (int sig : {11, 6})
        EXPECT_EQ(classify_run(outcome(-1, sig, ""), "26", 1, 64 * mib, 60 * mib, 0, false, true).v,
                  verdict::MLE);
    EXPECT_EQ(classify_run(wall, "26", 1, 64 * mib, 0, 0, false).detail,
              "wall time: killed at the wall deadline after 0.000 s with CPU 0.300 s (it waited, "
              "or the machine was too busy)");
}
