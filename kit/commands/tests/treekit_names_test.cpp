// treekit speaks as itself: every subcommand of its table, and every old command name kept in
// the build tree, gives a help that starts with its `treekit SUB` usage and errors that start
// with `treekit SUB: `, and none of them names an old program; the commands the kit suggests
// are its own and do what they say: stress's reproduction line rebuilds the tree it saved, and
// a missing-limit hint of the build, written into the plan as it is, reaches the limit.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "kit_test_util.hpp"
#include "text.hpp"
#include "treekit_test.hpp"

using namespace kit_test;
using namespace treekit_test;
using nlohmann::json;

namespace {

// The old program names where `text` uses one: gen_tree or testset_report anywhere, stress or
// judge as the speaker of a line ("judge: ...") or the program of a usage, outside
// `treekit stress` and `treekit judge`.
std::string old_name_in(std::string text) {
    for (const std::string own : {"treekit stress", "treekit judge"})
        for (std::size_t at; (at = text.find(own)) != std::string::npos;)
            text.replace(at, own.size(), "treekit-own");
    static const std::regex old(
        R"(\b(gen_tree|testset_report)\b|\b(stress|judge):|Usage: (stress|judge)\b)");
    std::smatch m;
    return std::regex_search(text, m, old) ? m.str() : "";
}

std::vector<std::string> subcommands() {
    std::vector<std::string> names;
    std::istringstream in(treekit({"--subcommands"}).out);
    for (std::string line; std::getline(in, line);)
        names.push_back(line.substr(0, line.find('\t')));
    return names;
}

// `argv` exits with `status`, its error starts with "SPEAKER: ", and nothing it prints names an
// old program.
void speaks_as_treekit(const std::vector<std::string>& argv,
                       int status,
                       const std::string& speaker) {
    const run_outcome r = run(argv);
    std::string shown;
    for (const std::string& a : argv) shown += " " + a;
    SCOPED_TRACE(shown);
    EXPECT_EQ(r.exit_status, status) << r.out << r.err;
    EXPECT_EQ(old_name_in(r.out + r.err), "") << r.out << r.err;
    EXPECT_EQ(r.err.rfind(speaker + ": ", 0), 0u) << r.err;
}

}  // namespace

TEST(TreekitNames, EveryHelpAndUsageErrorSpeaksAsTreekitSub) {
    const std::vector<std::string> subs = subcommands();
    ASSERT_GE(subs.size(), 8u);
    EXPECT_EQ(old_name_in(treekit({"--help"}).out), "");
    // The old names kept in the build tree speak as the subcommand they are.
    struct program {
        std::vector<std::string> argv;
        std::string sub;
    };
    std::vector<program> programs;
    for (const std::string& s : subs) programs.push_back({{bin("treekit"), s}, s});
    for (const program& old : std::vector<program>{{{bin("gen_tree")}, "gen"},
                                                   {{bin("testset_report")}, "report"},
                                                   {{bin("stress")}, "stress"},
                                                   {{bin("judge")}, "judge"}})
        programs.push_back(old);
    for (const program& p : programs) {
        std::vector<std::string> argv = p.argv;
        const std::string name = "treekit " + p.sub;
        SCOPED_TRACE(p.argv[0] + " " + p.sub);
        argv.push_back("--help");
        const run_outcome help = run(argv);
        EXPECT_EQ(help.exit_status, 0);
        EXPECT_EQ(help.out.rfind("Usage: " + name + " ", 0), 0u) << help.out;
        EXPECT_EQ(old_name_in(help.out), "") << help.out;
        argv.back() = "--no-such-option";
        speaks_as_treekit(argv, 2, name);
    }
}

TEST(TreekitNames, TypicalErrorsSpeakAsTreekitSub) {
    scratch_dir d;
    fs::create_directory(d / "tests");
    fs::create_directory(d / "full");
    spit(d / "tests/01", "3\n1 1\n");
    spit(d / "full/x", "");
    spit(d / "wrong.sh", "#!/bin/sh\necho 0\n");
    fs::permissions(d / "wrong.sh", fs::perms::owner_all);
    const std::string missing = d / "missing", tests = d / "tests";
    const struct {
        std::vector<std::string> args;
        const char* speaker;
    } cases[] = {
        {{"gen", "chain", "0", "1"}, "treekit gen"},
        {{"gen", "binary", "5", "1"}, "treekit gen"},
        {{"gen", "tree", "5", "1"}, "treekit gen"},
        {{"report", missing}, "treekit report"},
        {{"report", "--timeout", "nan", tests}, "treekit report"},
        {{"report", "--tools", missing, tests}, "treekit report"},
        {{"stress", "--save", missing, "1", "1"}, "treekit stress"},
        {{"stress", "--families", "tree", "1", "1"}, "treekit stress"},
        {{"stress", "--solution", missing, "1", "1"}, "treekit stress"},
        {{"judge", missing, d / "wrong.sh"}, "treekit judge"},
        {{"judge", "--points", "full=200", tests, d / "wrong.sh"}, "treekit judge"},
        {{"build", missing}, "treekit build"},
        {{"init", d / "full"}, "treekit init"},
        {{"export", "kattis", missing, d / "out"}, "treekit export"},
        {{"clean", missing}, "treekit clean"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv{bin("treekit")};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        speaks_as_treekit(argv, 2, c.speaker);
    }
}

TEST(TreekitNames, StressReproductionLineIsATreekitCommandThatRebuildsTheTree) {
    scratch_dir d;
    spit(d / "wrong.sh", "#!/bin/sh\necho 0\n");
    fs::permissions(d / "wrong.sh", fs::perms::owner_all);
    const run_outcome r = treekit({"stress", "--solution", d / "wrong.sh", "--shrink-tries", "0",
                                   "--save", d.path, "3", "5", "20"});
    ASSERT_EQ(r.exit_status, 1) << r.out << r.err;
    EXPECT_EQ(old_name_in(r.out + r.err), "") << r.out << r.err;
    // "treekit stress: fault in round 1 (seed 3, n 1..20): treekit gen FAMILY N SEED LABELS, n = N"
    const std::regex first(
        R"(treekit stress: fault in round 1 \([^)]*\): (treekit gen [^,]+), n = \d+)");
    std::smatch m;
    const std::string line = r.out.substr(0, r.out.find('\n'));
    ASSERT_TRUE(std::regex_match(line, m, first)) << r.out;
    std::vector<std::string> argv = words_of(m[1].str());
    ASSERT_EQ(argv.size(), 6u) << m[1];
    const run_outcome again = treekit(std::vector<std::string>(argv.begin() + 1, argv.end()));
    EXPECT_EQ(again.exit_status, 0) << again.err;
    EXPECT_EQ(again.out, slurp(d / "stress-3-1.txt"));
}

TEST(TreekitNames, BuildHintIsAPlanLineThatReachesItsLimit) {
    scratch_dir d;
    const std::string yaml =
        "name: small\ntime_limit: 1\nmemory_limit: 256\n"
        "points: {full: 40, binary: 20, \"500\": 20, \"50\": 20}\ntests:\n  a: gen chain 50 1\n";
    spit(d / "problem.yaml", yaml);
    const auto hints_of_50 = [&] {
        const run_outcome r = treekit({"build", "--json", d.path});
        EXPECT_EQ(r.exit_status, 0) << r.err;
        std::vector<std::string> hints;
        const std::regex hint(R"(subtask 50: .* \(make one: (.*)\)$)");
        const json doc = json::parse(r.out);
        for (const json& m : doc.at("missing_limits")) {
            const std::string text = m.get<std::string>();
            EXPECT_EQ(old_name_in(text), "") << text;
            std::smatch h;
            if (std::regex_match(text, h, hint)) hints.push_back(h[1]);
        }
        return hints;
    };
    const std::vector<std::string> before = hints_of_50();
    ASSERT_FALSE(before.empty());
    // In the plan's form: `gen FAMILY N SEED [LABELS]`, the plan line's command as it is.
    for (const std::string& h : before) EXPECT_EQ(words_of(h).at(0), "gen") << h;
    std::string plan = yaml;
    for (std::size_t k = 0; k < before.size(); ++k)
        plan += "  h" + std::to_string(k) + ": " + before[k] + "\n";
    spit(d / "problem.yaml", plan);
    EXPECT_EQ(hints_of_50(), std::vector<std::string>{});
}
