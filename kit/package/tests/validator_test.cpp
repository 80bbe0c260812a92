// The Kattis package's input validator against the gates: its source is taken from an exported
// package, copied alone into an empty folder and compiled there with `c++ -std=c++17 -O2`;
// then, for every subtask, on the held tests and on mutations of them (a token dropped or
// added, signs, carriage returns, extra blanks, tabs, no final newline, leading zeros, a parent
// out of range, a cycle, a node its own parent, n at and above each bound), it must exit 42
// exactly when the real gate (bin/) accepts and the text is canonical (by a definition of its
// own here), and 43 otherwise, with the gate's own diagnostic line when the gate refuses.
// Cost: one compile (about a second) and two runs per input and subtask.
#include <gtest/gtest.h>

#include <filesystem>

#include "package_fixture.hpp"

namespace fs = std::filesystem;
using namespace package_test;

namespace {

// The validator compiled from an exported package's folder alone, once for all tests.
struct compiled_validator {
    scratch_dir package_dir, build_dir;
    std::string program, error;
    compiled_validator() {
        problem_fixture f;
        const std::string root = package_dir / "p";
        if (!package::write_kattis_package(f.in, root, error)) return;
        fs::copy(root + "/input_validators/tree_gates", build_dir / "tree_gates",
                 fs::copy_options::recursive);
        const std::string dir = build_dir / "tree_gates";
        if (entries_of(dir) != std::vector<std::string>{"tree_gates.cpp"}) {
            error = "the validator's folder holds more than its source";
            return;
        }
        const run_outcome r = kit_test::run({PACKAGE_TEST_CXX, "-std=c++17", "-O2", "-o",
                                             dir + "/tree_gates", dir + "/tree_gates.cpp"});
        if (r.exit_status != 0) {
            error = "the validator does not compile: " + r.err;
            return;
        }
        program = dir + "/tree_gates";
    }
    static std::vector<std::string> entries_of(const std::string& dir) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
        return names;
    }
};

const compiled_validator& validator() {
    static const compiled_validator v;
    return v;
}

// Canonical by the definition, independently of the package's check: the text is exactly the
// numbers it holds, each decimal without sign or leading zero, n on the first line, then the
// n - 1 parents on one line separated by single blanks, every line ended by a newline.
bool canonical_by_definition(const std::string& s) {
    std::vector<std::string> tokens;
    std::string cur;
    for (char c : s) {
        if (c == ' ' || (c >= '\t' && c <= '\r')) {
            if (!cur.empty()) tokens.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) tokens.push_back(cur);
    if (tokens.empty()) return false;
    for (const std::string& t : tokens) {
        if (t.find_first_not_of("0123456789") != std::string::npos) return false;
        if (t.size() > 1 && t[0] == '0') return false;
    }
    if (tokens[0].size() > 7 || std::stoll(tokens[0]) != static_cast<long long>(tokens.size()))
        return false;
    std::string rebuilt = tokens[0] + "\n";
    for (std::size_t i = 1; i < tokens.size(); ++i)
        rebuilt += tokens[i] + (i + 1 == tokens.size() ? "\n" : " ");
    return s == rebuilt;
}

// Mutations of a canonical tree text from its parents.
std::vector<std::pair<std::string, std::string>> mutations(const std::string& name,
                                                           std::vector<int64_t> par) {
    const int64_t n = static_cast<int64_t>(par.size()) - 1;
    const std::string text = tree_text(par);
    std::vector<std::pair<std::string, std::string>> m = {
        {name, text},
        {name + " without its last token",
         text.substr(0, text.find_last_of(" \n", text.size() - 2)) + "\n"},
        {name + " with a token added", text.substr(0, text.size() - 1) + " 1\n"},
        {name + " with a token after the newline", text + "1\n"},
        {name + " with CR line ends",
         [&] {
             std::string s;
             for (char c : text) s += c == '\n' ? std::string("\r\n") : std::string(1, c);
             return s;
         }()},
        {name + " with extra blanks", text.substr(0, text.size() - 1) + "  \n"},
        {name + " with a leading blank line", "\n" + text},
        {name + " with a tab",
         [&] {
             std::string s = text;
             const std::size_t b = s.find(' ');
             if (b != std::string::npos) s[b] = '\t';
             return s;
         }()},
        {name + " without the final newline", text.substr(0, text.size() - 1)},
        {name + " with a sign on n", "+" + text},
        {name + " with leading zeros on n", "0" + text},
    };
    if (n >= 2) {
        auto with = [&](int64_t u, int64_t p) {
            std::vector<int64_t> q = par;
            q[u] = p;
            return tree_text(q);
        };
        const std::string first_parent = std::to_string(par[2]);
        const std::size_t at = text.find('\n') + 1;
        m.push_back(
            {name + " with a sign on a parent", text.substr(0, at) + "+" + text.substr(at)});
        m.push_back({name + " with a negative parent", text.substr(0, at) + "-" + text.substr(at)});
        m.push_back(
            {name + " with a zero-padded parent", text.substr(0, at) + "0" + text.substr(at)});
        m.push_back({name + " with parent 0", with(n, 0)});
        m.push_back({name + " with parent n + 1", with(n, n + 1)});
        m.push_back({name + " with parent 51", with(n, 51)});
        m.push_back({name + " with parent 501", with(n, 501)});
        m.push_back({name + " with parent 100001", with(n, 100001)});
        m.push_back({name + " with a node its own parent", with(n, n)});
        m.push_back(
            {name + " with n one too large", std::to_string(n + 1) + text.substr(text.find('\n'))});
        if (n >= 3) {
            std::vector<int64_t> q = par;
            q[2] = 3;
            q[3] = 2;
            m.push_back({name + " with a cycle", tree_text(q)});
        }
    }
    return m;
}

// Trees at and above every gate's bound, and the smallest inputs.
std::vector<std::pair<std::string, std::string>> bound_cases() {
    std::vector<std::pair<std::string, std::string>> m = {
        {"empty", ""},      {"n = 1", "1\n"},        {"n = 0", "0\n"},
        {"n = -1", "-1\n"}, {"only blanks", "  \n"}, {"a letter", "x\n"},
    };
    for (int64_t n : {int64_t{50}, int64_t{51}, int64_t{500}, int64_t{501}, MAXN, MAXN + 1})
        m.push_back({"star of " + std::to_string(n), tree_text(star(n))});
    for (int64_t n :
         {int64_t{63}, largest_perfect_binary(MAXN), 2 * largest_perfect_binary(MAXN) + 1})
        m.push_back({"perfect binary of " + std::to_string(n), tree_text(perfect_binary(n))});
    m.push_back({"chain of 100000", tree_text(chain(MAXN))});
    return m;
}

// Runs the validator and every gate on `text`; the verdicts as the validator must give them.
void expect_agreement(const std::string& what, const std::string& text) {
    const bool canonical = canonical_by_definition(text);
    for (const gate_constants& g : gate_table) {
        const run_outcome gate = kit_test::run({bin(g.name)}, text);
        const run_outcome v = kit_test::run({validator().program, g.subtask}, text);
        ASSERT_TRUE(gate.exit_status == 0 || gate.exit_status == 1) << g.name << " on " << what;
        const bool valid = gate.exit_status == 0 && canonical;
        EXPECT_EQ(v.exit_status, valid ? 42 : 43) << g.subtask << " on " << what << ": " << v.err;
        EXPECT_TRUE(v.out.empty());
        if (gate.exit_status == 1)
            EXPECT_EQ(v.err, gate.err) << g.subtask << " on " << what;
        else if (!canonical)
            EXPECT_TRUE(has(v.err, "tree_gates: not in canonical form: ")) << what << ": " << v.err;
        else
            EXPECT_EQ(v.err, "") << what;
    }
}

TEST(TreeGatesValidator, CompilesFromThePackagedFolderAlone) {
    ASSERT_EQ(validator().error, "");
}

TEST(TreeGatesValidator, AgreesWithTheGatesOnHeldTestsAndTheirMutations) {
    ASSERT_EQ(validator().error, "");
    problem_fixture f;
    // Every held test is valid in every group that holds it.
    for (const package::test_case& t : f.in.tests)
        for (int g : t.subtasks) {
            const run_outcome v =
                kit_test::run({validator().program, gate_table[g].subtask}, t.content);
            EXPECT_EQ(v.exit_status, 42) << t.name << " in " << gate_table[g].subtask;
        }
    const std::vector<std::pair<std::string, std::vector<int64_t>>> trees = {
        {"sample", perfect_binary(7)},
        {"star of 40", star(40)},
        {"chain of 300", chain(300)},
        {"perfect binary of 15", perfect_binary(15)},
        {"random of 1000", random_tree(1000, 7)},
        {"random of 50", random_tree(50, 3)},
        {"two nodes", chain(2)},
    };
    for (const auto& [name, par] : trees)
        for (const auto& [what, text] : mutations(name, par)) expect_agreement(what, text);
}

TEST(TreeGatesValidator, AgreesWithTheGatesAtEveryBound) {
    ASSERT_EQ(validator().error, "");
    for (const auto& [what, text] : bound_cases()) expect_agreement(what, text);
}

TEST(TreeGatesValidator, NamesTheDepartureOrTheBadArgument) {
    ASSERT_EQ(validator().error, "");
    const std::vector<std::pair<std::vector<std::string>, std::pair<std::string, std::string>>>
        table = {
            {{"50"}, {"3\r\n1 1\r\n", "not in canonical form: a carriage return (line 1)"}},
            {{"500"}, {"3\n1  1\n", "not in canonical form: extra blanks or line breaks (line 2)"}},
            {{"full"}, {"3\n1 1", "not in canonical form: no final newline (line 2)"}},
            {{"full"}, {"3\n1 1 1\n", "not in canonical form: more parents than n - 1 (line 2)"}},
            {{"binary"}, {"3\n1\t1\n", "not in canonical form: a tab (line 2)"}},
            {{"full"}, {"3\n1 01\n", "not in canonical form: leading zeros (line 2)"}},
            {{"500"},
             {"3\n1 1\n\n", "not in canonical form: extra blanks or line breaks (line 3)"}},
            {{"full"},
             {"3\n1 1\n4\n", "not in canonical form: text after the last parent (line 3)"}},
            {{"full"}, {"3 1 1\n", "not in canonical form: n not alone on line 1 (line 1)"}},
            {{"nope"}, {"1\n", "unknown subtask 'nope' (accepted: full, binary, 500, 50)"}},
            {{"50", "500"},
             {"1\n", "one argument, the subtask, is accepted: full, binary, 500, 50"}},
        };
    for (const auto& [args, io] : table) {
        std::vector<std::string> argv = {validator().program};
        argv.insert(argv.end(), args.begin(), args.end());
        const run_outcome v = kit_test::run(argv, io.first);
        EXPECT_EQ(v.exit_status, 43) << io.second;
        EXPECT_EQ(v.err, "tree_gates: " + io.second + "\n");
    }
    // No argument: the first subtask of the table, the whole problem's constraints.
    const std::string above_50 = tree_text(star(60));
    EXPECT_EQ(kit_test::run({validator().program}, above_50).exit_status, 42);
    EXPECT_EQ(kit_test::run({validator().program, "50"}, above_50).exit_status, 43);
}

}  // namespace
