// The published outputs through the real commands, on one small test set made with gen_tree in
// a scratch folder (a chain at the 50 bound, a star, a perfect binary tree above 500, a random
// tree of 64 nodes, a test with trailing junk, a byte-for-byte copy, a sub-folder):
// testset_report's JSON document read back against its own table; each --export layout read
// back file by file (answers checked against gate_full run on each test); the refusals of
// --export leaving everything as it was; the --html pages of testset_report and judge; judge's
// JSON document against its table, with gate_full and gate_500 themselves as the solutions
// (gate_500 refuses n > 500, so it is RTE there). The pages are also rendered in headless
// Chromium by the browser-labelled run of this program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "kit_test_util.hpp"

using namespace kit_test;
using nlohmann::json;

namespace {

const std::string points = "full=40,binary=20,500=25,50=15";
// Subtasks as the exports order them, smallest first, with their points.
const std::vector<std::pair<std::string, int>> export_order = {{"50", 15},
                                                               {"500", 25},
                                                               {"binary", 20},
                                                               {"full", 40}};

run_outcome run_big(const std::vector<std::string>& argv, const std::string& input = "") {
    run_options o;
    o.capture_bytes = std::size_t{16} << 20;
    return run(argv, input, o);
}

run_outcome report(std::vector<std::string> args) {
    args.insert(args.begin(), {bin("testset_report"), "--tools", KIT_BIN_DIR});
    return run_big(args);
}

run_outcome judge(std::vector<std::string> args) {
    args.insert(args.begin(), {bin("judge"), "--tools", KIT_BIN_DIR});
    return run_big(args);
}

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t c = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++c;
    return c;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) v.push_back(line);
    return v;
}

// A table line's columns: the text between runs of two or more blanks.
std::vector<std::string> columns(const std::string& line) {
    std::vector<std::string> v;
    const std::regex gap(" {2,}");
    const std::string s = std::regex_replace(line, std::regex("^ +"), "");
    for (std::sregex_token_iterator it(s.begin(), s.end(), gap, -1), end; it != end; ++it)
        v.push_back(*it);
    return v;
}

std::string joined(const json& names, const char* sep = " ") {
    std::string s;
    for (const json& n : names) s += (s.empty() ? "" : sep) + n.get<std::string>();
    return s;
}

// Every file and folder under `dir` by relative path, a file with its bytes, a folder with "/".
std::map<std::string, std::string> snapshot(const std::string& dir) {
    std::map<std::string, std::string> m;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string rel = fs::relative(e.path(), dir).string();
        m[rel] = e.is_directory() ? "/" : slurp(e.path().string());
    }
    return m;
}

// A JSON number as the tables print it ("40", "12.5").
std::string number(const json& v) {
    std::ostringstream o;
    o << v.get<double>();
    return o.str();
}

std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(dir)) v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

// The test set, its report as JSON, and gate_full's answer of each ok test.
struct test_set {
    scratch_dir root;
    std::string dir = root / "tests";
    json doc;
    std::map<std::string, std::string> answer;  // ok test -> gate_full's output on it

    test_set() {
        fs::create_directory(dir);
        const std::vector<std::pair<std::string, std::vector<std::string>>> made = {
            {"01-chain", {"chain", "50", "1"}},
            {"02-star", {"star", "300", "1"}},
            {"03-binary", {"binary", "1023", "1"}},
            {"04-random", {"random", "64", "7", "random"}},
        };
        for (const auto& [name, args] : made) {
            std::vector<std::string> argv = {bin("gen_tree")};
            argv.insert(argv.end(), args.begin(), args.end());
            const run_outcome g = run_big(argv);
            EXPECT_EQ(g.exit_status, 0) << name << ": " << g.err;
            spit(dir + "/" + name, g.out);
        }
        spit(dir + "/05-junk", "3\n1 2 9\n");
        fs::copy_file(dir + "/02-star", dir + "/06-star-copy");
        fs::create_directory(dir + "/sub");
        spit(dir + "/sub/01", "1\n\n");

        const run_outcome r = report({"--json", dir});
        doc = json::parse(r.out, nullptr, false);
        EXPECT_FALSE(doc.is_discarded()) << r.out << r.err;
        if (doc.is_discarded()) doc = json::object();
        for (const json& t : doc.value("tests", json::array())) {
            if (t["check"] != "ok") continue;
            const std::string name = t["name"];
            const run_outcome a = run({bin("gate_full")}, slurp(dir + "/" + name));
            EXPECT_EQ(a.exit_status, 0) << name;
            answer[name] = a.out;
        }
    }
    std::string bytes(const std::string& name) const { return slurp(dir + "/" + name); }
    const json* subtask(const std::string& name) const {
        for (const json& s : doc["subtasks"])
            if (s["name"] == name) return &s;
        return nullptr;
    }
};

}  // namespace

// Every field the table shows, row by row and section by section, against the JSON document.
TEST(report_json_command, agrees_with_the_table) {
    test_set ts;
    const run_outcome table = report({ts.dir});
    const run_outcome as_json = report({"--json", ts.dir});
    EXPECT_EQ(table.exit_status, 1) << "05-junk is not ok";
    EXPECT_EQ(as_json.exit_status, table.exit_status);
    const json& j = ts.doc;
    ASSERT_TRUE(j.contains("tests")) << as_json.out;
    EXPECT_EQ(j["dir"], ts.dir);

    const std::vector<std::string> lines = lines_of(table.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(columns(lines[0]), (std::vector<std::string>{"test", "n", "height", "subtasks", "sum",
                                                           "check", "notes"}));
    std::size_t at = 1;
    for (const json& t : j["tests"]) {
        ASSERT_LT(at, lines.size());
        const std::vector<std::string> c = columns(lines[at++]);
        ASSERT_GE(c.size(), 6u) << lines[at - 1];
        const std::string name = t["name"];
        EXPECT_EQ(c[0], name);
        EXPECT_EQ(c[1], t["n"].is_null() ? "-" : std::to_string(t["n"].get<long long>())) << name;
        EXPECT_EQ(c[2], t["height"].is_null() ? "-" : std::to_string(t["height"].get<long long>()))
            << name;
        EXPECT_EQ(c[3], t["subtasks"].empty() ? "none" : joined(t["subtasks"])) << name;
        EXPECT_EQ(c[5], t["check"]) << name;
        // The table hides the sum of a rejected test; a shown sum is the document's.
        if (t["check"] == "ok") {
            EXPECT_EQ(c[4], t["sum"].dump()) << name;
            EXPECT_EQ(t["sum"].dump() + "\n", ts.answer[name]) << name << ": gate_full's answer";
        }
        EXPECT_EQ(c.size() > 6 ? c[6] : "",
                  t["notes"].get<std::string>() +
                      (t["warnings"].empty() ? ""
                                             : std::string(t["notes"] == "" ? "" : "; ") +
                                                   "warning: " + joined(t["warnings"], ", ")))
            << name;
    }
    EXPECT_EQ(lines.at(at), "") << "the rows end with the tests";

    // What the set was made to hold.
    std::map<std::string, std::string> check, subs;
    for (const json& t : j["tests"]) {
        check[t["name"]] = t["check"];
        subs[t["name"]] = joined(t["subtasks"]);
    }
    EXPECT_EQ(check, (std::map<std::string, std::string>{{"01-chain", "ok"},
                                                         {"02-star", "ok"},
                                                         {"03-binary", "ok"},
                                                         {"04-random", "ok"},
                                                         {"05-junk", "REJECTED"},
                                                         {"06-star-copy", "ok"}}));
    EXPECT_EQ(subs["01-chain"], "full 500 50");
    EXPECT_EQ(subs["03-binary"], "full binary");
    EXPECT_EQ(subs["04-random"], "full 500");

    // Each subtask's tests are exactly the ok tests that name it.
    for (const json& s : j["subtasks"]) {
        std::vector<std::string> expected;
        for (const json& t : j["tests"])
            if (t["check"] == "ok" &&
                std::count(t["subtasks"].begin(), t["subtasks"].end(), s["name"]) > 0)
                expected.push_back(t["name"]);
        EXPECT_EQ(s["tests"], expected) << s["name"];
    }

    // The subtask sections: heading, then one row per limit.
    std::size_t sections = 0, reached = 0, missing = 0;
    const std::regex heading(R"(^subtask (\S+) \((\S+), .*\): (\d+) tests?$)");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::smatch m;
        if (!std::regex_match(lines[i], m, heading)) continue;
        const json* s = ts.subtask(m[1]);
        ASSERT_NE(s, nullptr) << lines[i];
        EXPECT_EQ(sections, static_cast<std::size_t>(s - &j["subtasks"][0])) << "gate table order";
        ++sections;
        EXPECT_EQ((*s)["gate"], m[2].str());
        EXPECT_EQ(std::to_string((*s)["tests"].size()), m[3].str());
        for (const json& l : (*s)["limits"]) {
            ASSERT_LT(++i, lines.size());
            const std::vector<std::string> c = columns(lines[i]);
            ASSERT_GE(c.size(), 3u) << lines[i];
            EXPECT_EQ(c[0], l["label"]);
            if (l["reached"]) {
                ++reached;
                EXPECT_EQ(c[1], "yes") << lines[i];
                const int more = l["more"];
                EXPECT_EQ(c[2], l["test"].get<std::string>() +
                                    (more > 0 ? " and " + std::to_string(more) + " more" : ""));
                EXPECT_EQ(c.size(), 3u);
                EXPECT_EQ(std::count((*s)["tests"].begin(), (*s)["tests"].end(), l["test"]), 1)
                    << "a limit is reached by a test of its subtask";
            } else {
                ++missing;
                EXPECT_EQ(c[1], "MISSING") << lines[i];
                EXPECT_EQ(c[2], l["largest"]);
                ASSERT_EQ(c.size(), 4u) << lines[i];
                EXPECT_EQ(c[3], "make one: " + l["how_to_reach"].get<std::string>());
            }
        }
        EXPECT_EQ(lines.at(i + 1), "") << "no more limit rows than the document has";
    }
    EXPECT_EQ(sections, j["subtasks"].size());
    EXPECT_GT(reached, 0u) << "01-chain is at the 50 bound";
    EXPECT_GT(missing, 0u);

    const auto after = [&](const std::string& title) {
        std::vector<std::vector<std::string>> rows;
        auto it = std::find(lines.begin(), lines.end(), title);
        if (it != lines.end())
            for (++it; it != lines.end() && !it->empty(); ++it)
                rows.push_back({it->substr(2, it->find(": ") - 2), it->substr(it->find(": ") + 2)});
        return rows;
    };
    ASSERT_EQ(j["skipped"].size(), 1u);
    EXPECT_EQ(j["skipped"][0]["name"], "sub");
    EXPECT_EQ(after("skipped (not tests):"),
              (std::vector<std::vector<std::string>>{{"sub", j["skipped"][0]["reason"]}}));
    ASSERT_EQ(j["duplicates"].size(), 1u);
    EXPECT_EQ(j["duplicates"][0]["names"], (std::vector<std::string>{"02-star", "06-star-copy"}));
    EXPECT_EQ(j["duplicates"][0]["same_bytes"], true);
    EXPECT_EQ(after("duplicates:"),
              (std::vector<std::vector<std::string>>{{"02-star, 06-star-copy", "byte for byte"}}));
    EXPECT_TRUE(j["stale_answers"].empty());

    EXPECT_EQ(j["summary"]["tests"], 6);
    EXPECT_EQ(j["summary"]["ok"], 5);
    EXPECT_EQ(j["summary"]["not_ok"], 1);
    EXPECT_EQ(j["summary"]["text"], lines.back());
    EXPECT_TRUE(has(lines.back(), "1 REJECTED")) << lines.back();
}

// Each layout read back: only ok tests, each in every group of its subtasks, the bytes of the
// test, gate_full's answer, the points of --points.
TEST(export_command, each_layout_reads_back) {
    test_set ts;
    // The groups as the report's membership gives them, smallest subtask first.
    std::vector<std::vector<std::string>> groups;
    for (const auto& [name, p] : export_order) groups.push_back((*ts.subtask(name))["tests"]);
    ASSERT_EQ(groups[0], (std::vector<std::string>{"01-chain"}));

    for (const char* format : {"kattis", "cms", "csv"}) {
        SCOPED_TRACE(format);
        scratch_dir out;
        const std::string pkg = out / "pkg";
        const run_outcome r = report({"--points", points, "--export", format, pkg, ts.dir});
        EXPECT_EQ(r.exit_status, 1) << "the report's status: 05-junk is not ok\n" << r.err;
        EXPECT_FALSE(has(r.err, "--export")) << r.err;
        EXPECT_EQ(names_in(out.path), (std::vector<std::string>{"pkg"})) << "no temporary left";
        const std::string all = [&] {
            std::string s;
            for (const auto& [path, bytes] : snapshot(pkg)) s += path + "\n";
            return s;
        }();
        EXPECT_FALSE(has(all, "05-junk")) << all;

        if (std::string(format) == "kattis") {
            const std::string secret = pkg + "/data/secret";
            EXPECT_EQ(names_in(pkg), (std::vector<std::string>{"data"}));
            EXPECT_TRUE(has(slurp(secret + "/testdata.yaml"), "range: 0 100\n"));
            std::vector<std::string> folders;
            for (std::size_t k = 0; k < groups.size(); ++k) {
                const auto& [name, p] = export_order[k];
                const std::string folder = "subtask" + std::to_string(k + 1) + "-" + name;
                folders.push_back(folder);
                const std::string f = secret + "/" + folder;
                const std::string yaml = slurp(f + "/testdata.yaml");
                EXPECT_TRUE(has(yaml, "accept_score: " + std::to_string(p) + "\n")) << yaml;
                EXPECT_TRUE(has(yaml, "range: 0 " + std::to_string(p) + "\n")) << yaml;
                std::vector<std::string> files = {"testdata.yaml"};
                for (const std::string& t : groups[k]) {
                    files.push_back(t + ".ans");
                    files.push_back(t + ".in");
                    EXPECT_EQ(slurp(f + "/" + t + ".in"), ts.bytes(t)) << folder << "/" << t;
                    EXPECT_EQ(slurp(f + "/" + t + ".ans"), ts.answer[t]) << folder << "/" << t;
                }
                std::sort(files.begin(), files.end());
                EXPECT_EQ(names_in(f), files) << folder;
            }
            folders.push_back("testdata.yaml");
            EXPECT_EQ(names_in(secret), folders);
        } else if (std::string(format) == "cms") {
            EXPECT_EQ(names_in(pkg), (std::vector<std::string>{"gen", "input", "output"}));
            // "#ST: P" opens a subtask; "K # test NAME" is case K, exported from NAME.
            std::vector<std::pair<int, std::vector<std::string>>> read;
            std::size_t cases = 0;
            const std::regex st(R"(^#ST: (\d+)$)"), test_case(R"(^(\d+) # test (\S+)$)");
            for (const std::string& line : lines_of(slurp(pkg + "/gen/GEN"))) {
                std::smatch m;
                if (std::regex_match(line, m, st)) {
                    read.push_back({std::stoi(m[1]), {}});
                } else if (std::regex_match(line, m, test_case)) {
                    ASSERT_FALSE(read.empty()) << "a case before the first subtask";
                    EXPECT_EQ(m[1].str(), std::to_string(cases)) << "cases numbered from 0";
                    const std::string k = m[1], t = m[2];
                    read.back().second.push_back(t);
                    EXPECT_EQ(slurp(pkg + "/input/input" + k + ".txt"), ts.bytes(t)) << k;
                    EXPECT_EQ(slurp(pkg + "/output/output" + k + ".txt"), ts.answer[t]) << k;
                    ++cases;
                } else {
                    EXPECT_EQ(line.rfind('#', 0), 0u)
                        << "neither a subtask, a case nor a comment: " << line;
                }
            }
            std::vector<std::pair<int, std::vector<std::string>>> expected;
            for (std::size_t k = 0; k < groups.size(); ++k)
                expected.push_back({export_order[k].second, groups[k]});
            EXPECT_EQ(read, expected);
            EXPECT_EQ(names_in(pkg + "/input").size(), cases);
            EXPECT_EQ(names_in(pkg + "/output").size(), cases);
        } else {
            EXPECT_EQ(names_in(pkg), (std::vector<std::string>{"tests.csv"}));
            std::string expected = "name,n,height,subtasks,answer\r\n";
            for (const json& t : ts.doc["tests"]) {
                if (t["check"] != "ok") continue;
                // The test's subtasks in the report's order, as its own row lists them.
                const std::string subs = joined(t["subtasks"]);
                std::string answer = ts.answer[t["name"]];
                answer.pop_back();
                expected += t["name"].get<std::string>() + "," + t["n"].dump() + "," +
                            t["height"].dump() + "," + subs + "," + answer + "\r\n";
            }
            EXPECT_EQ(slurp(pkg + "/tests.csv"), expected);
        }
    }
}

// Names that are not plain ASCII, in a folder whose name is not UTF-8: the JSON document, the
// CSV, GEN and the page show each the same way (valid UTF-8 as it is, \xNN for a byte that is
// not UTF-8, \n and \t visible), and every one of them is valid UTF-8.
TEST(names_command, every_output_shows_a_name_the_same_way) {
    scratch_dir root;
    const std::string dir = root / "set\xfe";
    fs::create_directory(dir);
    const std::vector<std::pair<std::string, std::string>> names = {
        {"\xd1\x82\xd0\xb5\xd1\x81\xd1\x82-01", "\xd1\x82\xd0\xb5\xd1\x81\xd1\x82-01"},
        {"bad\xff", "bad\\xff"},
        {"tab\there", "tab\\there"},
        {"new\nline", "new\\nline"},
    };
    const std::vector<std::string> trees = {"3\n1 2\n", "3\n1 1\n", "4\n1 1 1\n", "4\n1 2 3\n"};
    for (std::size_t i = 0; i < names.size(); ++i) spit(dir + "/" + names[i].first, trees[i]);
    const auto valid_utf8 = [](const std::string& s) {
        try {
            (void)json(s).dump();  // the strict handler throws on bytes that are not UTF-8
            return true;
        } catch (const json::exception&) {
            return false;
        }
    };

    const run_outcome r = report({"--json", dir});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    const json doc = json::parse(r.out, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << r.out;
    EXPECT_EQ(doc["dir"], root / "set\\xfe");
    std::set<std::string> shown, expected;
    for (const json& t : doc["tests"]) shown.insert(t["name"].get<std::string>());
    for (const auto& [name, display] : names) expected.insert(display);
    EXPECT_EQ(shown, expected);

    scratch_dir out;
    EXPECT_EQ(report({"--export", "csv", out / "csv", dir}).exit_status, 0);
    // CMS, like Kattis, takes the packages' file names alone: the first other is refused, its
    // name escaped.
    const run_outcome cms = report({"--export", "cms", out / "cms", dir});
    EXPECT_EQ(cms.exit_status, 2);
    EXPECT_TRUE(has(cms.err, "--export: test name '")) << cms.err;
    EXPECT_TRUE(valid_utf8(cms.err)) << cms.err;
    EXPECT_EQ(report({"--html", out / "page.html", dir}).exit_status, 0);
    const std::string csv = slurp(out / "csv/tests.csv"), page = slurp(out / "page.html");
    for (const std::string* text : {&csv, &page}) EXPECT_TRUE(valid_utf8(*text)) << *text;
    for (const auto& [name, display] : names) {
        EXPECT_EQ(count_of(csv, "\r\n" + display + ","), 1u) << display;
        EXPECT_TRUE(has(page, "<td class=\"mono\">" + display + "</td>")) << display;
        if (name != display) {
            EXPECT_FALSE(has(csv + page + cms.err, name)) << display;
        }
    }
}

// Kattis takes tests in canonical form, as its package does: the first departure is the reason
// it refuses one, and --canonical writes it canonically, the test itself left as it is.
TEST(export_command, kattis_refuses_text_not_canonical_unless_asked) {
    scratch_dir root, out;
    const std::string dir = root / "tests";
    fs::create_directory(dir);
    spit(dir + "/01", "3\r\n1 +2\n");
    spit(dir + "/02", "3\n1 1\n");
    const run_outcome refused = report({"--export", "kattis", out / "a", dir});
    EXPECT_EQ(refused.exit_status, 2) << refused.err;
    EXPECT_EQ(refused.err,
              "treekit report: --export: test 01 is not in canonical form: a carriage return "
              "(line 1); --canonical writes it canonically\n");
    EXPECT_FALSE(fs::exists(out / "a"));
    const run_outcome written = report({"--canonical", "--export", "kattis", out / "b", dir});
    EXPECT_EQ(written.exit_status, 0) << written.err;
    EXPECT_EQ(slurp(out / "b/data/secret/subtask1-50/01.in"), "3\n1 2\n");
    EXPECT_EQ(slurp(out / "b/data/secret/subtask1-50/02.in"), "3\n1 1\n");
    EXPECT_EQ(slurp(dir + "/01"), "3\r\n1 +2\n");
}

// A test that changes while the report runs (a gate that rewrites it) gets no answer and no
// A test changed during the run: the run names it and exits 2; it gets no answer and no export
// is written.
TEST(export_command, a_test_changed_during_the_run_gets_nothing) {
    scratch_dir root, tools, out;
    const std::string dir = root / "tests";
    fs::create_directory(dir);
    spit(dir + "/01", "3\n1 1\n");
    spit(dir + "/02", "3\n1 2\n");
    tools_with_stand_in(tools, "");
    fs::remove(tools / "gate_50");
    spit(tools / "gate_50",
         "#!/bin/sh\nprintf '4\\n1 1 1\\n' > '" + dir + "/01'\nexec '" + bin("gate_50") + "'\n");
    fs::permissions(tools / "gate_50", fs::perms::owner_all);
    const auto run_with = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {bin("testset_report"), "--tools", tools.path, "--jobs", "1"});
        args.push_back(dir);
        return run_big(args);
    };
    // --answers writes the answers of the tests that did not change; an export writes nothing.
    struct changed_case {
        std::vector<std::string> args;
        std::string message;
        std::vector<std::string> names_after;
    };
    const std::vector<changed_case> cases = {
        {{"--answers"},
         "treekit report: no answer written: 01 changed since it was checked\n"
         "treekit report: 1 test changed during the run\n",
         {"01", "02", "02.out"}},
        {{"--export", "csv", out / "csv"},
         "treekit report: --export: 01 changed since it was checked\n",
         {"01", "02"}},
        {{"--export", "kattis", out / "kattis"},
         "treekit report: --export: 01 changed since it was checked\n",
         {"01", "02"}},
    };
    for (const changed_case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
        spit(dir + "/01", "3\n1 1\n");
        const run_outcome r = run_with(c.args);
        EXPECT_EQ(r.exit_status, 2) << r.out << r.err;
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(names_in(dir), c.names_after) << "no answer for the changed test";
        EXPECT_TRUE(names_in(out.path).empty()) << "no export written";
        fs::remove(dir + "/02.out");
    }
}

// A refused export exits 2 and leaves the folder it was to go into as it was.
TEST(export_command, refusals_change_nothing) {
    test_set ts;
    // A copy of the set with one more test whose name Kattis does not take.
    const std::string odd = ts.root / "odd";
    fs::create_directory(odd);
    for (const char* t : {"01-chain", "02-star", "03-binary"})
        fs::copy_file(ts.dir + "/" + t, odd + "/" + t);
    fs::copy_file(ts.dir + "/01-chain", odd + "/_chain");

    struct refusal {
        const char* what;
        std::vector<std::string> args;  // before "--export FORMAT DIR"
        const char* format;
        bool dir_not_empty;
        std::string tests;
        const char* error;
    };
    const std::vector<refusal> cases = {
        {"folder not empty", {}, "csv", true, ts.dir, "exists and is not empty"},
        {"folder not empty, kattis",
         {"--points", points},
         "kattis",
         true,
         ts.dir,
         "exists and is not empty"},
        {"cms takes whole points",
         {"--points", "full=40.5,binary=20,500=25,50=14.5"},
         "cms",
         false,
         ts.dir,
         "whole points"},
        {"a name Kattis does not take",
         {},
         "kattis",
         false,
         odd,
         "test name '_chain' does not start with a letter or digit"},
    };
    for (const refusal& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_dir out;
        const std::string pkg = out / "pkg";
        if (c.dir_not_empty) {
            fs::create_directory(pkg);
            spit(pkg + "/keep", "mine\n");
        }
        const auto before = snapshot(out.path);
        const auto tests_before = snapshot(c.tests);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--export", c.format, pkg, c.tests});
        const run_outcome r = report(args);
        EXPECT_EQ(r.exit_status, 2) << r.err;
        EXPECT_TRUE(has(r.err, "--export")) << r.err;
        EXPECT_TRUE(has(r.err, c.error)) << r.err;
        EXPECT_EQ(snapshot(out.path), before) << "nothing made, nothing left behind";
        EXPECT_EQ(snapshot(c.tests), tests_before);
    }
}

// The page, the JSON document and the table say the same thing: each stale answer with the
// table's reason (a wrong answer is not "gone"), and a sum only on the rows where the table
// shows one.
TEST(html_command, page_json_and_table_agree_on_stale_answers_and_sums) {
    test_set ts;
    spit(ts.dir + "/01-chain.out", "1\n");  // merely wrong
    spit(ts.dir + "/05-junk.out", "7\n");   // its test is REJECTED
    spit(ts.dir + "/07-gone.out", "7\n");   // no such test
    scratch_dir out;
    const std::string page_file = out / "report.html";
    const run_outcome table = report({ts.dir});
    const run_outcome as_json = report({"--json", "--html", page_file, ts.dir});
    const json doc = json::parse(as_json.out, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << as_json.out << as_json.err;
    const std::string page = slurp(page_file);

    std::vector<std::string> text_lines;
    const std::vector<std::string> lines = lines_of(table.out);
    auto it = std::find(lines.begin(), lines.end(), "stale answers:");
    ASSERT_NE(it, lines.end()) << table.out;
    for (++it; it != lines.end() && !it->empty(); ++it) text_lines.push_back(*it);
    ASSERT_EQ(doc["stale_answers"].size(), 3u);
    ASSERT_EQ(doc["stale_reasons"].size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string name = doc["stale_answers"][i], why = doc["stale_reasons"][i];
        EXPECT_EQ(text_lines.at(i), "  " + name + ": " + why);
        EXPECT_TRUE(has(page, "Stale answer <span class=\"mono\">" + name + "</span>: " + why))
            << name << ": " << why;
    }
    EXPECT_FALSE(has(page, "gone or not ok"));
    EXPECT_NE(doc["stale_reasons"][0].get<std::string>().find("the answer is"), std::string::npos)
        << doc["stale_reasons"][0];

    // Each row's sum cell on the page against the table's sum column.
    std::size_t at = 1;
    for (const json& t : doc["tests"]) {
        const std::vector<std::string> c = columns(lines.at(at++));
        const std::string name = t["name"];
        const std::regex row("<td class=\"mono\">" + name +
                             "</td><td><span[^>]*>[^<]*</span></td><td class=\"num\">[^<]*</td>"
                             "<td class=\"num\">[^<]*</td><td>(?:<span class=\"sub\">[^<]*"
                             "</span>)*</td><td class=\"num\">([^<]*)</td>");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(page, m, row)) << name;
        EXPECT_EQ(m[1].str(), c.at(4) == "-" ? "&mdash;" : c.at(4)) << name;
    }
}

// testset_report's page: written, loads nothing, one plot per subtask, one profile per test,
// a drawing for each test of n <= 64; the report's status unchanged by writing it.
TEST(html_command, report_page_is_self_contained) {
    test_set ts;
    scratch_dir out;
    const std::string page = out / "report.html";
    const run_outcome r = report({"--html", page, ts.dir});
    EXPECT_EQ(r.exit_status, 1) << r.err;
    ASSERT_TRUE(fs::is_regular_file(page)) << r.err;
    const std::string html = slurp(page);
    for (const char* banned : {"http", "<script", "<link", "<img", "src=", "url("})
        EXPECT_FALSE(has(html, banned)) << banned;
    EXPECT_GE(count_of(html, "<svg"), 10u);
    std::size_t small = 0;
    for (const json& t : ts.doc["tests"]) {
        EXPECT_TRUE(has(html, t["name"].get<std::string>())) << t["name"];
        small += !t["n"].is_null() && t["n"] <= 64;
    }
    EXPECT_EQ(small, 3u);
    EXPECT_EQ(count_of(html, "class=\"plot\""), ts.doc["subtasks"].size());
    EXPECT_EQ(count_of(html, "class=\"profile\""), ts.doc["tests"].size());
    EXPECT_EQ(count_of(html, "class=\"tree\""), small);
    EXPECT_TRUE(has(html, "MISSING"));
    EXPECT_FALSE(has(html, "id=\"judge\""));
}

namespace {

const std::vector<std::string> expectations = {"--expect", "gate_full=full,binary,500,50",
                                               "--expect", "gate_500=500,50"};

std::vector<std::string> judge_args(const test_set& ts,
                                    const std::vector<std::string>& before,
                                    const std::vector<std::string>& expect = expectations) {
    std::vector<std::string> a = before;
    a.insert(a.end(), expect.begin(), expect.end());
    a.insert(a.end(), {"--points", points, ts.dir, bin("gate_full"), bin("gate_500")});
    return a;
}

}  // namespace

// judge's document and its table: the cells, the points, the failed runs, the expectations,
// the summary's counts of runs; and the runs themselves: gate_500 is RTE exactly on n > 500.
TEST(judge_json_command, agrees_with_the_table) {
#if defined(SOLUTIONS_SANITIZED)
    GTEST_SKIP() << "the tools used as solutions are sanitized and cannot start under judge's "
                    "address-space limit";
#endif
    test_set ts;
    const run_outcome table = judge(judge_args(ts, {}));
    const run_outcome as_json = judge(judge_args(ts, {"--json"}));
    EXPECT_EQ(table.exit_status, 0) << table.out << table.err;
    EXPECT_EQ(as_json.exit_status, table.exit_status);
    const json j = json::parse(as_json.out, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << as_json.out << as_json.err;

    // The report inside is testset_report's own; its summary line is judge's.
    json inside = j["report"], own = ts.doc;
    inside["summary"].erase("text");
    own["summary"].erase("text");
    EXPECT_EQ(inside, own);

    // Every ok test is judged (05-junk, refused for its trailing token, is not), each by both
    // solutions, in order.
    std::map<std::string, long long> n_of;
    std::vector<std::string> judged;
    for (const json& t : ts.doc["tests"]) {
        n_of[t["name"]] = t["n"];
        if (t["check"] == "ok") judged.push_back(t["name"]);
    }
    ASSERT_EQ(j["runs"].size(), 2 * judged.size());
    std::map<std::string, std::size_t> by_verdict;
    for (std::size_t i = 0; i < j["runs"].size(); ++i) {
        const json& run = j["runs"][i];
        const std::string solution = i < judged.size() ? "gate_full" : "gate_500";
        const std::string test = judged[i % judged.size()];
        EXPECT_EQ(run["solution"], solution) << i;
        EXPECT_EQ(run["test"], test) << i;
        const bool refused = solution == "gate_500" && n_of[test] > 500;
        EXPECT_EQ(run["verdict"], refused ? "RTE" : "AC") << solution << " on " << test;
        EXPECT_EQ(run["detail"], refused ? "exit 1" : "") << solution << " on " << test;
        ++by_verdict[run["verdict"]];
    }

    const std::vector<std::string> lines = lines_of(table.out);
    auto head = std::find_if(lines.begin(), lines.end(),
                             [](const std::string& l) { return l.rfind("solution ", 0) == 0; });
    ASSERT_NE(head, lines.end()) << table.out;
    const std::vector<std::string> header = columns(*head);
    ASSERT_EQ(j["subtask_points"].size(), 4u);
    for (std::size_t g = 0; g < 4; ++g)
        EXPECT_EQ(header.at(g + 1), j["subtask_points"][g]["subtask"].get<std::string>() + " (" +
                                        number(j["subtask_points"][g]["points"]) + ")");
    const std::map<std::string, std::vector<std::string>> verdicts = {
        {"gate_full", {"AC", "AC", "AC", "AC"}}, {"gate_500", {"RTE", "RTE", "AC", "AC"}}};
    const std::map<std::string, double> total = {{"gate_full", 100}, {"gate_500", 40}};
    ASSERT_EQ(j["solutions"].size(), 2u);
    for (std::size_t s = 0; s < 2; ++s) {
        const json& sol = j["solutions"][s];
        const std::string name = sol["name"];
        const std::vector<std::string> row = columns(*(head + 1 + s));
        ASSERT_EQ(row.size(), 6u) << *(head + 1 + s);
        EXPECT_EQ(row[0], name);
        for (std::size_t g = 0; g < 4; ++g) {
            const json& cell = sol["subtasks"][g];
            const std::string v = cell["verdict"];
            EXPECT_EQ(v, verdicts.at(name)[g]) << name << " " << cell["subtask"];
            EXPECT_EQ(cell["passed"], v == "AC");
            EXPECT_EQ(row[g + 1].substr(0, row[g + 1].find(' ')), v) << row[g + 1];
            EXPECT_TRUE(has(row[g + 1], "/1.000 ")) << "against the limit: " << row[g + 1];
        }
        EXPECT_EQ(sol["total_points"], total.at(name));
        EXPECT_EQ(row[5], number(sol["total_points"]));
    }

    // Each failed cell's worst run is the table's failed line, once per test.
    std::set<std::string> failed;
    for (const json& sol : j["solutions"])
        for (const json& cell : sol["subtasks"])
            if (!cell["passed"]) {
                const std::string who =
                    sol["name"].get<std::string>() + " on " + cell["worst_test"].get<std::string>();
                bool found = false;
                for (const std::string& l : lines)
                    found =
                        found || (l.rfind("  " + who + " (", 0) == 0 && has(l, "): RTE, exit 1"));
                EXPECT_TRUE(found) << who;
                failed.insert(who);
            }
    EXPECT_EQ(failed, (std::set<std::string>{"gate_500 on 03-binary"}));

    ASSERT_EQ(j["expectations"].size(), 2u);
    for (const json& e : j["expectations"]) {
        EXPECT_EQ(e["met"], true) << e.dump();
        const std::string line =
            "  met      " + e["solution"].get<std::string>() + "=" + joined(e["subtasks"], ",");
        EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << line;
    }
    EXPECT_EQ(j["expectations"][1]["subtasks"], (std::vector<std::string>{"500", "50"}));

    const std::string summary =
        "treekit judge: 2 solutions on " + std::to_string(judged.size()) + " tests, " +
        std::to_string(j["runs"].size()) + " runs: " + std::to_string(by_verdict["AC"]) + " AC, " +
        std::to_string(by_verdict["RTE"]) + " RTE; expectations: 2 of 2 met";
    EXPECT_EQ(lines.back(), summary);
    EXPECT_EQ(j["report"]["summary"]["text"], summary);
}

// An expectation not met: status 1 both ways, with the same reason.
TEST(judge_json_command, an_unmet_expectation_reads_the_same) {
#if defined(SOLUTIONS_SANITIZED)
    GTEST_SKIP() << "the tools used as solutions are sanitized and cannot start under judge's "
                    "address-space limit";
#endif
    test_set ts;
    const std::vector<std::string> wrong = {"--expect", "gate_500=full,500,50"};
    const run_outcome table = judge(judge_args(ts, {}, wrong));
    const run_outcome as_json = judge(judge_args(ts, {"--json"}, wrong));
    EXPECT_EQ(table.exit_status, 1) << table.err;
    EXPECT_EQ(as_json.exit_status, 1) << as_json.err;
    const json j = json::parse(as_json.out, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << as_json.out << as_json.err;
    ASSERT_EQ(j["expectations"].size(), 1u);
    const json& e = j["expectations"][0];
    EXPECT_EQ(e["met"], false);
    ASSERT_TRUE(e.contains("why"));
    EXPECT_TRUE(has(table.out, "  NOT MET  gate_500=full,500,50: " + e["why"].get<std::string>()))
        << table.out;
}

// judge's page: the report's page with the solution table, written beside --json.
TEST(html_command, judge_page_holds_the_solutions) {
#if defined(SOLUTIONS_SANITIZED)
    GTEST_SKIP() << "the tools used as solutions are sanitized and cannot start under judge's "
                    "address-space limit";
#endif
    test_set ts;
    scratch_dir out;
    const std::string page = out / "judge.html";
    const run_outcome r = judge(judge_args(ts, {"--json", "--html", page}));
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_FALSE(json::parse(r.out, nullptr, false).is_discarded()) << "--html keeps --json";
    ASSERT_TRUE(fs::is_regular_file(page)) << r.err;
    const std::string html = slurp(page);
    for (const char* banned : {"http", "<script", "<link", "<img", "src=", "url("})
        EXPECT_FALSE(has(html, banned)) << banned;
    EXPECT_TRUE(has(html, "id=\"judge\""));
    EXPECT_TRUE(has(html, "gate_500"));
    EXPECT_TRUE(has(html, "RTE"));
    EXPECT_GE(count_of(html, "<svg"), 10u);
    EXPECT_EQ(count_of(html, "class=\"plot\""), ts.doc["subtasks"].size());
}

// Both pages rendered by headless Chromium: every SVG of the file survives into the DOM, and
// nothing is loaded. Runs only in the browser-labelled run of this program.
TEST(published_pages_in_browser, render_with_their_svgs) {
    if (!std::getenv("PUBLISH_BROWSER_RUN")) GTEST_SKIP() << "run by the browser-labelled test";
#if defined(SOLUTIONS_SANITIZED)
    GTEST_SKIP() << "the tools used as solutions are sanitized and cannot start under judge's "
                    "address-space limit";
#endif
    const std::string chromium = PUBLISH_CHROMIUM;
    if (chromium.empty() || !fs::exists(chromium))
        GTEST_SKIP() << "browser test skipped: no chromium found";
    test_set ts;
    scratch_dir out;
    const std::string report_page = out / "report.html", judge_page = out / "judge.html";
    EXPECT_EQ(report({"--html", report_page, ts.dir}).exit_status, 1);
    EXPECT_EQ(judge(judge_args(ts, {"--html", judge_page})).exit_status, 0);
    for (const std::string& page : {report_page, judge_page}) {
        SCOPED_TRACE(page);
        const std::string html = slurp(page);
        run_options o;
        o.capture_bytes = std::size_t{64} << 20;
        o.wall_seconds = 90;
        const run_outcome r =
            run({chromium, "--headless", "--disable-gpu", "--no-sandbox", "--no-first-run",
                 "--user-data-dir=" + (out / "profile"), "--dump-dom", "file://" + page},
                "", o);
        ASSERT_EQ(r.exit_status, 0) << r.err;
        const std::string& dom = r.out;
        EXPECT_EQ(count_of(dom, "<svg"), count_of(html, "<svg"));
        EXPECT_EQ(count_of(dom, "class=\"plot\""), ts.doc["subtasks"].size());
        EXPECT_FALSE(has(dom, "<script"));
        EXPECT_FALSE(has(dom, "http"));
        EXPECT_EQ(has(dom, "id=\"judge\""), page == judge_page);
    }
}
