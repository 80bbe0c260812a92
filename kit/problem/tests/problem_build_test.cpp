// treekit through its process: the subcommand table; init writes a plan that reaches every
// limit; build makes only what changed (checked by what it says it made and by the files'
// inodes, not by time), refuses hand-placed tests, names a failing plan line, gives a compile
// error CE and names a wrong expect line; a second build re-runs nothing; export writes the
// built tests byte for byte; the engine checks and judges what changed and nothing else
// (TreekitEngine).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "kit_test_util.hpp"
#include "text.hpp"
#include "treekit_test.hpp"

using namespace kit_test;
using namespace treekit_test;
using nlohmann::json;

namespace {

const char right_cpp[] = R"(// expect: full, binary, 500, 50
#include <cstdio>
#include <iterator>
#include <set>
#include <vector>
int main() {
    long long n;
    if (std::scanf("%lld", &n) != 1) return 1;
    std::vector<std::vector<int>> ch(n + 1);
    for (int v = 2, p; v <= n && std::scanf("%d", &p) == 1; ++v) ch[p].push_back(v);
    auto t = [](long long g) { return g * (g + 1) / 2; };
    std::set<long long> path{0, n + 1};
    long long missed = t(n), sum = 0;
    std::vector<std::pair<int, std::size_t>> st{{1, 0}};
    while (!st.empty()) {
        int v = st.back().first;
        std::size_t& next = st.back().second;
        auto at = next == 0 ? path.insert(v).first : path.find(v);
        auto lo = std::prev(at), hi = std::next(at);
        const long long d = t(v - *lo - 1) + t(*hi - v - 1) - t(*hi - *lo - 1);
        if (next == 0) missed += d, sum += t(n) - missed;
        if (next < ch[v].size()) { st.push_back({ch[v][next++], 0}); continue; }
        missed -= d;
        path.erase(at);
        st.pop_back();
    }
    std::printf("%lld\n", sum);
}
)";

// From the definition: every interval, the union of the subtrees of its nodes.
const char brute_py[] = R"(# expect: full, binary, 500, 50
import sys
w = sys.stdin.read().split()
n = int(w[0]); par = [0, 0] + [int(x) for x in w[1:n]]
anc = [set() for _ in range(n + 1)]
for v in range(1, n + 1):
    u = v
    while u:
        anc[v].add(u); u = par[u]
print(sum(sum(1 for v in range(1, n + 1) if any(l <= a <= r for a in anc[v]))
          for l in range(1, n + 1) for r in range(l, n + 1)))
)";

const char plan_yaml[] = R"(name: small
time_limit: 2
memory_limit: 256
points: {full: 40, binary: 20, "500": 20, "50": 20}
sample:
  s1: file samples/s1.txt
tests:
  a: gen chain 50 1
  b: gen star 40 2
  c: gen binary 31 3 random
  d: gens/copy.sh data/hand.txt
)";

struct folder : scratch_dir {
    folder() {
        for (const char* d : {"samples", "solutions", "gens", "data"})
            fs::create_directory(*this / d);
        spit(*this / "problem.yaml", plan_yaml);
        spit(*this / "samples/s1.txt", "7\n1 1 2 2 3 3\n");
        spit(*this / "data/hand.txt", "4\n1 2 2\n");
        // The generator runs in the folder: it reads its argument as a relative path.
        spit(*this / "gens/copy.sh", "#!/bin/sh\nexec cat \"$1\"\n");
        fs::permissions(*this / "gens/copy.sh", fs::perms::owner_all, fs::perm_options::add);
        spit(*this / "solutions/right.cpp", right_cpp);
        spit(*this / "solutions/brute.py", brute_py);
    }
    void plan(const std::string& from, const std::string& to) {
        edit_file(*this / "problem.yaml", from, to);
    }
};

json build_json(const folder& f, int status, std::vector<std::string> extra = {}) {
    extra.insert(extra.begin(), "build");
    extra.push_back("--json");
    extra.push_back(f.path);
    const run_outcome r = treekit(extra);
    EXPECT_EQ(r.exit_status, status) << r.err << r.out.substr(0, 2000);
    return r.exit_status <= 1 && !r.out.empty() ? json::parse(r.out) : json();
}

ino_t inode(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

const json& solution(const json& doc, const std::string& name) {
    for (const json& s : doc.at("solutions"))
        if (s.at("name") == name) return s;
    static const json none;
    ADD_FAILURE() << "no solution " << name;
    return none;
}

}  // namespace

TEST(Treekit, ListsItsSubcommandsAndRefusesAnUnknownOne) {
    const run_outcome help = treekit({"--help"});
    EXPECT_EQ(help.exit_status, 0);
    for (const char* sub : {"init", "build", "export", "clean", "gen", "report", "stress", "judge"})
        EXPECT_TRUE(has(help.out, std::string("  ") + sub + " ")) << sub;
    EXPECT_EQ(treekit({"--version"}).out.rfind("treekit ", 0), 0u);
    const run_outcome bad = treekit({"generate"});
    EXPECT_EQ(bad.exit_status, 2);
    EXPECT_TRUE(has(bad.err, "unknown subcommand 'generate'")) << bad.err;
    // A subcommand gets its own arguments: gen's output is gen_tree's.
    EXPECT_EQ(treekit({"gen", "chain", "4", "1"}).out,
              run({bin("gen_tree"), "chain", "4", "1"}).out);
    EXPECT_EQ(treekit({"build", "--help"}).exit_status, 0);
}

// Output that cannot be written is status 2 with one line naming the reason, as for every kit
// command: once, treekit clean said nothing and exited 0, and treekit --version and init exited
// 2 without a word.
TEST(Treekit, LostOutputIsNamedWithStatusTwo) {
    scratch_dir d;
    const struct {
        const char* command;
        std::vector<std::string> args;
    } commands[] = {
        {"treekit", {"--version"}},
        {"treekit clean", {"clean", d.path}},  // nothing to clean: one line
        {"treekit init", {"init"}},            // a new folder for each run
    };
    int fresh = 0;
    for (const auto& c : commands) {
        for (const auto& w : lost_output_ways) {
            std::vector<std::string> argv{bin("treekit")};
            argv.insert(argv.end(), c.args.begin(), c.args.end());
            if (c.args == std::vector<std::string>{"init"})
                argv.push_back(d / ("new" + std::to_string(fresh++)));
            run_options o;
            o.out = w.out;
            o.wall_seconds = 600;
            const run_outcome r = run(argv, "", o);
            SCOPED_TRACE(std::string(c.command) + ", " + w.reason);
            EXPECT_EQ(r.exit_status, 2);
            EXPECT_EQ(r.err, std::string(c.command) +
                                 ": cannot write standard output: " + w.reason + "\n");
        }
    }
}

TEST(TreekitInit, WritesAPlanThatReachesEveryLimitAndRefusesAFullFolder) {
    scratch_dir d;
    const std::string dir = d / "p";
    ASSERT_EQ(treekit({"init", dir}).exit_status, 0);
    for (const char* f :
         {"problem.yaml", "samples/sample.txt", "solutions/sum.cpp", "statement/problem.en.tex"})
        EXPECT_TRUE(fs::exists(dir + "/" + f)) << f;
    const run_outcome again = treekit({"init", dir});
    EXPECT_EQ(again.exit_status, 2);
    EXPECT_TRUE(has(again.err, "is not empty")) << again.err;

    const run_outcome first = treekit({"build", "--strict", "--json", dir});
    ASSERT_EQ(first.exit_status, 0) << first.err << first.out.substr(0, 3000);
    const json doc = json::parse(first.out);
    EXPECT_TRUE(doc.at("missing_limits").empty()) << doc.at("missing_limits");
    EXPECT_EQ(solution(doc, "sum.cpp").at("expectation"), "met");
    EXPECT_EQ(slurp(dir + "/tests/00-sample.out"), "124\n");

    // Nothing changed: nothing is made, compiled, reported or judged again.
    const ino_t judged = inode(dir + "/.treekit/judge.json");
    const run_outcome second = treekit({"build", "--json", dir});
    ASSERT_EQ(second.exit_status, 0) << second.err;
    const json doc2 = json::parse(second.out);
    EXPECT_TRUE(doc2.at("tests_made").empty());
    EXPECT_EQ(solution(doc2, "sum.cpp").at("compile"), "cached");
    EXPECT_EQ(inode(dir + "/.treekit/judge.json"), judged);
    EXPECT_EQ(doc2.at("judge"), doc.at("judge"));
}

TEST(TreekitBuild, MakesOnlyTheChangedLineAndRemovesWhatLeftThePlan) {
    folder f;
    json doc = build_json(f, 0);
    EXPECT_EQ(doc.at("tests_made"), json({"s1", "a", "b", "c", "d"}));
    EXPECT_EQ(slurp(f / "tests/d"), "4\n1 2 2\n");
    EXPECT_EQ(solution(doc, "brute.py").at("expectation"), "met");
    EXPECT_EQ(solution(doc, "right.cpp").at("expectation"), "met");
    const ino_t a = inode(f / "tests/a"), b = inode(f / "tests/b");

    f.plan("b: gen star 40 2", "b: gen star 45 2");
    doc = build_json(f, 0);
    EXPECT_EQ(doc.at("tests_made"), json({"b"}));
    EXPECT_EQ(inode(f / "tests/a"), a);
    EXPECT_NE(inode(f / "tests/b"), b);
    EXPECT_EQ(slurp(f / "tests/b").substr(0, 3), "45\n");
    EXPECT_EQ(solution(doc, "right.cpp").at("compile"), "cached");

    // The generator's content is in the key: a changed generator makes its test again.
    spit(f / "gens/copy.sh", "#!/bin/sh\n# changed\nexec cat \"$1\"\n");
    EXPECT_EQ(build_json(f, 0).at("tests_made"), json({"d"}));

    // Another kit version: every test is made again, none taken for a hand-placed file.
    json manifest = json::parse(slurp(f / ".treekit/manifest.json"));
    manifest["version"] = "0.9";
    spit(f / ".treekit/manifest.json", manifest.dump());
    EXPECT_EQ(build_json(f, 0).at("tests_made"), json({"s1", "a", "b", "c", "d"}));

    f.plan("  b: gen star 45 2\n", "");
    doc = build_json(f, 0);
    EXPECT_EQ(doc.at("tests_removed"), json({"b"}));
    EXPECT_FALSE(fs::exists(f / "tests/b"));
    EXPECT_FALSE(fs::exists(f / "tests/b.out"));
}

TEST(TreekitBuild, CompileErrorIsCEAndAWrongExpectLineIsNamed) {
    folder f;
    build_json(f, 0);
    spit(f / "solutions/broken.cpp", "// expect: full\nint main() { return x; }\n");
    json doc = build_json(f, 1);
    const json& broken = solution(doc, "broken.cpp");
    EXPECT_EQ(broken.at("compile"), "CE");
    EXPECT_TRUE(has(broken.at("compile_error"), "error")) << broken;
    EXPECT_EQ(solution(doc, "right.cpp").at("expectation"), "met");  // the build went on
    const run_outcome text = treekit({"build", f.path});
    EXPECT_EQ(text.exit_status, 1);
    EXPECT_TRUE(has(text.out, "broken.cpp: CE:")) << text.out;
    fs::remove(f / "solutions/broken.cpp");

    // right.cpp passes every subtask: an expect line of one subtask is not met, and named.
    std::string wrong = right_cpp;
    wrong.replace(0, wrong.find('\n'), "// expect: 50");
    spit(f / "solutions/claims-50.cpp", wrong);
    doc = build_json(f, 1);
    EXPECT_TRUE(has(solution(doc, "claims-50.cpp").at("expectation"), "NOT MET"));
    const run_outcome named = treekit({"build", f.path});
    EXPECT_EQ(named.exit_status, 1);
    EXPECT_TRUE(has(named.out, "claims-50.cpp") && has(named.out, "NOT MET")) << named.out;

    // An expect line naming no subtask of the table is not met either, with the reason.
    wrong.replace(0, wrong.find('\n'), "// expect: 5000");
    spit(f / "solutions/claims-50.cpp", wrong);
    doc = build_json(f, 1);
    EXPECT_EQ(solution(doc, "claims-50.cpp").at("expectation"),
              "NOT MET: expect: unknown subtask '5000' (full, binary, 500, 50, or none)");
}

// The sample scores nothing: a solution wrong on it alone meets a full expectation, with a
// warning naming it; the sample is a column of its own, and the table lines up a name of two
// bytes a letter.
TEST(TreekitBuild, ASolutionWrongOnlyOnTheSampleMeetsItsExpectation) {
    folder f;
    std::string wrong = right_cpp;
    const std::string print = "std::printf(\"%lld\\n\", sum);";
    wrong.replace(wrong.find(print), print.size(), "std::printf(\"%lld\\n\", sum + (n == 7));");
    spit(f / "solutions/ééé.cpp", wrong);
    const json doc = build_json(f, 0);
    const json& sol = solution(doc, "ééé.cpp");
    EXPECT_EQ(sol.at("expectation"), "met");
    EXPECT_EQ(sol.at("warning"), "ééé.cpp fails the sample s1 (WA); samples score nothing");
    const run_outcome text = treekit({"build", f.path});
    EXPECT_EQ(text.exit_status, 0) << text.out;
    const std::string head = line_starting(text.out, "solution ");
    EXPECT_TRUE(std::regex_search(head, std::regex("^solution +compile +sample +full +binary +500 "
                                                   "+50 +expect$")))
        << text.out;
    const std::string row = line_starting(text.out, "ééé.cpp ");
    EXPECT_TRUE(std::regex_search(row, std::regex("^ééé.cpp +cached +WA [0-9.]+ +AC [0-9.]+ +AC "
                                                  "[0-9.]+ +AC [0-9.]+ +AC [0-9.]+ +met$")))
        << text.out;
    EXPECT_EQ(cell_columns(row), cell_columns(head)) << text.out;
    EXPECT_TRUE(
        has(text.out, "\nwarning: ééé.cpp fails the sample s1 (WA); samples score nothing\n"))
        << text.out;
}

// Compiling is a run on the one source file: nothing of the folder can be included, not the
// build's own record of every test's sum.
TEST(TreekitBuild, ASourceSeesNothingOfTheFolder) {
    folder f;
    build_json(f, 0);
    ASSERT_TRUE(fs::exists(f / ".treekit/report.json"));
    spit(f / "solutions/peek.cpp", "#include \"../.treekit/report.json\"\nint main() {}\n");
    const json doc = build_json(f, 1);
    const json& peek = solution(doc, "peek.cpp");
    EXPECT_EQ(peek.at("compile"), "CE");
    EXPECT_TRUE(has(peek.at("compile_error"),
                    "peek.cpp:1:10: fatal error: ../.treekit/report.json: No such file or "
                    "directory"))
        << peek;
}

TEST(TreekitBuild, RefusesAHandPlacedTestAndNeverOverwritesIt) {
    for (const char* name : {"extra", "a"}) {  // a stray file, and one named as a planned test
        folder f;
        fs::create_directory(f / "tests");
        spit(f / (std::string("tests/") + name), "mine\n");
        const run_outcome r = treekit({"build", f.path});
        EXPECT_EQ(r.exit_status, 2) << name;
        EXPECT_TRUE(has(r.err, std::string("tests/") + name + " was not made by treekit build"))
            << r.err;
        EXPECT_EQ(slurp(f / (std::string("tests/") + name)), "mine\n");
    }
}

TEST(TreekitBuild, AFailingGeneratorIsNamedByItsPlanLine) {
    const struct {
        const char* script;
        const char* why;
    } cases[] = {
        {"#!/bin/sh\necho broken >&2\nexit 3\n", "the generator failed (exit 3): broken"},
        {"#!/bin/sh\nexit 0\n", "the generator printed nothing"},
        {"#!/bin/sh\necho 3; echo 1 5\n", "the test is REJECTED"},
    };
    for (const auto& c : cases) {
        folder f;
        spit(f / "gens/copy.sh", c.script);
        const run_outcome r = treekit({"build", f.path});
        EXPECT_EQ(r.exit_status, 1) << c.why;
        EXPECT_TRUE(has(r.out + r.err, "plan line `d: gens/copy.sh data/hand.txt`: ") &&
                    has(r.out + r.err, c.why))
            << r.out << r.err;
    }
    folder f;  // a hand-made test that is not there
    f.plan("file samples/s1.txt", "file samples/gone.txt");
    const run_outcome r = treekit({"build", f.path});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_TRUE(has(r.err, "plan line `s1: file samples/gone.txt`: cannot read")) << r.err;
    // The solutions compiled beside the failing tests: the mended plan's build compiles none.
    f.plan("file samples/gone.txt", "file samples/s1.txt");
    const json doc = build_json(f, 0);
    for (const json& s : doc.at("solutions")) EXPECT_EQ(s.at("compile"), "cached") << s;
}

TEST(TreekitBuild, RefusesABadProblemFile) {
    const struct {
        const char* from;
        const char* to;
        const char* error;
    } cases[] = {
        {"full: 40", "full: 50", "points: they add up to 110, not 100"},
        {"time_limit: 2", "time_limit: fast", "time_limit: fast is not a number of CPU seconds"},
        {"  b: gen", "  a: gen", "two tests are named a"},
        {"name: small", "name: small\nlimit: 3", "unknown field 'limit'"},
        // A key given twice is refused, not taken first in silence.
        {"time_limit: 2", "time_limit: 2\ntime_limit: 3", "'time_limit' is given twice"},
        {"full: 40, binary: 20", "full: 30, full: 10, binary: 20", "points: 'full' is given twice"},
        // Names the report would take for answers, or equal but for case.
        {"  b: gen star 40 2", "  b.ans: gen star 40 2", "'b.ans' is no test name"},
        {"  b: gen star 40 2", "  b: gen star 40 2\n  B: gen star 40 3", "two tests are named B"},
        {"  b: gen star 40 2", "  b: gen star 40 2\n  b.in: gen star 40 3",
         "tests: b and b.in would share the answer b.ans"},
        // What the sandbox and the packages would refuse later, refused when read.
        {"memory_limit: 256", "memory_limit: 2",
         "memory_limit: 2 is not a whole number of MiB in 4.."},
        {"name: small", "name: small one", "name: 'small one' holds a byte other than"},
        {"name: small", "name: small\ntitle: \"a\\tb\"", "title: 'a\\tb' is not one line"},
    };
    for (const auto& c : cases) {
        folder f;
        f.plan(c.from, c.to);
        const run_outcome r = treekit({"build", f.path});
        EXPECT_EQ(r.exit_status, 2) << c.error;
        EXPECT_TRUE(has(r.err, c.error)) << r.err;
    }
}

TEST(TreekitExport, WritesTheBuiltTestsByteForByte) {
    folder f;
    scratch_dir outside;
    EXPECT_EQ(treekit({"export", "kattis", f.path, outside / "out"}).exit_status, 2);  // not built
    build_json(f, 0);
    // Never into the folder: its statement goes to the contestants.
    for (const std::string& inside : {f / "out", f / "statement/old"}) {
        const run_outcome in = treekit({"export", "cms", f.path, inside});
        EXPECT_EQ(in.exit_status, 2) << inside;
        EXPECT_TRUE(has(in.err, "is inside the problem folder")) << in.err;
        EXPECT_FALSE(fs::exists(inside));
    }
    const run_outcome r = treekit({"export", "kattis", f.path, outside / "out"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    std::size_t found = 0;
    for (const auto& e : fs::recursive_directory_iterator(outside / "out")) {
        const std::string name = e.path().stem().string();
        if (e.path().extension() != ".in") continue;
        ++found;
        EXPECT_EQ(slurp(e.path().string()), slurp(f / (std::string("tests/") + name))) << name;
        EXPECT_EQ(slurp(e.path().parent_path() / (name + ".ans")),
                  slurp(f / ("tests/" + name + ".out")));
    }
    EXPECT_GT(found, 5u);  // every test, some in several groups

    // A plan line added since the build: the export would miss it, so it is refused.
    f.plan("  a: gen", "  z: gen chain 5 1\n  a: gen");
    const run_outcome stale = treekit({"export", "cms", f.path, outside / "out2"});
    EXPECT_EQ(stale.exit_status, 2);
    EXPECT_TRUE(has(stale.err, "no test z (run treekit build")) << stale.err;
    EXPECT_FALSE(fs::exists(outside / "out2"));
}

// treekit build on `dir` in a child process, its standard error into `err_file`.
pid_t start_build(const std::string& dir, const std::string& err_file) {
    const pid_t build = fork();
    if (build == 0) {
        const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (err < 0 || dup2(err, 2) != 2) _exit(126);
        const std::string tk = bin("treekit");
        execl(tk.c_str(), tk.c_str(), "build", "--jobs", "1", dir.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    return build;
}

// Whether `fd` becomes readable (`hang_up`: reads end of file) within `ms`.
bool ready_within(int fd, bool hang_up, int ms) {
    for (int waited = 0; waited < ms; waited += 10) {
        char c;
        const ssize_t got = read(fd, &c, 1);
        if (hang_up ? got == 0 : got == 1) return true;
        usleep(10000);
    }
    return false;
}

TEST(TreekitBuild, AStopSignalEndsTheGeneratorAndAllItStartedAndLeavesNoTemporary) {
    // SIGTERM: the build's stop ends its children; SIGKILL: they die with it. Either way so does
    // everything the generator started: in the background, in a pipeline, in a session of its
    // own. Each holds the write end of a FIFO, whose reader sees end of file once none is left.
    for (const int sig : {SIGTERM, SIGKILL}) {
        folder f;
        const std::string fifo = f / "held", err = f / "build.err";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        const int held = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(held, 0);
        spit(f / "gens/copy.sh",
             "#!/bin/sh\nexec 9>held\nsleep 1000 &\n(sleep 1000 | sleep 1000) &\n"
             "setsid sleep 1000 &\necho started >&9\nexec sleep 60\n");
        const pid_t build = start_build(f.path, err);
        ASSERT_GT(build, 0);
        ASSERT_TRUE(ready_within(held, false, 10000)) << "the generator never started";
        kill(build, sig);
        int st = 0;
        ASSERT_EQ(waitpid(build, &st, 0), build);
        if (sig == SIGTERM)
            EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 143) << st;
        else
            EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL) << st;
        const bool contained = !has(slurp(err), "without a PID namespace");
        EXPECT_TRUE(ready_within(held, true, 5000) || !contained)
            << "a process the generator started outlived the build (signal " << sig << ")";
        close(held);
        if (sig == SIGKILL) continue;  // (its temporary is swept by the next build)
        for (const auto& e : fs::directory_iterator(f / "tests"))
            EXPECT_EQ(e.path().filename().string().find(".kit-staged-"), std::string::npos)
                << e.path();
    }
}

// The names in `dir`.
std::set<std::string> names_in(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// A stop is no verdict: a build stopped by SIGTERM while it compiles a solution exits 143 and
// keeps nothing of that compile, neither a program nor a compile error; the next build compiles
// it and judges it.
TEST(TreekitBuild, ACompileStoppedBySigtermIsNotCached) {
    folder f;
    build_json(f, 0);
    const std::string compiled = f / ".treekit/compiled", err = f / "build.err";
    const std::set<std::string> before = names_in(compiled);
    // Two seconds or so of the compiler's constant evaluation.
    spit(f / "solutions/slow.cpp", std::string(right_cpp) + R"(
constexpr long slow(long k) {
    long s = k;
    for (long i = 0; i < 800; ++i)
        for (long j = 0; j < 800; ++j) s += (i ^ j) & 1;
    return s;
}
static_assert(slow(1) > 0);
static_assert(slow(2) > 0);
)");
    const pid_t build = start_build(f.path, err);
    ASSERT_GT(build, 0);
    // The compile has begun once the file it is collected into exists.
    bool compiling = false;
    for (int i = 0; i < 6000 && !compiling; ++i, usleep(10000))
        for (const std::string& n : names_in(compiled))
            compiling = compiling || n.find(".kit-staged-") != std::string::npos;
    ASSERT_TRUE(compiling) << slurp(err);
    kill(build, SIGTERM);
    int st = 0;
    ASSERT_EQ(waitpid(build, &st, 0), build);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 143) << st << slurp(err);
    EXPECT_TRUE(has(slurp(err), "treekit build: stopped by SIGTERM")) << slurp(err);
    EXPECT_EQ(names_in(compiled), before);
    const json doc = build_json(f, 0);
    EXPECT_EQ(solution(doc, "slow.cpp").at("compile"), "compiled") << doc.at("solutions");
    EXPECT_EQ(solution(doc, "slow.cpp").at("expectation"), "met") << doc.at("solutions");
}

TEST(TreekitBuild, CompiledGeneratorsRunInTheFolderGivenByARelativePath) {
    folder f;
    spit(f / "gens/g.py", "import sys\nn = int(sys.argv[1])\nprint(n)\nprint(*range(1, n))\n");
    spit(f / "gens/g.c",
         "#include <stdio.h>\n#include <stdlib.h>\nint main(int c, char** v) {\n"
         "    int n = atoi(v[1]);\n    printf(\"%d\\n\", n);\n"
         "    for (int i = 2; i <= n; ++i) printf(\"1%c\", i < n ? ' ' : '\\n');\n}\n");
    f.plan("  d: gens/copy.sh data/hand.txt\n",
           "  d: gens/copy.sh data/hand.txt\n  e: gens/g.py 5\n  g: gens/g.c 6\n");
    const std::string parent = fs::path(f.path).parent_path().string();
    const std::string name = fs::path(f.path).filename().string();
    const run_outcome r = run({"/usr/bin/env", "-C", parent, bin("treekit"), "build", name});
    EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
    EXPECT_EQ(slurp(f / "tests/e"), "5\n1 2 3 4\n");
    EXPECT_EQ(slurp(f / "tests/g"), "6\n1 1 1 1 1\n");
    EXPECT_EQ(slurp(f / "tests/d"), "4\n1 2 2\n");
}

// A folder received from elsewhere, cache included, reaches nothing outside itself: a manifest
// naming a path out of DIR/tests, DIR/tests or DIR/.treekit as a link, a solution that is a link.
TEST(TreekitTrust, NothingOutsideTheFolder) {
    {
        folder f;
        build_json(f, 0);
        const fs::path victim =
            fs::path(f.path).parent_path() / (fs::path(f.path).filename().string() + "-victim");
        spit(victim.string(), "mine\n");
        spit(victim.string() + ".out", "mine\n");
        json manifest = json::parse(slurp(f / ".treekit/manifest.json"));
        manifest["tests"]["../../" + victim.filename().string()] = manifest["tests"]["a"];
        spit(f / ".treekit/manifest.json", manifest.dump());
        build_json(f, 0);
        EXPECT_EQ(slurp(victim.string()), "mine\n");
        EXPECT_EQ(slurp(victim.string() + ".out"), "mine\n");
        fs::remove(victim), fs::remove(victim.string() + ".out");
    }
    const struct {
        const char* what;
        std::function<void(folder&, const std::string& elsewhere)> make;
        std::string says;
    } cases[] = {
        {"tests/ a link",
         [](folder& f, const std::string& elsewhere) {
             fs::remove_all(f / "tests");
             fs::create_directory_symlink(elsewhere, f / "tests");
         },
         "/tests is a symbolic link: the build writes only into real folders of "},
        {".treekit/ a link",
         [](folder& f, const std::string& elsewhere) {
             fs::remove_all(f / ".treekit");
             fs::create_directory_symlink(elsewhere, f / ".treekit");
         },
         "/.treekit is a symbolic link"},
        {"a solution a link",
         [](folder& f, const std::string& elsewhere) {
             spit(elsewhere + "/SECRET", "secret\n");
             fs::create_symlink(elsewhere + "/SECRET", f / "solutions/leak.txt");
         },
         "/solutions/leak.txt is a symbolic link: a solution is a file of the folder"},
        {"a link loop in solutions/",
         [](folder& f, const std::string&) { fs::create_symlink("loop", f / "solutions/loop"); },
         "/solutions/loop is a symbolic link"},
    };
    for (const auto& c : cases) {
        folder f;
        scratch_dir elsewhere;
        spit(elsewhere / "keep", "kept\n");
        build_json(f, 0);
        c.make(f, elsewhere.path);
        const run_outcome r = treekit({"build", f.path});
        EXPECT_EQ(r.exit_status, 2) << c.what << ": " << r.out;
        EXPECT_TRUE(has(r.err, c.says)) << c.what << ": " << r.err;
        EXPECT_EQ(slurp(elsewhere / "keep"), "kept\n") << c.what;
        EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere.path), fs::directory_iterator()),
                  std::string(c.what) == "a solution a link" ? 2 : 1)
            << c.what << ": the build wrote elsewhere";
        scratch_dir out;
        const run_outcome e = treekit({"export", "cms", f.path, out / "pkg"});
        EXPECT_EQ(e.exit_status, 2) << c.what;
        EXPECT_FALSE(fs::exists(out / "pkg")) << c.what;
    }
}

// The build and export believe contents, not stamps: an answer edited by hand is written again
// by the build and refused by export; a test edited with its size and time restored is made
// again.
TEST(TreekitTrust, ContentNotStamps) {
    folder f;
    build_json(f, 0);
    const std::string answer = f / "tests/a.out", right = slurp(answer);
    scratch_dir out;
    spit(answer, "7\n");
    const run_outcome refused = treekit({"export", "kattis", f.path, out / "k"});
    EXPECT_EQ(refused.exit_status, 2);
    EXPECT_TRUE(has(refused.err, "tests/a.out is not the answer the build wrote")) << refused.err;
    build_json(f, 0);
    EXPECT_EQ(slurp(answer), right);
    EXPECT_EQ(treekit({"export", "kattis", f.path, out / "k"}).exit_status, 0);

    // The cache's documents: an edited verdict is judged again by the build, refused by export.
    for (const char* doc : {"judge.json", "report.json"}) {
        const std::string path = f / (std::string(".treekit/") + doc);
        spit(path, slurp(path) + " ");
        const run_outcome edited = treekit({"export", "cms", f.path, out / "c"});
        EXPECT_EQ(edited.exit_status, 2) << doc;
        EXPECT_TRUE(
            has(edited.err, std::string(".treekit/") + doc + " is not what the build wrote"))
            << edited.err;
        build_json(f, 0);
        EXPECT_EQ(treekit({"export", "cms", f.path, out / "c"}).exit_status, 0) << doc;
        fs::remove_all(out / "c");
    }

    const std::string test = f / "tests/b", before = slurp(test);
    const auto when = fs::last_write_time(test);
    std::string edited = before;
    edited[edited.size() - 2] = edited[edited.size() - 2] == '1' ? '2' : '1';  // same size
    spit(test, edited);
    fs::last_write_time(test, when);
    const json doc = build_json(f, 0);
    EXPECT_EQ(slurp(test), before) << "the edited test was kept";
    EXPECT_EQ(doc.at("tests_made"), json::array({"b"})) << doc;
}

// A lost or broken cache is rebuilt: a test whose bytes are what its plan line makes is the
// build's own; the leftovers of a killed build are swept.
TEST(TreekitTrust, ALostCacheIsRebuilt) {
    const struct {
        const char* what;
        std::function<void(folder&)> lose;
    } cases[] = {
        {"the cache removed", [](folder& f) { fs::remove_all(f / ".treekit"); }},
        {"a corrupt manifest", [](folder& f) { spit(f / ".treekit/manifest.json", "{"); }},
        {"an empty manifest", [](folder& f) { spit(f / ".treekit/manifest.json", ""); }},
    };
    for (const auto& c : cases) {
        folder f;
        build_json(f, 0);
        const std::string a = slurp(f / "tests/a");
        c.lose(f);
        // Staged files of a run that is gone (no process has so large an id).
        const std::string left = ".kit-staged-9999999999-a1B2c3";
        spit(f / ("tests/" + left), "half\n");
        fs::create_directories(f / ".treekit/compiled");
        spit(f / (".treekit/compiled/" + left), "half\n");
        const run_outcome r = treekit({"build", f.path});
        EXPECT_EQ(r.exit_status, 0) << c.what << ": " << r.err;
        EXPECT_EQ(slurp(f / "tests/a"), a) << c.what;
        EXPECT_FALSE(fs::exists(f / ("tests/" + left))) << c.what;
        EXPECT_FALSE(fs::exists(f / (".treekit/compiled/" + left))) << c.what;
    }
    // A planned name holding other bytes is still not the build's: never overwritten.
    folder f;
    build_json(f, 0);
    fs::remove_all(f / ".treekit");
    spit(f / "tests/a", "mine\n");
    const run_outcome r = treekit({"build", f.path});
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_TRUE(has(r.err, "tests/a was not made by treekit build")) << r.err;
    EXPECT_EQ(slurp(f / "tests/a"), "mine\n");
}

// What a plan line may make is bounded and read only from regular files; a generator's inputs
// in its folder are part of its key; its standard error is shown when it prints nothing.
TEST(TreekitTrust, PlanLinesAreBounded) {
    const struct {
        const char* line;
        std::string says;
    } cases[] = {
        {"gens/endless.sh", "the generator wrote more than 64 MiB (a test is at most 64 MiB)"},
        {"gens/quiet.sh", "printed nothing on its standard output (its standard error: why not)"},
        {"echo 1", "no program echo in "},
        {"file data/fifo", "data/fifo is not a regular file"},
        {"file data/zero", "data/zero is not a regular file"},
    };
    for (const auto& c : cases) {
        folder f;
        spit(f / "gens/endless.sh", "#!/bin/sh\nexec yes 1\n");
        spit(f / "gens/quiet.sh", "#!/bin/sh\necho why not >&2\n");
        for (const char* g : {"gens/endless.sh", "gens/quiet.sh"})
            fs::permissions(f / g, fs::perms::owner_all, fs::perm_options::add);
        ASSERT_EQ(::mkfifo((f / "data/fifo").c_str(), 0644), 0);
        fs::create_symlink("/dev/zero", f / "data/zero");
        f.plan("  d: gens/copy.sh data/hand.txt", std::string("  d: ") + c.line);
        const run_outcome r = treekit({"build", f.path});
        EXPECT_EQ(r.exit_status, 1) << c.line << ": " << r.err;
        EXPECT_TRUE(has(r.err, c.says)) << c.line << ": " << r.err;
        EXPECT_FALSE(fs::exists(f / "tests/d")) << c.line;
    }
    // The generator's folder and the files its line names are part of its key.
    folder f;
    spit(f / "gens/table.sh", "#!/bin/sh\nexec cat gens/table.txt\n");
    fs::permissions(f / "gens/table.sh", fs::perms::owner_all, fs::perm_options::add);
    spit(f / "gens/table.txt", "3\n1 1\n");
    f.plan("  d: gens/copy.sh data/hand.txt",
           "  d: gens/copy.sh data/hand.txt\n  e: gens/table.sh");
    build_json(f, 0);
    spit(f / "gens/table.txt", "3\n1 2\n");
    spit(f / "data/hand.txt", "3\n1 1\n");
    const json doc = build_json(f, 0);
    EXPECT_EQ(doc.at("tests_made"), json::array({"d", "e"})) << doc.at("tests_made");
    EXPECT_EQ(slurp(f / "tests/e"), "3\n1 2\n");
}

// Interrupted is not failed: a compile that could not run (no compiler, a full disk) is a build
// error, status 2, and nothing of it is cached; the next build compiles.
TEST(TreekitTrust, ACompileFaultIsNoVerdict) {
    folder f;
    build_json(f, 0);
    spit(f / "solutions/again.cpp", std::string(right_cpp) + "// again\n");
    {
        scoped_env no_compiler{{"PATH", "/nonexistent"}};
        const run_outcome r = treekit({"build", f.path});
        EXPECT_EQ(r.exit_status, 2) << r.out;
        EXPECT_TRUE(has(r.err, "cannot compile again.cpp: no compiler c++ on PATH")) << r.err;
    }
    if (geteuid() == 0) {
        // A full disk while the binary is collected.
        const std::string compiled = f / ".treekit/compiled";
        ASSERT_EQ(::system(("mount -t tmpfs -o size=4k full " + compiled).c_str()), 0);
        const run_outcome r = treekit({"build", f.path});
        ::system(("umount " + compiled).c_str());
        EXPECT_EQ(r.exit_status, 2) << r.out;
        EXPECT_TRUE(has(r.err, "cannot compile")) << r.err;
    }
    const json doc = build_json(f, 0);
    EXPECT_EQ(solution(doc, "again.cpp").at("compile"), "compiled") << doc.at("solutions");
}

// A Python solution's runnable copy cut short (here by a file-size limit) is never cached: once,
// its failed write went unseen and the cut copy was judged in every later build.
TEST(TreekitTrust, ACutWriteOfARunnableIsNoCache) {
    folder f;
    build_json(f, 0);  // the tests made: the limited build runs no generator
    const std::string body = brute_py;
    const std::size_t first_line = body.find('\n') + 1;
    spit(f / "solutions/long.py", body.substr(0, first_line) + "#" + std::string(64 << 10, 'x') +
                                      "\n" + body.substr(first_line));
    run_options limited;
    limited.capture_bytes = std::size_t{64} << 20;
    limited.wall_seconds = 600;
    limited.file_size_bytes = 32 << 10;
    const run_outcome cut = run({bin("treekit"), "build", f.path}, "", limited);
    EXPECT_NE(cut.exit_status, 0) << cut.out;
    const json doc = build_json(f, 0);
    EXPECT_EQ(solution(doc, "long.py").at("expectation"), "met") << doc.at("solutions");
}

// One odd solution is one row: a malformed expect line is that solution's NOT MET, the others
// are judged; a .py is Python 3 whatever its first line says; names that are no valid UTF-8 or
// hold a newline are shown escaped and judged.
TEST(TreekitTrust, OneOddSolutionIsOneRow) {
    folder f;
    auto with_expect = [](const std::string& line) {
        std::string s = right_cpp;
        return s.replace(0, s.find('\n'), line);
    };
    spit(f / "solutions/twice.cpp", with_expect("// expect: full, full, binary"));
    spit(f / "solutions/second.cpp", with_expect("// expect: full\n// expect: 50"));
    // "expect:" outside a comment is no expect line: the comment's is.
    spit(f / "solutions/code.cpp",
         with_expect("const char* s = \"expect: 50\";\n// expect: full, binary, 500, 50"));
    spit(f / "solutions/py2.py", "#!/usr/bin/env python2\n" + std::string(brute_py));
    spit(f / "solutions/bom.py", "\xEF\xBB\xBF" + std::string(brute_py));
    spit(f / "solutions/bad\xff.cpp", right_cpp);
    spit(f / "solutions/two\nlines.cpp", right_cpp);
    const json doc = build_json(f, 1);
    const struct {
        const char* name;
        std::string expectation;
    } rows[] = {
        {"twice.cpp", "NOT MET: expect: full is named twice"},
        {"second.cpp", "NOT MET: expect: a second expect line"},
        {"code.cpp", "met"},
        {"py2.py", "met"},
        {"bom.py", "met"},
        {"bad\\xff.cpp", "met"},
        {"two\\nlines.cpp", "met"},
        {"right.cpp", "met"},
    };
    for (const auto& r : rows)
        EXPECT_TRUE(has(solution(doc, r.name).at("expectation"), r.expectation))
            << r.name << ": " << solution(doc, r.name);
    // The last line says why the build is not well.
    const run_outcome text = treekit({"build", f.path});
    EXPECT_TRUE(has(text.out, "; NOT all well (status 1): 2 NOT MET\n")) << text.out;
    // The time limit the Kattis checker would derive from the accepted solutions (each fast
    // here: twice the slowest, rounded up to a whole second, is 1 s).
    EXPECT_TRUE(has(text.out, "  suggested time limit: 1 s, as the Kattis checker derives it"))
        << text.out;
    EXPECT_EQ(doc.at("suggested_time_limit"), 1.0);
}

// treekit clean removes what the build made and nothing else: the setter's files stay, and so
// does a file of the build's that was changed since.
TEST(TreekitClean, RemovesWhatTheBuildMadeAndNothingElse) {
    folder f;
    spit(f / "notes.txt", "mine\n");
    auto files = [&f] {
        std::set<std::string> s;
        for (const auto& e : fs::recursive_directory_iterator(f.path))
            s.insert(e.path().string().substr(f.path.size()));
        return s;
    };
    const std::set<std::string> before = files();
    const run_outcome never = treekit({"clean", f.path});
    EXPECT_EQ(never.exit_status, 0);
    EXPECT_TRUE(has(never.out, "holds nothing treekit build made")) << never.out;
    build_json(f, 0);
    const run_outcome r = treekit({"clean", f.path});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_TRUE(has(r.out, "removed 5 tests, 5 answers, report.html and .treekit")) << r.out;
    EXPECT_EQ(files(), before);

    build_json(f, 0);
    spit(f / "tests/a.out", "7\n");
    const run_outcome kept = treekit({"clean", f.path});
    EXPECT_EQ(kept.exit_status, 0) << kept.err;
    EXPECT_TRUE(has(kept.out, "kept 1 changed since the build")) << kept.out;
    EXPECT_EQ(slurp(f / "tests/a.out"), "7\n");
    EXPECT_FALSE(fs::exists(f / "tests/a"));
    EXPECT_FALSE(fs::exists(f / ".treekit"));

    // The problem's uuid, made by export, is no product of the build: it stays.
    build_json(f, 0);
    scratch_dir out;
    ASSERT_EQ(treekit({"export", "kattis", f.path, out / "k"}).exit_status, 0);
    const std::string uuid = slurp(f / ".treekit/uuid");
    const run_outcome again = treekit({"clean", f.path});
    EXPECT_TRUE(has(again.out, "and .treekit but its uuid")) << again.out;
    EXPECT_EQ(slurp(f / ".treekit/uuid"), uuid);
    EXPECT_EQ(std::distance(fs::directory_iterator(f / ".treekit"), fs::directory_iterator()), 1);
}

// The folder's lock, held here as a running build holds it, refuses a build and a clean, which
// leave everything as it is.
TEST(TreekitClean, NeitherABuildNorACleanRunsBesideABuild) {
    folder f;
    build_json(f, 0);
    const int lock = open((f / ".treekit/lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"build", "treekit build: another build of " + f.path + " is running\n"},
        {"clean", "treekit clean: a build of " + f.path + " is running\n"},
    };
    for (const auto& [command, message] : refused) {
        const run_outcome r = treekit({command, f.path});
        EXPECT_EQ(r.exit_status, 2) << command;
        EXPECT_EQ(r.err, message);
    }
    EXPECT_TRUE(fs::exists(f / "tests/a.out"));
    EXPECT_TRUE(fs::exists(f / ".treekit/manifest.json"));
    close(lock);
    EXPECT_EQ(treekit({"clean", f.path}).exit_status, 0);
}

// An expect line may say how every other subtask fails: `; else VERDICT`.
TEST(TreekitBuild, ExpectLinesWithFailures) {
    folder f;
    std::string zero = right_cpp;
    const std::string print_sum = "std::printf(\"%lld\\n\", sum);";
    zero.replace(zero.find(print_sum), print_sum.size(), "std::printf(\"0\\n\");");
    auto with_expect = [&](const std::string& line) {
        std::string s = zero;
        return s.replace(0, s.find('\n'), line);
    };
    spit(f / "solutions/wa.cpp", with_expect("// expect: none; else WA"));
    spit(f / "solutions/tle.cpp", with_expect("// expect: none; else TLE"));
    spit(f / "solutions/odd.cpp", with_expect("// expect: none; otherwise"));
    const json doc = build_json(f, 1);
    EXPECT_EQ(solution(doc, "wa.cpp").at("expectation"), "met") << solution(doc, "wa.cpp");
    EXPECT_TRUE(has(solution(doc, "tle.cpp").at("expectation"),
                    "NOT MET: tle.cpp fails full by WA, not TLE (on "))
        << solution(doc, "tle.cpp");
    EXPECT_TRUE(
        has(solution(doc, "odd.cpp").at("expectation"), "NOT MET: expect: after ';' `else WA`"))
        << solution(doc, "odd.cpp");
}

namespace {

// A tools folder whose every tool logs its name to `log`, then runs the real one.
void logging_tools(const scratch_dir& d, const std::string& log) {
    std::vector<std::string> tools;
    for (const gate_constants& g : gate_table) tools.push_back(g.name);
    tools.push_back(probe_name);
    for (const std::string& t : tools) {
        spit(d / t, "#!/bin/sh\necho " + t + " >> " + log + "\nexec " + bin(t) + "\n");
        fs::permissions(d / t, fs::perms::owner_all, fs::perm_options::add);
    }
}

std::size_t lines_of(const std::string& text, const std::string& line) {
    std::size_t k = 0;
    for (std::size_t at = text.find(line + "\n"); at != std::string::npos;
         at = text.find(line + "\n", at + 1))
        k += at == 0 || text[at - 1] == '\n';
    return k;
}

// What the build did and took from its cache, as build --json counts it.
std::vector<std::size_t> work(const json& doc) {
    return {doc.at("tests_checked"), doc.at("tests_cached"), doc.at("runs_made"),
            doc.at("runs_cached")};
}

// Each run's verdict by solution and test.
std::map<std::string, std::string> verdicts(const json& doc) {
    std::map<std::string, std::string> v;
    for (const json& r : doc.at("judge").at("runs"))
        v[r.at("solution").get<std::string>() + " on " + r.at("test").get<std::string>()] =
            r.at("verdict");
    return v;
}

}  // namespace

// The build does each test's work once: every tool runs once per test made (judge takes the
// report's facts), a changed plan line checks and judges that test alone, a changed solution
// runs alone on every test; and the merged runs give the verdicts a build from scratch gives.
TEST(TreekitEngine, ATestIsARowAndASolutionAColumn) {
    folder f;  // 5 tests (a sample among them), 2 solutions
    scratch_dir tools;
    const std::string log = tools / "runs.log";
    logging_tools(tools, log);
    json doc = build_json(f, 0, {"--tools", tools.path});
    EXPECT_EQ(work(doc), (std::vector<std::size_t>{5, 0, 10, 0}));
    EXPECT_EQ(lines_of(slurp(log), "gate_full"), 5u) << slurp(log);
    EXPECT_EQ(lines_of(slurp(log), "height_probe"), 5u) << slurp(log);

    f.plan("b: gen star 40 2", "b: gen star 45 2");
    doc = build_json(f, 0, {"--tools", tools.path});
    EXPECT_EQ(work(doc), (std::vector<std::size_t>{1, 4, 2, 8}));
    EXPECT_EQ(lines_of(slurp(log), "gate_full"), 6u);

    spit(f / "solutions/brute.py", std::string(brute_py) + "# changed\n");
    doc = build_json(f, 0, {"--tools", tools.path});
    EXPECT_EQ(work(doc), (std::vector<std::size_t>{0, 5, 5, 5}));
    EXPECT_EQ(lines_of(slurp(log), "gate_full"), 6u);
    const run_outcome text = treekit({"build", "--tools", tools.path, f.path});
    EXPECT_TRUE(has(text.out, "2 solutions (verdicts cached); all tests ok")) << text.out;

    fs::remove_all(f / ".treekit");
    const json fresh = build_json(f, 0, {"--tools", tools.path});
    EXPECT_EQ(work(fresh), (std::vector<std::size_t>{5, 0, 10, 0}));
    EXPECT_EQ(verdicts(doc), verdicts(fresh));
    EXPECT_EQ(doc.at("report"), fresh.at("report"));
    EXPECT_EQ(doc.at("judge").at("report"), fresh.at("judge").at("report"));
}

// A cache file that is lost, does not parse, was edited or holds an entry of another shape is
// ignored and its work done again: never a failure, never another verdict.
TEST(TreekitEngine, ABrokenCacheIsWorkDoneAgain) {
    const auto rehash = [](folder& f, const char* file) {
        json manifest = json::parse(slurp(f / ".treekit/manifest.json"));
        const std::string text = slurp(f / (std::string(".treekit/") + file));
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx",
                      static_cast<unsigned long long>(content_hash(text)));
        manifest["doc_hashes"][file] = hex;
        spit(f / ".treekit/manifest.json", manifest.dump());
    };
    const struct {
        const char* what;
        std::function<void(folder&)> damage;
        std::vector<std::size_t> work;
    } cases[] = {
        {"facts removed", [](folder& f) { fs::remove(f / ".treekit/facts.json"); }, {5, 0, 2, 8}},
        {"facts not JSON",
         [&](folder& f) {
             spit(f / ".treekit/facts.json", "{");
             rehash(f, "facts.json");
         },
         {5, 0, 2, 8}},
        {"a verdict edited",
         [](folder& f) {
             std::string runs = slurp(f / ".treekit/runs.json");
             for (std::size_t at = runs.find("\"AC\""); at != std::string::npos;
                  at = runs.find("\"AC\"", at))
                 runs.replace(at, 4, "\"WA\"");
             spit(f / ".treekit/runs.json", runs);
         },
         {1, 4, 10, 0}},
        {"entries of another shape",
         [&](folder& f) {
             json runs = json::parse(slurp(f / ".treekit/runs.json"));
             for (auto& [key, run] : runs.at("runs").items()) run["verdict"] = 7;
             spit(f / ".treekit/runs.json", runs.dump());
             rehash(f, "runs.json");
             json facts = json::parse(slurp(f / ".treekit/facts.json"));
             for (auto& [name, t] : facts.at("tests").items()) t["facts"].erase("gates");
             spit(f / ".treekit/facts.json", facts.dump());
             rehash(f, "facts.json");
         },
         {5, 0, 10, 0}},
    };
    for (const auto& c : cases) {
        folder f;
        const json first = build_json(f, 0);
        c.damage(f);
        f.plan("b: gen star 40 2", "b: gen star 45 2");  // so that the report and judge run
        const json doc = build_json(f, 0);
        EXPECT_EQ(work(doc), c.work) << c.what;
        EXPECT_EQ(verdicts(doc), verdicts(first)) << c.what;
    }
}

// A compiled solution in the cache is believed only with the seal of its bytes: a binary swapped
// for one that prints 0, the seal removed, or a compile error forged in place of the binary is
// compiled again, and the verdicts are the source's own.
TEST(TreekitEngine, ACompiledFormIsBelievedOnlyWithItsSeal) {
    const auto binary_of = [](folder& f) {
        for (const auto& d : fs::directory_iterator(f / ".treekit/compiled"))
            if (d.path().extension().empty() && slurp(d.path()).rfind("\x7f"
                                                                      "ELF",
                                                                      0) == 0)
                return d.path().string();
        ADD_FAILURE() << "no compiled binary";
        return std::string();
    };
    const struct {
        const char* what;
        std::function<void(const std::string&)> damage;
    } cases[] = {
        {"a binary swapped",
         [](const std::string& b) {
             spit(b, "#!/bin/sh\necho 0\n");
             fs::permissions(b, fs::perms::owner_all);
         }},
        {"its seal removed", [](const std::string& b) { fs::remove(b + ".sum"); }},
        {"a compile error forged",
         [](const std::string& b) {
             fs::remove(b);
             spit(b + ".ce", "forged: error\n");
         }},
    };
    for (const auto& c : cases) {
        folder f;
        const json first = build_json(f, 0);
        c.damage(binary_of(f));
        const json doc = build_json(f, 0);
        EXPECT_EQ(solution(doc, "right.cpp").at("compile"), "compiled") << c.what;
        EXPECT_EQ(verdicts(doc), verdicts(first)) << c.what;
    }
}

// A run the stop killed is no verdict: the next build makes it again and judges it AC.
TEST(TreekitEngine, AStoppedBuildCachesNoKilledRun) {
    folder f;
    build_json(f, 0);
    std::string sleepy = brute_py;
    sleepy.replace(sleepy.find("import sys"), 10, "import sys, time\ntime.sleep(1.5)");
    spit(f / "solutions/sleepy.py", sleepy);
    const pid_t build = fork();
    ASSERT_GE(build, 0);
    if (build == 0) {
        const std::string tk = bin("treekit");
        execl(tk.c_str(), tk.c_str(), "build", f.path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    for (int i = 0; i < 3000 && !fs::is_symlink(f / ".treekit/run/sleepy.py"); ++i) usleep(10000);
    usleep(300000);  // the runs are going
    kill(build, SIGTERM);
    int st = 0;
    ASSERT_EQ(waitpid(build, &st, 0), build);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 143) << st;
    const json doc = build_json(f, 0);
    EXPECT_EQ(doc.at("runs_made"), 5u) << doc.at("runs_made");
    EXPECT_EQ(solution(doc, "sleepy.py").at("expectation"), "met");
}
