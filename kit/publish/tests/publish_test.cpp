// The published outputs read back: the report's and judge's JSON documents field by field
// against the data they were made from; each export layout (kattis, cms, csv) file by file,
// with its refusals leaving nothing behind; the page's structure (self-contained, escaped, one
// plot per subtask, one profile per test, a drawing only for n <= 64, the judge table).
// Runs in well under a second on small hand-made data in a scratch folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>

#include "gate_table.hpp"
#include "kit_test_util.hpp"
#include "publish.hpp"
#include "report_export.hpp"
#include "text.hpp"

using kit_test::scratch_dir;
using kit_test::slurp;
using kit_test::spit;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Repeats `s` `times` times; a count of zero or less gives an empty string. The star 03.in is
// "60\n1" followed by 58 copies of " 1", which makes 59 parents, one for each of nodes 2 to 60.
std::string repeated(const std::string& s, int times) {
    std::string r;
    for (int k = 0; k < times; ++k) r += s;
    return r;
}

// A test on disk in `dir` with the facts the report would find: accepted by the gates `in`.
test_result on_disk(const scratch_dir& dir,
                    const std::string& name,
                    const std::string& text,
                    int64_t n,
                    int64_t height,
                    std::vector<int> in) {
    spit(dir / name, text);
    test_result t;
    t.name = name;
    t.path = dir / name;
    t.bytes = text.size();
    // Size and hash are taken from the same text that was just written, so the export finds the
    // file unchanged. A test that rewrites the file must either set both again, as the
    // canonical-text test does, or expect "changed since it was checked", as the refusal cases do.
    t.hash = content_hash(text);
    t.n_known = t.height_known = true;
    t.n = n;
    t.height = height;
    // The vector gets its full size before it is indexed, so the ids in `in` must lie in
    // 0..gate_count-1. Gates not listed keep their default state, neither accepted nor marked as
    // refused.
    t.gates.resize(gate_count);
    for (int g : in) t.gates[g].accepted = true;
    // Not the tree's real sum but a marker derived from n: n = 3 gives 103, n = 60 gives 160, n =
    // 2 gives 102. The expected answers further down (103, 160) come from here, and changing this
    // formula changes them all.
    t.sum = std::to_string(100 + n);
    return t;
}

// Four tests: a chain in every subtask but binary, a perfect binary tree in all four, a star
// above 50, and one every gate refuses.
struct fixture {
    // Two separate folders: the tests are read from one and exports go into the other. That lets a
    // test list `out` and see just what an export left there, without the inputs mixed in.
    scratch_dir tests, out;
    report_data r;
    // Parallel to `r.tests`: entry i is the answer to test i, with its newline, and is empty for a
    // test that is not ok. Whoever adds or removes a test must keep the two the same length and in
    // the same order.
    std::vector<std::string> answers;
    fixture() {
        r.dir = tests.path;
        r.tests = {
            on_disk(tests, "01.in", "3\n1 2\n", 3, 2, {gate_full_id, gate_500_id, gate_50_id}),
            on_disk(tests, "02.in", "3\n1 1\n", 3, 1,
                    {gate_full_id, gate_binary_id, gate_500_id, gate_50_id}),
            on_disk(tests, "03.in", "60\n1" + repeated(" 1", 58) + "\n", 60, 1,
                    {gate_full_id, gate_500_id}),
            on_disk(tests, "04.in", "2\n7\n", 2, 1, {}),
        };
        // The status has to be set before the loop that fills the subtasks and the one that fills
        // the answers, since both ask `ok()`. Set later, 04.in would get an answer of 102.
        r.tests[3].status = test_status::rejected;
        r.tests[3].gates[0].refused = true;
        r.tests[3].gates[0].condition = "1 <= p[u] && p[u] <= MAXN";
        r.tests[0].warnings = {"no newline at the end"};
        // The number of nodes at each depth: a chain of three has one at depth 0, one at depth 1
        // and one at depth 2, and the entries add up to n = 3.
        r.tests[0].depth_profile = {1, 1, 1};
        // Indexed by node, so it has n + 1 entries and the first two are fillers: node 2 hangs
        // from 1 and node 3 from 2, the same "1 2" that 01.in holds.
        r.tests[0].small_parents = {0, 0, 1, 2};
        // One summary per gate, pushed in id order, so that `r.subtasks[gate_50_id]` and the like
        // can index by gate. The result is full {01, 02, 03}, binary {02}, 500 {01, 02, 03} and 50
        // {01, 02}; the expected group listings, GEN counts and CSV rows all rest on these lists.
        for (int g = 0; g < gate_count; ++g) {
            subtask_summary s;
            s.gate = g;
            for (const test_result& t : r.tests)
                if (t.ok() && t.in_subtask(g)) s.tests.push_back(t.name);
            r.subtasks.push_back(s);
        }
        r.subtasks[gate_50_id].limits = {{"n at the bound, n = 50", false, "", 0,
                                          "largest: 01.in (n = 3)", "treekit gen random 50 1"},
                                         {"star (height 1), n = 3", true, "02.in", 0, "", ""}};
        r.duplicates = {{{"01.in", "05.in"}, false}};
        r.skipped = {{"sub", "a directory"}};
        r.stale_answers = {"09.out"};
        r.summary = "4 tests: 3 ok, 1 REJECTED";
        for (const test_result& t : r.tests) answers.push_back(t.ok() ? t.sum + "\n" : "");
    }
};

// The report's export as `treekit report --export` writes it: the CSV here, the Kattis and CMS
// layouts by kit/package's data writers.
bool export_tests(export_format f,
                  const std::string& dir,
                  const report_data& r,
                  const std::vector<std::string>& answers,
                  const std::vector<double>& points,
                  std::string& error,
                  const package::package_options& options = {}) {
    // An empty `points` asks for equal shares of 100: 25 each for four subtasks. Otherwise it
    // holds one value per subtask in the report's order (full, binary, 500, 50), not in the
    // smallest-first order the packages are written in. `{true}` as options is --canonical.
    return package::export_report(f, dir, r, answers, points, error, options);
}

// Sorted because a directory iterator gives its entries in no fixed order. It lists one level,
// links included, and throws when the folder does not exist, so callers make sure of that first.
std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(dir)) v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace

// The GEN file as CMS's Italian loader reads it: "#ST: P" opens a subtask; every other line
// with text before any '#' is one test case.
std::vector<std::pair<int, int>> read_gen(const std::string& gen) {
    // Each pair is a subtask's points and its number of test cases, in file order.
    std::vector<std::pair<int, int>> subtasks;
    std::istringstream in(gen);
    for (std::string line; std::getline(in, line);) {
        std::size_t hash = line.find('#');
        std::string before = line.substr(0, hash);
        // The case without a '#' needs its own branch: npos + 1 wraps round to 0, so `substr(hash
        // + 1)` would return the whole line as if it were a comment.
        std::string comment = hash == std::string::npos ? "" : line.substr(hash + 1);
        if (comment.rfind("ST:", 0) == 0) {
            EXPECT_TRUE(before.find_first_not_of(' ') == std::string::npos);
            // `stoi` skips the blank after the colon, so "#ST: 40" gives 40, and the count starts
            // at 0 for the lines that follow. A comment that does not start with "ST:" falls
            // through to the next branch and counts as a case only if text stands before it.
            subtasks.push_back({std::stoi(comment.substr(3)), 0});
        } else if (before.find_first_not_of(" \t") != std::string::npos) {
            EXPECT_FALSE(subtasks.empty()) << "a test case before the first subtask";
            // The expectation above does not stop the function, so this check keeps `back()` from
            // being called on an empty vector when a case comes before any subtask.
            if (!subtasks.empty()) ++subtasks.back().second;
        }
    }
    return subtasks;
}

TEST(report_json, every_field_read_back_matches_the_data) {
    fixture f;
    // The document goes through text and back, so what is compared is what a reader of the written
    // file would get, not the in-memory value.
    const json j = json::parse(report_json(f.r).dump());
    EXPECT_EQ(j["dir"], f.r.dir);
    ASSERT_EQ(j["tests"].size(), f.r.tests.size());
    for (std::size_t i = 0; i < f.r.tests.size(); ++i) {
        const test_result& t = f.r.tests[i];
        const json& jt = j["tests"][i];
        EXPECT_EQ(jt["name"], t.name);
        EXPECT_EQ(jt["check"], status_text(t.status));
        EXPECT_EQ(jt["n"], t.n);
        EXPECT_EQ(jt["height"], t.height);
        EXPECT_EQ(jt["warnings"], t.warnings);
        // Built in gate id order, which the arrays in the document must follow. For 04.in both
        // stay empty, and the comparison then wants an empty array, not null or a key that is
        // absent.
        std::vector<std::string> subs, gates;
        for (int g = 0; g < gate_count; ++g)
            if (t.in_subtask(g)) {
                subs.push_back(gate_table[g].subtask);
                gates.push_back(gate_table[g].name);
            }
        EXPECT_EQ(jt["subtasks"], subs);
        EXPECT_EQ(jt["accepting_gates"], gates);
        // This holds for the rejected 04.in too: the JSON keeps its 102, although the page leaves
        // out the sum of a rejected test.
        EXPECT_EQ(jt["sum"], std::stoll(t.sum)) << "a sum is a number";
    }
    EXPECT_EQ(j["tests"][3]["refusals"][0]["gate"], "gate_full");
    EXPECT_EQ(j["tests"][3]["refusals"][0]["condition"], "1 <= p[u] && p[u] <= MAXN");

    ASSERT_EQ(j["subtasks"].size(), static_cast<std::size_t>(gate_count));
    const json& s50 = j["subtasks"][gate_50_id];
    EXPECT_EQ(s50["name"], "50");
    EXPECT_EQ(s50["bound"], 50);
    EXPECT_EQ(s50["tests"], (std::vector<std::string>{"01.in", "02.in"}));
    EXPECT_EQ(s50["limits"][0]["reached"], false);
    EXPECT_EQ(s50["limits"][0]["how_to_reach"], "treekit gen random 50 1");
    // An unreached limit has no test to name, and its key is left out instead of written empty.
    // `contains` is needed here, because indexing a const json object with a key it lacks is
    // undefined.
    EXPECT_FALSE(s50["limits"][0].contains("test"));
    EXPECT_EQ(s50["limits"][1]["test"], "02.in");
    EXPECT_EQ(j["subtasks"][gate_binary_id]["perfect_binary"], true);

    EXPECT_EQ(j["duplicates"][0]["names"], (std::vector<std::string>{"01.in", "05.in"}));
    EXPECT_EQ(j["duplicates"][0]["same_bytes"], false);
    EXPECT_EQ(j["skipped"][0]["reason"], "a directory");
    EXPECT_EQ(j["stale_answers"][0], "09.out");
    EXPECT_EQ(j["summary"]["ok"], 3);
    EXPECT_EQ(j["summary"]["not_ok"], 1);
    EXPECT_EQ(j["summary"]["text"], f.r.summary);
}

TEST(report_json, unknown_facts_are_null_and_odd_sums_stay_text) {
    report_data r;
    test_result t;
    t.name = "x";
    t.status = test_status::unreadable;
    t.read_error = "cannot read x: Permission denied";
    // The list takes a copy, so the later change of `t.sum` does not reach the first entry. Entry
    // 0 has no sum at all and must read back as null, entry 1 has the odd one.
    r.tests = {t};
    // Starts with digits on purpose: a conversion that stops at the first bad character would give
    // 12, while the document must keep the text "12a" whole.
    t.sum = "12a";
    r.tests.push_back(t);
    const json j = json::parse(report_json(r).dump());
    EXPECT_TRUE(j["tests"][0]["n"].is_null());
    EXPECT_TRUE(j["tests"][0]["height"].is_null());
    EXPECT_TRUE(j["tests"][0]["sum"].is_null());
    EXPECT_EQ(j["tests"][0]["read_error"], t.read_error);
    EXPECT_EQ(j["tests"][1]["sum"], "12a");
}

TEST(judge_json, runs_cells_expectations_and_margins_read_back) {
    fixture f;
    judge_data jd;
    jd.time_limit = 2;
    jd.memory_limit_mib = 256;
    jd.memory_limit_by = "setrlimit (RLIMIT_AS)";
    jd.solutions = {"model", "brute"};
    // The last value of a run is its peak memory in bytes, here 1 << 20 = 1048576, whereas the
    // limit above is in MiB. The second run used 2.1 s against a limit of 2, hence its TLE.
    jd.runs = {{"model", "01.in", verdict::AC, "", 0.5, 0.6, 1 << 20},
               {"brute", "03.in", verdict::TLE, "killed at the wall deadline", 2.1, 4, 0}};
    // Indexed by solution, then by gate, so it needs one row per entry of `solutions` and
    // gate_count cells in each row. Cells left at their default stand for "no tests", and the
    // document gives those no verdict.
    jd.cells.assign(2, std::vector<judge_cell>(gate_count));
    jd.cells[1][gate_full_id] = {true, false, verdict::TLE, 2.1, "03.in", "03.in", 0};
    jd.has_points = true;
    // Points per gate in id order, 40 + 20 + 25 + 15 = 100, while `total_points` below has one
    // entry per solution: 100 for model and 40 for brute.
    jd.subtask_points = {40, 20, 25, 15};
    jd.total_points = {100, 40};
    jd.expectations = {{"brute", {gate_500_id, gate_50_id}, false, "brute fails 500"}};
    jd.expectations[0].warning = "brute fails the sample 00 (WA); samples score nothing";
    jd.samples = {"00"};
    jd.sample_cells.assign(2, judge_cell{});
    jd.sample_cells[1] = {true, false, verdict::WA, 0.01, "00", "00", 0.01};
    // A margin with a slowest pass but no timed-out run: the side that is missing must come out as
    // null, not as 0, which would read as a real time.
    time_margin m;
    m.gate = gate_500_id;
    m.has_pass = true;
    m.slowest_pass = 0.5;
    m.slowest_pass_run = "model on 01.in";
    jd.margins = {m};

    const json j = json::parse(judge_json(jd, f.r).dump());
    EXPECT_EQ(j["limits"]["time_seconds"], 2.0);
    EXPECT_EQ(j["limits"]["memory_mib"], 256);
    EXPECT_EQ(j["limits"]["memory_limit_by"], "setrlimit (RLIMIT_AS)");
    ASSERT_EQ(j["runs"].size(), 2u);
    EXPECT_EQ(j["runs"][1]["verdict"], "TLE");
    EXPECT_EQ(j["runs"][1]["detail"], "killed at the wall deadline");
    EXPECT_EQ(j["runs"][0]["peak_memory_bytes"], 1 << 20);
    const json& cell = j["solutions"][1]["subtasks"][gate_full_id];
    EXPECT_EQ(cell["subtask"], "full");
    EXPECT_EQ(cell["verdict"], "TLE");
    EXPECT_EQ(cell["slowest_cpu_seconds"], 2.1);
    EXPECT_EQ(cell["worst_test"], "03.in");
    EXPECT_EQ(j["solutions"][1]["total_points"], 40.0);
    EXPECT_FALSE(j["solutions"][0]["subtasks"][0].contains("verdict")) << "a cell without tests";
    EXPECT_EQ(j["expectations"][0]["subtasks"], (std::vector<std::string>{"500", "50"}));
    EXPECT_EQ(j["expectations"][0]["why"], "brute fails 500");
    EXPECT_EQ(j["expectations"][0]["warning"],
              "brute fails the sample 00 (WA); samples score nothing");
    EXPECT_EQ(j["samples"], json({"00"}));
    EXPECT_EQ(j["solutions"][1]["sample"]["verdict"], "WA");
    EXPECT_EQ(j["solutions"][1]["sample"]["worst_test"], "00");
    EXPECT_FALSE(j["solutions"][1]["sample"].contains("points")) << "the sample scores nothing";
    // Compared as a whole object, so a solution that ran no sample has `has_tests` as its sole
    // key, with no verdict or time next to it.
    EXPECT_EQ(j["solutions"][0]["sample"], json({{"has_tests", false}}));
    EXPECT_EQ(j["margins"][0]["subtask"], "500");
    EXPECT_TRUE(j["margins"][0]["fastest_tle_seconds"].is_null());
    EXPECT_EQ(j["subtask_points"][gate_binary_id]["points"], 20.0);
    // The judge's document carries the complete report document inside it, so a reader needs just
    // the one file. This compares the nested copy, after its trip through text, with a fresh one.
    EXPECT_EQ(j["report"], report_json(f.r));
}

TEST(export_tests, kattis_writes_one_group_per_subtask_with_its_testdata) {
    fixture f;
    const std::string dir = f.out / "pkg";
    std::string error;
    ASSERT_TRUE(export_tests(export_format::kattis, dir, f.r, f.answers, {}, error)) << error;
    const std::string secret = dir + "/data/secret";
    // Groups are numbered from the smallest subtask up, the reverse of the gate ids, and the
    // number comes first in the name so that a sorted listing keeps that order.
    EXPECT_EQ(names_in(secret),
              (std::vector<std::string>{"subtask1-50", "subtask2-500", "subtask3-binary",
                                        "subtask4-full", "testdata.yaml"}));
    EXPECT_EQ(names_in(secret + "/subtask1-50"),
              (std::vector<std::string>{"01.ans", "01.in", "02.ans", "02.in", "testdata.yaml"}));
    EXPECT_EQ(names_in(secret + "/subtask3-binary"),
              (std::vector<std::string>{"02.ans", "02.in", "testdata.yaml"}));
    // Three tests with an input and an answer each, plus testdata.yaml, make 7. The refused 04.in
    // would make it 9.
    EXPECT_EQ(names_in(secret + "/subtask4-full").size(), 7u) << "three tests, not the refused one";
    EXPECT_EQ(slurp(secret + "/subtask2-500/03.in"), slurp(f.tests / "03.in"));
    EXPECT_EQ(slurp(secret + "/subtask2-500/03.ans"), "160\n");
    const std::string yaml = slurp(secret + "/subtask1-50/testdata.yaml");
    // No points were given, so each of the four groups gets 100 / 4 = 25, and the range ends at
    // the same number as the accept score. The folder above them covers 0 to 100, the total of its
    // groups.
    for (const char* line :
         {"on_reject: continue\n", "grader_flags: min\n", "accept_score: 25\n", "range: 0 25\n"})
        EXPECT_NE(yaml.find(line), std::string::npos) << line;
    EXPECT_NE(slurp(secret + "/testdata.yaml").find("range: 0 100\n"), std::string::npos);
    EXPECT_EQ(names_in(f.out.path), (std::vector<std::string>{"pkg"})) << "no temporary left";

    // The root group (no samples, so no ignore_sample), and each group's subtask for the input
    // validator, quoted as a string.
    EXPECT_EQ(names_in(dir + "/data"), (std::vector<std::string>{"secret", "testdata.yaml"}));
    const std::string root_yaml = slurp(dir + "/data/testdata.yaml");
    for (const char* line : {"on_reject: continue\n", "range: 0 100\n"})
        EXPECT_TRUE(kit_test::has(root_yaml, line)) << line;
    EXPECT_FALSE(kit_test::has(root_yaml, "ignore_sample"));
    for (const char* group : {"subtask1-50", "subtask2-500", "subtask3-binary", "subtask4-full"}) {
        // Cuts the subtask's name out of the group's: in "subtask1-50" the dash is at index 8, so
        // the text from index 9 on is "50". The quotes in the expected line matter for names such
        // as 50 and 500, which YAML would otherwise read as integers.
        const std::string subtask = std::string(group).substr(std::string(group).find('-') + 1);
        EXPECT_TRUE(kit_test::has(slurp(secret + "/" + group + "/testdata.yaml"),
                                  "\ninput_validator_flags: \"" + subtask + "\"\n"))
            << group;
    }
    // 02.in is in all four groups: written once, in the first, and linked from the others.
    for (const char* file : {"02.in", "02.ans"}) {
        // `symlink_status` looks at the entry itself. Plain `is_regular_file` on the path follows
        // links and would pass for a link as well.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(secret + "/subtask1-50/" + file)));
        for (const char* group : {"subtask2-500", "subtask3-binary", "subtask4-full"}) {
            const std::string link = secret + "/" + group + "/" + file;
            ASSERT_TRUE(fs::is_symlink(link)) << link;
            // The target is relative to the folder the link is in, so it does not name the export
            // folder and stays valid when the whole package is moved or renamed.
            EXPECT_EQ(fs::read_symlink(link), std::string("../subtask1-50/") + file);
            EXPECT_EQ(slurp(link), slurp(secret + "/subtask1-50/" + file)) << link;
        }
    }
    EXPECT_EQ(slurp(secret + "/subtask3-binary/02.in"), slurp(f.tests / "02.in"));
    EXPECT_EQ(slurp(secret + "/subtask4-full/02.ans"), "103\n");
}

// A test whose text is not canonical is refused, as the packages refuse it, with its first
// departure, or written canonically with --canonical; a canonical one is written as it is.
TEST(export_tests, kattis_and_cms_take_canonical_text_only) {
    struct text_case {
        std::string text, canonical, departure;
    };
    const std::vector<text_case> cases = {
        {"3\r\n1 2\r\n", "3\n1 2\n", "a carriage return (line 1)"},
        {"3\n1  2\n\n", "3\n1 2\n", "extra blanks or line breaks (line 2)"},
        {"+3\n1 02\n", "3\n1 2\n", "a sign before a number (line 1)"},
        {"3 1 2", "3\n1 2\n", "n not alone on line 1 (line 1)"},
        {"1", "1\n", "no final newline (line 1)"},
    };
    for (const text_case& c : cases) {
        SCOPED_TRACE(kit_test::has(c.text, "\r") ? "CR" : c.text);
        fixture f;
        spit(f.tests / "01.in", c.text);
        // Hash and size follow the new text. Without this the export would refuse the file as
        // changed since it was checked, and the refusal for its form would never be reached.
        f.r.tests[0].hash = content_hash(c.text);
        f.r.tests[0].bytes = c.text.size();
        std::string error;
        for (const export_format format : {export_format::kattis, export_format::cms}) {
            // Both formats aim at the same folder "a". The second can be refused for the text
            // again, and not for a folder that already exists, just because the first left
            // nothing.
            EXPECT_FALSE(export_tests(format, f.out / "a", f.r, f.answers, {}, error));
            EXPECT_EQ(error, "test 01 is not in canonical form: " + c.departure +
                                 "; --canonical writes it canonically");
        }
        EXPECT_FALSE(fs::exists(f.out / "a"));
        ASSERT_TRUE(
            export_tests(export_format::kattis, f.out / "b", f.r, f.answers, {}, error, {true}))
            << error;
        EXPECT_EQ(slurp(f.out / "b/data/secret/subtask1-50/01.in"), c.canonical);
        EXPECT_EQ(slurp(f.tests / "01.in"), c.text) << "the test itself is left as it is";
        ASSERT_TRUE(
            export_tests(export_format::cms, f.out / "c", f.r, f.answers, {}, error, {true}))
            << error;
        // Case 0 is the first test of the smallest subtask, 50, and that is 01.in.
        EXPECT_EQ(slurp(f.out / "c/input/input0.txt"), c.canonical);
    }
}

// File names of at most 255 bytes: a base (the name without ".in") of 251 bytes and its ".ans"
// fit, one of 252 is refused before anything is written.
TEST(export_tests, kattis_names_fit_255_bytes) {
    // ".ans" is the longest ending: 251 + 4 = 255 bytes fit, 252 + 4 = 256 do not. The input
    // itself, 252 + 3 = 255, still fits, so this test can create the file that the export then has
    // to refuse.
    for (const std::size_t length : {251u, 252u}) {
        fixture f;
        const std::string name = std::string(length, 'a') + ".in";
        fs::rename(f.tests / "03.in", f.tests / name);
        f.r.tests[2].name = name;
        f.r.tests[2].path = f.tests / name;
        // Subtasks refer to tests by name, so a renamed test must be changed in these lists as
        // well as in its own name, its path and on disk. The recorded hash stays right, as the
        // content is the same.
        for (subtask_summary& st : f.r.subtasks)
            for (std::string& t : st.tests)
                if (t == "03.in") t = name;
        std::string error;
        const bool ok =
            export_tests(export_format::kattis, f.out / "pkg", f.r, f.answers, {}, error);
        EXPECT_EQ(ok, length == 251) << error;
        if (ok) {
            EXPECT_EQ(slurp(f.out /
                            ("pkg/data/secret/subtask2-500/" + std::string(length, 'a') + ".ans")),
                      "160\n");
        } else {
            EXPECT_EQ(error, "test name '" + std::string(length, 'a') +
                                 "' is 252 bytes long (at most 251)");
            EXPECT_TRUE(names_in(f.out.path).empty()) << "nothing written";
        }
    }
}

// More than 1000 cases: CMS names case i "%03d" and takes a subtask's cases in the string order
// of those names; read that way, each subtask gets exactly its tests, in GEN order.
TEST(export_tests, cms_cases_past_1000_sort_in_gen_order) {
    scratch_dir tests, out;
    report_data r;
    r.dir = tests.path;
    std::vector<std::string> answers;
    const int count = 260;  // each in all four subtasks: 1040 cases
    for (int k = 0; k < count; ++k) {
        const std::string name = "t" + std::to_string(k);
        // The text ends in k % 7 extra newlines, so six out of seven tests are not canonical and
        // the export below needs --canonical.
        r.tests.push_back(on_disk(tests, name, "3\n1 1\n" + std::string(k % 7, '\n'), 3, 1,
                                  {gate_full_id, gate_binary_id, gate_500_id, gate_50_id}));
        // Replaces the 103 that `on_disk` gave to each of them. With k as the answer, an output
        // file tells which test it belongs to, and a case in the wrong place shows.
        r.tests.back().sum = std::to_string(k);
        answers.push_back(std::to_string(k) + "\n");
    }
    for (int g = 0; g < gate_count; ++g) {
        subtask_summary st;
        st.gate = g;
        for (const test_result& t : r.tests) st.tests.push_back(t.name);
        r.subtasks.push_back(st);
    }
    std::string error;
    ASSERT_TRUE(export_tests(export_format::cms, out / "task", r, answers, {}, error, {true}))
        << error;
    const std::vector<std::pair<int, int>> gen = read_gen(slurp(out / "task/gen/GEN"));
    ASSERT_EQ(gen.size(), 4u);
    const std::size_t cases = 4 * count;
    ASSERT_EQ(names_in(out / "task/input").size(), cases);
    // `order[at]` is the number of the case that comes at position `at` when names are sorted as
    // strings. Past 999 that is no longer `at` itself: "1000" sorts between "100" and "101", so
    // position 101 belongs to case 1000, and output1000.txt must hold the answer of the first
    // subtask's test 101.
    const std::vector<std::size_t> order = kit_test::cms_load_order(cases);
    std::size_t at = 0;
    for (const auto& [points, n] : gen) {
        ASSERT_EQ(n, count);
        // `k` starts again in each subtask while `at` runs on over all 1040 cases, just as the
        // loader hands out consecutive cases by the counts in GEN.
        for (int k = 0; k < n; ++k, ++at) {
            const std::string file = std::to_string(order[at]);
            EXPECT_EQ(slurp(out / ("task/output/output" + file + ".txt")), std::to_string(k) + "\n")
                << "case " << at << " in string order";
        }
    }
}

// The export's temporary folder has a short name whatever the target's.
TEST(export_tests, a_long_target_name_is_no_trouble) {
    fixture f;
    // 250 of the 255 bytes a file name may have are used up, so a temporary name made by adding
    // six or more characters to the target's could not be created.
    const std::string dir = f.out / std::string(250, 'd');
    std::string error;
    ASSERT_TRUE(export_tests(export_format::csv, dir, f.r, f.answers, {}, error)) << error;
    EXPECT_TRUE(fs::exists(dir + "/tests.csv"));
}

TEST(export_tests, cms_repeats_a_test_in_each_of_its_subtasks) {
    fixture f;
    const std::string dir = f.out / "task";
    std::string error;
    // The points are in gate order: full 10, binary 30, 500 20, 50 40. GEN lists subtasks smallest
    // first and so shows 40, 20, 30, 10; four different values make a mix-up between the two
    // orders visible.
    ASSERT_TRUE(export_tests(export_format::cms, dir, f.r, f.answers, {10, 30, 20, 40}, error))
        << error;
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"gen", "input", "output"}));
    // Smallest first: 50 {01, 02}, 500 {01, 02, 03}, binary {02}, full {01, 02, 03}.
    const std::vector<std::pair<int, int>> expected = {{40, 2}, {20, 3}, {30, 1}, {10, 3}};
    EXPECT_EQ(read_gen(slurp(dir + "/gen/GEN")), expected);
    // The test behind each case number: 2 + 3 + 1 + 3 = 9 cases for three ok tests, since a CMS
    // case belongs to one subtask and a shared test is written again for each.
    const std::vector<std::string> order = {"01.in", "02.in", "01.in", "02.in", "03.in",
                                            "02.in", "01.in", "02.in", "03.in"};
    EXPECT_EQ(names_in(dir + "/input").size(), order.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::string K = std::to_string(k);
        EXPECT_EQ(slurp(dir + "/input/input" + K + ".txt"), slurp(f.tests / order[k])) << k;
        // The second character of the name picks the test: in "03.in" it is '3', so index 2, n =
        // 60 and the answer 160.
        EXPECT_EQ(slurp(dir + "/output/output" + K + ".txt"),
                  std::to_string(100 + f.r.tests[order[k][1] - '1'].n) + "\n")
            << k;
    }
}

TEST(export_tests, csv_has_one_quoted_record_per_ok_test) {
    fixture f;
    // The name changes in the report alone; the path still leads to 02.in on disk, so the file is
    // found and its hash matches.
    f.r.tests[1].name = "a,\"b\"";
    // Just this list gets the new name, the other three still say 02.in. The record for it
    // therefore shows "50" alone, which ties the subtasks column to the subtask lists and not to
    // the gates that accepted the test.
    f.r.subtasks[gate_50_id].tests = {"01.in", "a,\"b\""};
    const std::string dir = f.out / "csv";
    std::string error;
    ASSERT_TRUE(export_tests(export_format::csv, dir, f.r, f.answers, {}, error)) << error;
    // Records end in CR LF, and a field with a comma or a quote is wrapped in quotes with the
    // inner quotes doubled. The rejected 04.in has no record.
    EXPECT_EQ(slurp(dir + "/tests.csv"),
              "name,n,height,subtasks,answer\r\n"
              "01.in,3,2,full 500 50,103\r\n"
              "\"a,\"\"b\"\"\",3,1,50,103\r\n"
              "03.in,60,1,full 500,160\r\n")
        << "subtasks in the report's order";
}

TEST(export_tests, equal_shares_and_zero_points) {
    fixture f;
    std::string error;
    // No ok test in binary: with no points it is refused, with 0 points left out.
    f.r.subtasks[gate_binary_id].tests.clear();
    EXPECT_FALSE(export_tests(export_format::cms, f.out / "a", f.r, f.answers, {}, error));
    EXPECT_NE(error.find("subtask binary holds no ok test"), std::string::npos) << error;
    // In gate order: full 50, binary 0, 500 25, 50 25. Binary disappears from GEN because it has
    // neither tests nor points; a subtask with 0 points that does have tests stays, as the
    // "500=100" case further down shows.
    ASSERT_TRUE(
        export_tests(export_format::cms, f.out / "b", f.r, f.answers, {50, 0, 25, 25}, error))
        << error;
    EXPECT_EQ(read_gen(slurp(f.out / "b/gen/GEN")),
              (std::vector<std::pair<int, int>>{{25, 2}, {25, 3}, {50, 3}}));
    f.r.subtasks[gate_binary_id].tests = {"02.in"};
    // Removes subtask 50, the last in gate order, so 500 becomes the smallest and takes the name
    // subtask1-500. 100 over three gives 33 with 1 left over, and that goes to the smallest.
    f.r.subtasks.pop_back();  // three subtasks, smallest first: 34, 33, 33
    ASSERT_TRUE(export_tests(export_format::kattis, f.out / "c", f.r, f.answers, {}, error))
        << error;
    EXPECT_NE(slurp(f.out / "c/data/secret/subtask1-500/testdata.yaml").find("accept_score: 34\n"),
              std::string::npos);
}

// --points: the subtasks left out share what the named ones leave of 100, whole points when
// that is whole, the remainder to the smallest subtasks.
TEST(export_points, subtasks_left_out_share_what_is_left) {
    struct share_case {
        const char* points;
        std::vector<std::pair<int, int>> gen;  // smallest first: 50, 500, binary, full
    };
    // With "full=40" the other three share 60, so 20 each. With "full=40,50=15" two share 45: the
    // total is whole, so the split is 23 and 22 with the extra point to 500, the smaller one.
    // "500=100" leaves 0 for the rest, and the last case names all four, so nothing is shared.
    const std::vector<share_case> cases = {
        {"full=40", {{20, 2}, {20, 3}, {20, 1}, {40, 3}}},
        {"full=40,50=15", {{15, 2}, {23, 3}, {22, 1}, {40, 3}}},
        {"500=100", {{0, 2}, {100, 3}, {0, 1}, {0, 3}}},
        {"full=10,binary=20,500=30,50=40", {{40, 2}, {30, 3}, {20, 1}, {10, 3}}},
    };
    for (const share_case& c : cases) {
        fixture f;
        std::vector<double> points;
        std::string error;
        ASSERT_TRUE(parse_export_points(c.points, points, error)) << c.points << ": " << error;
        const std::string dir = f.out / "task";
        ASSERT_TRUE(export_tests(export_format::cms, dir, f.r, f.answers, points, error))
            << c.points << ": " << error;
        EXPECT_EQ(read_gen(slurp(dir + "/gen/GEN")), c.gen) << c.points;
    }
    // A share that is not whole: Kattis takes it, CMS wants whole points.
    fixture f;
    std::vector<double> points;
    std::string error;
    // The other three share 87.5, which is not whole, so it is divided exactly: 87.5 / 3 =
    // 29.1666..., written with enough digits to give the same double when read back.
    ASSERT_TRUE(parse_export_points("full=12.5", points, error)) << error;
    ASSERT_TRUE(export_tests(export_format::kattis, f.out / "k", f.r, f.answers, points, error))
        << error;
    EXPECT_TRUE(kit_test::has(slurp(f.out / "k/data/secret/subtask1-50/testdata.yaml"),
                              "accept_score: 29.166666666666668\n"));
    EXPECT_FALSE(export_tests(export_format::cms, f.out / "c", f.r, f.answers, points, error));
    EXPECT_TRUE(kit_test::has(error, "whole points")) << error;
    // Parsing succeeds although 60 + 50 = 110: it judges each value by itself, and the total is
    // refused at export. `points` still holds the previous values here, so the parser must replace
    // them and not add to them.
    ASSERT_TRUE(parse_export_points("full=60,binary=50", points, error)) << error;
    EXPECT_FALSE(export_tests(export_format::kattis, f.out / "x", f.r, f.answers, points, error));
    EXPECT_EQ(error,
              "the named subtasks have 110 points, more than 100, and nothing is left for "
              "500 and 50");
}

TEST(export_points, bad_values_are_named) {
    // The number rule is narrower than `strtod`, which would take "nan" and "0x10" and stop
    // quietly before a trailing tab. A control character in the value is shown escaped, so that
    // the message stays readable.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"x=1", "\"x=1\" is not SUBTASK=P with SUBTASK one of full, binary, 500, 50"},
        {"full", "\"full\" is not SUBTASK=P with SUBTASK one of full, binary, 500, 50"},
        {"full=1,full=2", "subtask full is named twice"},
        // The command line's number rule: the value as given and the range.
        {"full=", "full: '' is not a number of points in 0..1000000000"},
        {"full=-1", "full: -1 is not a number of points in 0..1000000000"},
        {"full=1e10", "full: 1e10 is not a number of points in 0..1000000000"},
        {"full=nan", "full: nan is not a number of points in 0..1000000000"},
        {"50=0x10", "50: 0x10 is not a number of points in 0..1000000000"},
        {"500=1\t", "500: 1\\t is not a number of points in 0..1000000000"},
    };
    for (const auto& [text, message] : cases) {
        std::vector<double> points;
        std::string error;
        EXPECT_FALSE(parse_export_points(text, points, error)) << text;
        EXPECT_EQ(error, message) << text;
    }
    // Once refused while the message named 1e9 as the bound.
    const std::vector<std::pair<std::string, double>> accepted = {{"full=1e2", 100},
                                                                  {"full=1e9", 1e9},
                                                                  {"full=+12.5", 12.5},
                                                                  {"full=.5", 0.5},
                                                                  {"full=0", 0}};
    // A leading plus, a bare fraction and an exponent are all fine, and both ends of the range, 0
    // and 1e9, belong to it.
    for (const auto& [text, value] : accepted) {
        std::vector<double> points;
        std::string error;
        ASSERT_TRUE(parse_export_points(text, points, error)) << text << ": " << error;
        // The named subtask is full, gate 0, so its value comes first. `at` throws if the vector
        // is too short, where `[]` would read past its end.
        EXPECT_EQ(points.at(0), value) << text;
    }
}

// A subtask without an ok test is refused with a --points value that exports the others, and
// that value, given back, does.
TEST(export_points, the_hint_for_a_subtask_without_tests_works) {
    // The hint must add up to 100 without binary. In the last case 40 + 25 + 15 is 80, so
    // repeating those values with binary=0 would be refused; full is left unnamed instead and
    // takes the remaining 60. With "full=40" the two unnamed subtasks absorb the difference, so
    // full can stay.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "binary=0"},
        {"binary=20", "binary=0"},
        {"full=40", "full=40,binary=0"},
        {"full=40,binary=20,500=25,50=15", "binary=0,500=25,50=15"},
    };
    for (const auto& [given, hint] : cases) {
        fixture f;
        f.r.subtasks[gate_binary_id].tests.clear();
        std::vector<double> points;
        std::string error;
        // An empty `given` stands for no --points at all: the vector stays empty and the export
        // uses equal shares.
        if (!given.empty()) {
            ASSERT_TRUE(parse_export_points(given, points, error)) << error;
        }
        EXPECT_FALSE(export_tests(export_format::cms, f.out / "a", f.r, f.answers, points, error));
        EXPECT_EQ(error, "subtask binary holds no ok test: leave it out with --points " + hint)
            << given;
        ASSERT_TRUE(parse_export_points(hint, points, error)) << hint << ": " << error;
        EXPECT_TRUE(export_tests(export_format::cms, f.out / "b", f.r, f.answers, points, error))
            << hint << ": " << error;
    }
}

TEST(export_tests, refusals_leave_nothing_behind) {
    // `arrange` breaks one thing in an otherwise good export, through the fixture, the target
    // folder or the points. `error` is a part of the message that has to appear, not the whole of
    // it.
    struct refusal {
        const char* what;
        export_format f;
        std::function<void(fixture&, std::string&, std::vector<double>&)> arrange;
        const char* error;
    };
    const std::vector<refusal> cases = {
        {"folder not empty", export_format::csv,
         [](fixture&, std::string& dir, std::vector<double>&) {
             fs::create_directory(dir);
             spit(dir + "/keep", "x");
         },
         "exists and is not empty"},
        {"folder is a link", export_format::csv,
         [](fixture& f, std::string& dir, std::vector<double>&) {
             fs::create_directory(f.out / "real");
             fs::create_directory_symlink(f.out / "real", dir);
         },
         "is a symbolic link"},
        {"test changed since it was checked", export_format::kattis,
         [](fixture& f, std::string&, std::vector<double>&) { spit(f.tests / "03.in", "1\n"); },
         "03.in changed since it was checked"},
        {"test changed since it was checked, csv", export_format::csv,
         [](fixture& f, std::string&, std::vector<double>&) { spit(f.tests / "03.in", "1\n"); },
         "03.in changed since it was checked"},
        {"test changed since it was checked, cms", export_format::cms,
         [](fixture& f, std::string&, std::vector<double>&) { spit(f.tests / "01.in", "1\n"); },
         "01.in changed since it was checked"},
        {"cms points that do not add up to 100", export_format::cms,
         [](fixture&, std::string&, std::vector<double>& p) {
             // One value per subtask and all of them whole, so the total of 90 is what gets
             // refused.
             p = {10, 30, 20, 30};
         },
         "cms takes subtasks whose points add up to 100; these add up to 90"},
        {"test gone", export_format::cms,
         [](fixture& f, std::string&, std::vector<double>&) { fs::remove(f.tests / "02.in"); },
         "02.in"},
        {"cms points not whole", export_format::cms,
         [](fixture&, std::string&, std::vector<double>& p) {
             // These do add up to 100 (10.5 + 30 + 20 + 39.5), so the refusal has to come from the
             // rule on whole points and not from the one on the total.
             p = {10.5, 30, 20, 39.5};
         },
         "whole points"},
        {"points of the wrong count", export_format::kattis,
         [](fixture&, std::string&, std::vector<double>& p) {
             p = {50, 50};
         },
         "one value per subtask"},
        {"name unfit for kattis", export_format::kattis,
         [](fixture& f, std::string&, std::vector<double>&) {
             f.r.tests[0].name = "-x";
             f.r.subtasks[gate_full_id].tests[0] = "-x";
         },
         "test name '-x' does not start with a letter or digit"},
    };
    for (const refusal& c : cases) {
        fixture f;
        std::string dir = f.out / "pkg", error;
        std::vector<double> points;
        c.arrange(f, dir, points);
        // Taken after `arrange`, which may itself create folders in `out`. The comparison below
        // then shows what the export added, including a temporary folder left over.
        const auto before = names_in(f.out.path);
        EXPECT_FALSE(export_tests(c.f, dir, f.r, f.answers, points, error)) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(names_in(f.out.path), before) << c.what << ": something was left";
        // True for the two folder cases, as `is_directory` follows the link to the empty "real".
        // One holds the file "keep" and the other nothing, so more than one entry would mean that
        // the export wrote into it.
        if (fs::is_directory(dir)) {
            EXPECT_LE(names_in(dir).size(), 1u) << c.what;
        }
    }
}

TEST(export_tests, an_empty_folder_is_filled_and_formats_parse) {
    fixture f;
    fs::create_directory(f.out / "empty");
    std::string error;
    // The counterpart of the "not empty" refusal: an existing folder is accepted as long as it is
    // empty, also when its path ends in a slash.
    ASSERT_TRUE(export_tests(export_format::csv, f.out / "empty/", f.r, f.answers, {}, error))
        << error;
    EXPECT_TRUE(fs::exists(f.out / "empty/tests.csv"));
    export_format fmt;
    // `fmt` has no value until a parse succeeds, so the && matters: it is read only after the call
    // has returned true.
    EXPECT_TRUE(parse_export_format("cms", fmt) && fmt == export_format::cms);
    EXPECT_TRUE(parse_export_format("kattis", fmt) && fmt == export_format::kattis);
    EXPECT_FALSE(parse_export_format("CSV", fmt));
}

TEST(report_page, is_self_contained_escaped_and_shows_each_part) {
    fixture f;
    // The notes and the folder name are free text that reaches the page, so they carry the
    // characters HTML treats as special. The "<script" search below would also find this note if
    // it were copied in unescaped.
    f.r.tests[0].notes = "<script>alert('x')</script> & more";
    f.r.dir = "tests/<b>";
    const std::string page = report_page(f.r);
    for (const char* banned : {"<script", "<link", "<img", "src=", "http://", "https://", "url("})
        EXPECT_EQ(page.find(banned), std::string::npos) << banned;
    EXPECT_NE(page.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; more"),
              std::string::npos);
    EXPECT_NE(page.find("tests/&lt;b&gt;"), std::string::npos);
    auto count = [&](const std::string& s) {
        std::size_t c = 0;
        for (std::size_t at = page.find(s); at != std::string::npos; at = page.find(s, at + 1)) ++c;
        return c;
    };
    EXPECT_EQ(count("class=\"plot\""), static_cast<std::size_t>(gate_count));
    EXPECT_EQ(count("class=\"profile\""), 1u) << "only 01.in has a profile";
    EXPECT_EQ(count("class=\"tree\""), 1u) << "only 01.in has its parents";
    EXPECT_NE(page.find("MISSING"), std::string::npos);
    EXPECT_NE(page.find("treekit gen random 50 1"), std::string::npos);
    EXPECT_NE(page.find("@media print"), std::string::npos);
    EXPECT_EQ(page.find("id=\"judge\""), std::string::npos);

    judge_data jd;
    jd.solutions = {"model<1>"};
    jd.cells.assign(1, std::vector<judge_cell>(gate_count));
    // One filled cell is enough for the table to show a time; the other three gates keep default
    // cells, and the page must cope with them.
    jd.cells[0][gate_50_id] = {true, true, verdict::AC, 0.25, "01.in", "", 0};
    const std::string with_judge = report_page(f.r, &jd);
    EXPECT_NE(with_judge.find("id=\"judge\""), std::string::npos);
    EXPECT_NE(with_judge.find("model&lt;1&gt;"), std::string::npos);
    EXPECT_NE(with_judge.find("0.25 s"), std::string::npos);
    EXPECT_EQ(with_judge.find("<th>Sample"), std::string::npos) << "no samples, no column";
    // With samples: their column first, and an expectation's warning.
    jd.samples = {"00"};
    jd.sample_cells = {{true, false, verdict::WA, 0.5, "00", "00", 0.5}};
    jd.expectations = {{"model<1>", {gate_50_id}, true, ""}};
    jd.expectations[0].warning = "model<1> fails the sample 00 (WA); samples score nothing";
    const std::string sampled = report_page(f.r, &jd);
    EXPECT_TRUE(kit_test::has(sampled, "<th>Solution</th><th>Sample</th><th>full</th>"));
    EXPECT_TRUE(kit_test::has(sampled, "b-WA"));
    // The "(sample)" note marks a row of the tests table whose name is also a sample's. Renaming
    // the sample to 01.in below, a test the fixture has, makes it appear.
    EXPECT_FALSE(kit_test::has(sampled, "(sample)")) << "no test of the fixture is named 00";
    jd.samples = {"01.in"};
    EXPECT_TRUE(kit_test::has(report_page(f.r, &jd), "01.in <span class=\"note\">(sample)"));
    EXPECT_TRUE(
        kit_test::has(sampled, "model&lt;1&gt; fails the sample 00 (WA); samples score nothing"));
}

// The statement's link goes under the heading, its address escaped; the rest stays as it was.
TEST(report_page, links_the_statement_under_its_heading) {
    fixture f;
    // Puts the very text the link's position is searched by into the folder name. Escaped, it
    // cannot be taken for the end of the heading; copied as it is, it would draw the link into the
    // middle of the heading.
    f.r.dir = "tests/</h1>";
    const std::string page = report_page(f.r);
    const std::string linked = page_with_statement_link(page, "a\"b.pdf");
    const std::string link = "<p><a href=\"a&quot;b.pdf\">The statement (PDF)</a></p>";
    // The 5 is the length of "</h1>", so `heading` is the first position after the tag. The
    // comparison then demands that everything before and after it is unchanged, byte for byte.
    const std::size_t heading = page.find("</h1>") + 5;
    EXPECT_EQ(linked, page.substr(0, heading) + link + page.substr(heading));
    EXPECT_EQ(page_with_statement_link("<p>no heading</p>", "s.pdf"), "<p>no heading</p>");
}

// A sum only where the table shows one; a stale answer with its own reason.
TEST(report_page, sums_and_stale_answers_as_the_table_gives_them) {
    fixture f;
    f.r.tests[1].status = test_status::differ;
    // A value no other test has. The original 103 is also the sum of 01.in, so finding it on the
    // page would say nothing about 02.in.
    f.r.tests[1].sum = "777";
    f.r.tests[2].status = test_status::invalid;
    // Parallel to `stale_answers`: this first reason belongs to 09.out.
    f.r.stale_reasons = {"it says 12, the answer is 13"};
    const std::string page = report_page(f.r);
    EXPECT_TRUE(kit_test::has(page, ">103</td>")) << "01.in is ok";
    EXPECT_FALSE(kit_test::has(page, ">777</td>")) << "02.in is DIFFER";
    EXPECT_TRUE(kit_test::has(page, ">160</td>")) << "03.in is INVALID";
    EXPECT_FALSE(kit_test::has(page, ">102</td>")) << "04.in is REJECTED";
    EXPECT_TRUE(kit_test::has(
        page, "Stale answer <span class=\"mono\">09.out</span>: it says 12, the answer is 13"));
    const json j = report_json(f.r);
    EXPECT_EQ(j["stale_reasons"], f.r.stale_reasons);
}

// Each bar's lengths are shares of the table's scale, the limit or the slowest run above it:
// the fill as the run's share (at least 1%, so that a run is seen), the mark at the limit.
TEST(report_page, bars_are_shares_of_the_slowest_run_or_the_limit) {
    fixture f;
    judge_data jd;
    jd.time_limit = 1;
    jd.solutions = {"fast", "slow"};
    jd.cells.assign(2, std::vector<judge_cell>(gate_count));
    jd.cells[0][gate_50_id] = {true, true, verdict::AC, 0.25, "01.in", "", 0};
    jd.cells[0][gate_500_id] = {true, true, verdict::AC, 0.001, "01.in", "", 0};
    // Matches the end of the bar's rectangle together with the start of the limit's line, so fill
    // and mark are known to belong to the same bar. The colour is the one expected for an accepted
    // run.
    const auto bar = [](const std::string& fill, const std::string& mark) {
        return "width=\"" + fill + "%\" height=\"8\" rx=\"2\" fill=\"#2da44e\"/><line x1=\"" +
               mark + "%\"";
    };
    // No run is above the limit of 1 s, so that is the scale: 0.25 s fills 25% and the mark stands
    // at 100%.
    const std::string within = report_page(f.r, &jd);
    EXPECT_TRUE(kit_test::has(within, bar("25", "100")));
    EXPECT_TRUE(kit_test::has(within, bar("1", "100"))) << "0.1% is drawn as 1%";
    // A run of 2 s now sets the scale for the whole table. The same 0.25 s shrinks to 12.5%, the
    // limit's mark moves to 1 / 2 = 50%, and the slow run fills its own bar, in another colour as
    // it failed.
    jd.cells[1][gate_50_id] = {true, false, verdict::TLE, 2, "01.in", "01.in", 0};
    const std::string over = report_page(f.r, &jd);
    EXPECT_TRUE(kit_test::has(over, bar("12.5", "50")));
    EXPECT_TRUE(kit_test::has(over, "width=\"100%\" height=\"8\" rx=\"2\" fill=\"#cf222e\""));
}

TEST(report_page, draws_only_trees_it_can_read) {
    // The parents by node (par[u] for u = 2..n, as parent_tree takes them); broken ones, and
    // parents of nodes 2..n alone (the wrong size), not drawn.
    struct drawing_case {
        std::vector<int64_t> parents;
        int64_t n;
        bool drawn;
    };
    // The first is a good tree: 2 and 3 hang from 1, and 4 from 2. Then come node 3 as its own
    // parent, nodes 3 and 4 as each other's parent so that neither reaches the root, a parent 9
    // beyond n = 4, and two lists of 4 and 3 entries where n + 1 = 5 are needed.
    const std::vector<drawing_case> cases = {
        {{0, 0, 1, 1, 2}, 4, true},  {{0, 0, 1, 3, 2}, 4, false}, {{0, 0, 1, 4, 3}, 4, false},
        {{0, 0, 1, 9, 2}, 4, false}, {{0, 0, 1, 1}, 4, false},    {{1, 1, 2}, 4, false},
    };
    for (const drawing_case& c : cases) {
        report_data r;
        test_result t;
        t.name = "t";
        t.n_known = true;
        t.n = c.n;
        t.small_parents = c.parents;
        r.tests = {t};
        const std::string page = report_page(r);
        EXPECT_EQ(page.find("class=\"tree\"") != std::string::npos, c.drawn) << c.parents.size();
        if (c.drawn) {
            // The label of the last node, so the drawing reaches node n and does not stop one
            // short.
            EXPECT_TRUE(std::regex_search(page, std::regex(">4</text>")));
        }
    }
}
