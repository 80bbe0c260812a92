// The packages read back against their input: the Kattis layout file by file (problem.yaml and
// every testdata.yaml through yaml-cpp, each group's tests, the links of repeated tests, the
// submissions' folders against the judged results), the CMS folder as CMS's loader reads it
// (task.yaml, GEN's subtasks and their cases, the string order of its case names), both
// together with the hook; the refusals by their messages, leaving nothing behind; the uuid
// kept once made. Runs in about a second on the fixture's small trees.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "package_files.hpp"
#include "package_fixture.hpp"
#include "stop_signal.hpp"

namespace fs = std::filesystem;
using namespace package_test;

namespace {

// The entries of `dir` (names), sorted.
std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// The keys of a YAML map, sorted.
std::vector<std::string> keys(const YAML::Node& map) {
    std::vector<std::string> k;
    for (const auto& kv : map) k.push_back(kv.first.as<std::string>());
    std::sort(k.begin(), k.end());
    return k;
}

// Every entry under `dir`: a file with its content, a link with its target, a folder.
std::map<std::string, std::string> tree_of(const std::string& dir) {
    std::map<std::string, std::string> t;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const std::string rel = fs::relative(e.path(), dir);
        t[rel] = e.is_symlink()     ? "-> " + fs::read_symlink(e.path()).string()
                 : e.is_directory() ? "folder"
                                    : slurp(e.path());
    }
    return t;
}

std::string with_newline(const std::string& s) {
    return s.empty() || s.back() == '\n' ? s : s + "\n";
}

// Nothing of a failed write is left in `parent` but what was there.
void expect_nothing_left(const std::string& parent, const std::vector<std::string>& before) {
    EXPECT_EQ(entries(parent), before);
}

struct KattisPackage : ::testing::Test {
    problem_fixture f;
    scratch_dir out;
    std::string root = out / "treecover";
    package::notes notes;
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(package::write_kattis_package(f.in, root, error, {}, &notes)) << error;
    }
};

TEST_F(KattisPackage, ProblemYamlTimeLimitAndStatement) {
    const YAML::Node y = YAML::LoadFile(root + "/problem.yaml");
    EXPECT_EQ(keys(y), (std::vector<std::string>{"grading", "license", "limits", "name", "source",
                                                 "type", "uuid"}));
    EXPECT_EQ(y["name"].as<std::string>(), f.in.title);
    EXPECT_EQ(y["uuid"].as<std::string>(), f.in.uuid);
    EXPECT_EQ(y["type"].as<std::string>(), "scoring");
    EXPECT_EQ(y["source"].as<std::string>(), f.in.source);
    EXPECT_EQ(y["license"].as<std::string>(), f.in.license);
    EXPECT_TRUE(y["grading"]["show_test_data_groups"].as<bool>());
    EXPECT_EQ(y["limits"]["memory"].as<int>(), 256);
    EXPECT_EQ(slurp(root + "/.timelimit"), "1.5\n");
    EXPECT_EQ(slurp(root + "/problem_statement/problem.en.tex"),
              slurp(f.dir / "statement/problem.en.tex"));
    EXPECT_EQ(slurp(root + "/problem_statement/img/tree.png"),
              slurp(f.dir / "statement/img/tree.png"));
    // The editor's hidden file stays behind.
    EXPECT_EQ(entries(root + "/problem_statement"),
              (std::vector<std::string>{"img", "problem.en.tex"}));
    EXPECT_EQ(slurp(root + "/input_validators/tree_gates/tree_gates.cpp"),
              package::validator_source());
    EXPECT_EQ(entries(root),
              (std::vector<std::string>{".timelimit", "data", "input_validators", "problem.yaml",
                                        "problem_statement", "submissions"}));
}

TEST_F(KattisPackage, DataGroupsHoldEachSubtasksTestsWithItsPointsAndRepeatsLinked) {
    const YAML::Node top = YAML::LoadFile(root + "/data/testdata.yaml");
    EXPECT_EQ(top["on_reject"].as<std::string>(), "continue");
    EXPECT_EQ(top["range"].as<std::string>(), "0 100");
    EXPECT_EQ(top["grader_flags"].as<std::string>(), "ignore_sample");
    const YAML::Node sample = YAML::LoadFile(root + "/data/sample/testdata.yaml");
    EXPECT_EQ(sample["on_reject"].as<std::string>(), "continue");
    EXPECT_EQ(sample["accept_score"].as<double>(), 0);
    EXPECT_EQ(sample["range"].as<std::string>(), "0 0");
    // Flags of its own: a group inherits the root's, and ignore_sample is for the root alone.
    EXPECT_EQ(sample["grader_flags"].as<std::string>(), "sum");
    EXPECT_EQ(slurp(root + "/data/sample/sample-1.in"), f.in.samples[0].content);
    EXPECT_EQ(slurp(root + "/data/sample/sample-1.ans"), f.in.samples[0].answer);
    const YAML::Node secret = YAML::LoadFile(root + "/data/secret/testdata.yaml");
    EXPECT_EQ(secret["grader_flags"].as<std::string>(), "sum accept_if_any_accepted");

    const std::string s = root + "/data/secret";
    const std::vector<std::string> groups = {"subtask1-50", "subtask2-500", "subtask3-binary",
                                             "subtask4-full"};
    const int gates[] = {gate_50_id, gate_500_id, gate_binary_id, gate_full_id};
    std::vector<std::string> want_entries = groups;
    want_entries.insert(want_entries.begin() + 4, "testdata.yaml");
    EXPECT_EQ(entries(s), want_entries);
    double total = 0;
    std::map<std::string, int> whole_files;  // test -> how many groups hold it as a file
    for (std::size_t k = 0; k < groups.size(); ++k) {
        const std::string dir = s + "/" + groups[k];
        const int g = gates[k];
        const YAML::Node td = YAML::LoadFile(dir + "/testdata.yaml");
        const std::string p = std::to_string(f.in.points[g]);
        EXPECT_EQ(td["accept_score"].as<std::string>(), p);
        EXPECT_EQ(td["range"].as<std::string>(), "0 " + p);
        EXPECT_EQ(td["on_reject"].as<std::string>(), "continue");
        EXPECT_EQ(td["grader_flags"].as<std::string>(), "min");
        // Quoted, so that "50" and "500" stay strings.
        EXPECT_TRUE(has(slurp(dir + "/testdata.yaml"),
                        "input_validator_flags: \"" + std::string(gate_table[g].subtask) + "\""));
        total += td["accept_score"].as<double>();
        std::vector<std::string> want = {"testdata.yaml"};
        for (const package::test_case& t : f.in.tests)
            if (std::count(t.subtasks.begin(), t.subtasks.end(), g)) {
                want.push_back(t.name + ".ans");
                want.push_back(t.name + ".in");
                for (const char* ext : {".in", ".ans"}) {
                    const fs::path file = dir + "/" + t.name + ext;
                    if (fs::is_symlink(file)) {
                        const fs::path target = fs::read_symlink(file);
                        EXPECT_TRUE(target.is_relative()) << file;
                        EXPECT_EQ(fs::canonical(file).string().rfind(fs::canonical(root), 0), 0u);
                    } else if (std::string(ext) == ".in") {
                        ++whole_files[t.name];
                    }
                }
                EXPECT_EQ(slurp(dir + "/" + t.name + ".in"), t.content);
                EXPECT_EQ(slurp(dir + "/" + t.name + ".ans"), t.answer);
            }
        std::sort(want.begin(), want.end());
        EXPECT_EQ(entries(dir), want) << groups[k];
    }
    EXPECT_EQ(total, 100);
    for (const package::test_case& t : f.in.tests) EXPECT_EQ(whole_files[t.name], 1) << t.name;
    EXPECT_EQ(f.in.tests[2].subtasks.size(), 4u);  // the fixture's test in every group
}

TEST_F(KattisPackage, SubmissionsSitInTheFolderOfTheirJudgedResults) {
    const std::map<std::string, std::vector<std::string>> want = {
        {"accepted", {"model.cpp"}},
        {"partially_accepted", {"brute.cpp"}},
        {"run_time_error", {"crash.c", "hungry.cpp"}},
        {"time_limit_exceeded", {"slow.cpp"}},
        {"wrong_answer", {"wrong.py"}},
    };
    std::vector<std::string> folders;
    for (const auto& [folder, files] : want) {
        folders.push_back(folder);
        EXPECT_EQ(entries(root + "/submissions/" + folder), files) << folder;
        for (const std::string& file : files)
            for (const package::solution& s : f.in.solutions) {
                if (s.path == "solutions/" + file) {
                    EXPECT_EQ(slurp(root + "/submissions/" + folder + "/" + file), s.source);
                }
            }
    }
    EXPECT_EQ(entries(root + "/submissions"), folders);
    EXPECT_EQ(notes, (package::notes{"solution hungry.cpp fails by MLE: in run_time_error/, as "
                                     "the legacy format has no folder for it",
                                     "solution broken.cpp did not compile (CE): left out of "
                                     "submissions/"}));
}

// Case k of CMS's folder: what the loader reads for it.
struct cms_case {
    std::string input, output;
};

// gen/GEN as cmscontrib's Italian loader reads it: [points, cases] per subtask.
std::vector<std::pair<int, int>> loader_subtasks(const std::string& gen) {
    std::vector<std::pair<int, int>> st;
    std::size_t from = 0;
    while (from < gen.size()) {
        std::size_t end = gen.find('\n', from);
        if (end == std::string::npos) end = gen.size();
        const std::string line = gen.substr(from, end - from);
        from = end + 1;
        const std::size_t hash = line.find('#');
        const std::string before = line.substr(0, hash);
        const bool is_case = before.find_first_not_of(" \t") != std::string::npos;
        std::string comment = hash == std::string::npos ? "" : line.substr(hash + 1);
        comment.erase(0, comment.find_first_not_of(' '));
        if (!is_case && comment.rfind("ST:", 0) == 0) {
            st.push_back({std::stoi(comment.substr(3)), 0});
        } else if (is_case) {
            EXPECT_FALSE(st.empty()) << "a case before the first #ST line";
            if (!st.empty()) ++st.back().second;
        }
    }
    return st;
}

TEST(CmsPackage, ReadsBackAsTheLoaderReadsIt) {
    problem_fixture f;
    scratch_dir out;
    const std::string root = out / "treecover";
    std::string error;
    package::notes notes;
    ASSERT_TRUE(package::write_cms_package(f.in, root, error, {}, &notes)) << error;
    EXPECT_EQ(entries(root), (std::vector<std::string>{"gen", "input", "output", "sol", "statement",
                                                       "task.yaml"}));

    const YAML::Node y = YAML::LoadFile(root + "/task.yaml");
    EXPECT_EQ(y["name"].as<std::string>(), "treecover");
    EXPECT_EQ(y["title"].as<std::string>(), f.in.title);
    EXPECT_EQ(y["time_limit"].as<double>(), 1.5);
    EXPECT_EQ(y["memory_limit"].as<int>(), 256);
    EXPECT_EQ(y["token_mode"].as<std::string>(), "disabled");
    EXPECT_EQ(y["infile"].as<std::string>(), "");
    EXPECT_EQ(y["outfile"].as<std::string>(), "");
    // A string, as the loader splits it at commas.
    EXPECT_TRUE(has(slurp(root + "/task.yaml"), "public_testcases: \"0\""));

    const std::vector<std::pair<int, int>> st = loader_subtasks(slurp(root + "/gen/GEN"));
    // The samples (0 points), then 50, 500, binary, full.
    const int gates[] = {gate_50_id, gate_500_id, gate_binary_id, gate_full_id};
    ASSERT_EQ(st.size(), 5u);
    int n_input = 0, sum = 0;
    for (const auto& s : st) n_input += s.second, sum += s.first;
    EXPECT_EQ(sum, 100);
    EXPECT_EQ(y["n_input"].as<int>(), n_input);
    EXPECT_EQ(entries(root + "/input").size(), static_cast<std::size_t>(n_input));
    auto read_case = [&](int k) {
        return cms_case{slurp(root + "/input/input" + std::to_string(k) + ".txt"),
                        slurp(root + "/output/output" + std::to_string(k) + ".txt")};
    };
    EXPECT_EQ(st[0], std::make_pair(0, 1));
    EXPECT_EQ(read_case(0).input, f.in.samples[0].content);
    int k = st[0].second;
    for (std::size_t i = 1; i < st.size(); ++i) {
        const int g = gates[i - 1];
        EXPECT_EQ(st[i].first, f.in.points[g]);
        std::vector<const package::test_case*> want;
        for (const package::test_case& t : f.in.tests)
            if (std::count(t.subtasks.begin(), t.subtasks.end(), g)) want.push_back(&t);
        ASSERT_EQ(st[i].second, static_cast<int>(want.size())) << gate_table[g].subtask;
        for (const package::test_case* t : want) {
            const cms_case c = read_case(k++);
            EXPECT_EQ(c.input, t->content);
            EXPECT_EQ(c.output, with_newline(t->answer));
        }
    }
    // The loader names case k "%03d" and orders a subtask's cases by name: that is GEN order.
    std::vector<std::string> names;
    for (int i = 0; i < n_input; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%03d", i);
        names.push_back(name);
    }
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));

    std::vector<std::string> sol;
    for (const package::solution& s : f.in.solutions) {
        const std::string file = s.path.substr(s.path.rfind('/') + 1);
        sol.push_back(file);
        EXPECT_EQ(slurp(root + "/sol/" + file), s.source);
    }
    std::sort(sol.begin(), sol.end());
    EXPECT_EQ(entries(root + "/sol"), sol);
    EXPECT_EQ(slurp(root + "/statement/problem.en.tex"), slurp(f.dir / "statement/problem.en.tex"));
    EXPECT_EQ(notes, (package::notes{"the statement holds no statement.pdf: CMS's loader wants "
                                     "one, or import with --no-statement"}));
}

// statement/statement.pdf, the loader's statement: the given PDF, or the folder's own one kept
// with a note.
TEST(CmsPackage, TheStatementPdfIsTheGivenOneOrTheFoldersOwn) {
    problem_fixture f;
    scratch_dir out;
    spit(out / "made.pdf", "%PDF-1.5 made\n");
    f.in.statement_pdf = out / "made.pdf";
    std::string error;
    package::notes notes;
    ASSERT_TRUE(package::write_cms_package(f.in, out / "given", error, {}, &notes)) << error;
    EXPECT_EQ(slurp(out / "given/statement/statement.pdf"), "%PDF-1.5 made\n");
    EXPECT_EQ(notes, package::notes{});

    spit(f.dir / "statement/statement.pdf", "%PDF-1.5 own\n");
    notes.clear();
    ASSERT_TRUE(package::write_cms_package(f.in, out / "own", error, {}, &notes)) << error;
    EXPECT_EQ(slurp(out / "own/statement/statement.pdf"), "%PDF-1.5 own\n");
    EXPECT_EQ(notes,
              (package::notes{"statement/statement.pdf of the folder is taken, not the build's"}));
}

TEST(AllPackages, HoldBothAndWhatTheHookWrites) {
    problem_fixture f;
    scratch_dir out;
    std::string error;
    const auto csv = [](const std::string& staged, std::string& e) {
        (void)e;
        std::filesystem::create_directory(staged + "/csv");
        spit(staged + "/csv/tests.csv", "name\n");
        return true;
    };
    ASSERT_TRUE(package::write_all_packages(f.in, out / "all", error, {}, csv)) << error;
    EXPECT_EQ(entries(out / "all"), (std::vector<std::string>{"cms", "csv", "kattis"}));
    // Each the same as written alone.
    ASSERT_TRUE(package::write_kattis_package(f.in, out / "kattis", error)) << error;
    ASSERT_TRUE(package::write_cms_package(f.in, out / "cms", error)) << error;
    // (In folders named as each judge system names the problem.)
    EXPECT_EQ(entries(out / "all/kattis"), std::vector<std::string>{"treecover"});
    EXPECT_EQ(entries(out / "all/cms"), std::vector<std::string>{"treecover"});
    EXPECT_EQ(tree_of(out / "all/kattis/treecover"), tree_of(out / "kattis"));
    EXPECT_EQ(tree_of(out / "all/cms/treecover"), tree_of(out / "cms"));
    fs::remove_all(out / "kattis");
    fs::remove_all(out / "cms");
    EXPECT_EQ(slurp(out / "all/csv/tests.csv"), "name\n");

    // A failing hook fails the whole, and nothing stays.
    const auto failing = [](const std::string&, std::string& e) {
        e = "the page could not be written";
        return false;
    };
    EXPECT_FALSE(package::write_all_packages(f.in, out / "again", error, {}, failing));
    EXPECT_EQ(error, "the page could not be written");
    expect_nothing_left(out.path, {"all"});
}

// Each refusal: its input change, the message (a part of it), for both writers.
TEST(PackageRefusals, NameTheFaultAndLeaveNothing) {
    const std::string long_name(252, 'a');
    struct refusal {
        const char* what;
        std::function<void(package::package_input&)> change;
        std::string message;
    };
    const std::vector<refusal> table = {
        {"points not adding to 100",
         [](auto& in) {
             in.points = {30, 20, 20, 20};
         },
         "points add up to 90, not 100 (full 30, binary 20, 500 20, 50 20)"},
        {"points of the wrong count",
         [](auto& in) {
             in.points = {50, 50};
         },
         "points: one value per subtask is needed (full, binary, 500, 50), got 2"},
        {"a subtask with points and no test",
         [](auto& in) {
             for (auto& t : in.tests)
                 t.subtasks.erase(std::remove(t.subtasks.begin(), t.subtasks.end(), gate_50_id),
                                  t.subtasks.end());
         },
         "subtask 50 has 20 points and no test"},
        {"a name over 251 bytes", [&](auto& in) { in.tests[0].name = long_name; },
         "test name '" + long_name + "' is 252 bytes long (at most 251)"},
        {"a name with a blank", [](auto& in) { in.tests[1].name = "a b"; },
         "test name 'a b' holds a byte other than letters, digits, '_', '.' and '-'"},
        {"a hidden name", [](auto& in) { in.samples[0].name = ".s"; },
         "sample name '.s' does not start with a letter or digit"},
        {"two tests of one name", [](auto& in) { in.tests[1].name = in.tests[0].name; },
         "two tests are named 01-star-40"},
        {"a solution name that is not portable",
         [](auto& in) { in.solutions[0].path = "s/a$.cpp"; },
         "solution name 'a$.cpp' holds a byte other than"},
        {"a sample outside the first subtask",
         [](auto& in) { in.samples[0].subtasks = {gate_50_id}; },
         "sample sample-1 is not in subtask full: the package's validator would refuse it"},
        {"an answer of two lines", [](auto& in) { in.tests[0].answer = "1\n2\n"; },
         "test 01-star-40: its answer must be one line"},
        {"a carriage return", [](auto& in) { in.tests[0].content = "2\r\n1\n"; },
         "test 01-star-40 is not in canonical form: a carriage return (line 1); --canonical "
         "writes it canonically"},
        {"a sign", [](auto& in) { in.tests[0].content = "2\n+1\n"; },
         "not in canonical form: a sign before a number (line 2)"},
        {"extra blanks", [](auto& in) { in.tests[0].content = "3\n1  1\n"; },
         "not in canonical form: extra blanks or line breaks (line 2)"},
        {"no final newline", [](auto& in) { in.tests[0].content = "3\n1 1"; },
         "not in canonical form: no final newline (line 2)"},
        {"a license of no list", [](auto& in) { in.license = "mine"; },
         "license 'mine' is not one of: unknown, public domain, cc0, cc by, cc by-sa, "
         "educational, permission"},
        {"a bad uuid", [](auto& in) { in.uuid = "x"; }, "uuid 'x' is not a uuid"},
    };
    problem_fixture f;
    for (const refusal& r : table) {
        package::package_input in = f.in;
        r.change(in);
        scratch_dir out;
        std::string error;
        EXPECT_FALSE(package::write_kattis_package(in, out / "k", error)) << r.what;
        EXPECT_TRUE(has(error, r.message)) << r.what << ": " << error;
        EXPECT_FALSE(package::write_cms_package(in, out / "c", error)) << r.what;
        EXPECT_TRUE(has(error, r.message)) << r.what << ": " << error;
        expect_nothing_left(out.path, {});
    }
}

TEST(PackageRefusals, AnOutputThatExistsIsNeverWrittenInto) {
    problem_fixture f;
    scratch_dir out;
    std::filesystem::create_directory(out / "empty");
    spit(out / "file", "mine");
    std::string error;
    for (const char* name : {"empty", "file"}) {
        EXPECT_FALSE(package::write_kattis_package(f.in, out / name, error));
        EXPECT_EQ(error, out / name + " exists (the package goes into a new folder)");
        EXPECT_FALSE(package::write_cms_package(f.in, out / name, error));
        EXPECT_FALSE(package::write_all_packages(f.in, out / name, error));
    }
    EXPECT_EQ(slurp(out / "file"), "mine");
    expect_nothing_left(out.path, {"empty", "file"});
}

TEST(PackageRefusals, AFailedCopyLeavesNothing) {
    problem_fixture f;
    std::filesystem::create_symlink("/etc/passwd", f.dir / "statement/link.tex");
    scratch_dir out;
    std::string error;
    EXPECT_FALSE(package::write_kattis_package(f.in, out / "k", error));
    EXPECT_TRUE(has(error, "link.tex is not a regular file or folder")) << error;
    expect_nothing_left(out.path, {});
}

// The one open of a file read without following a link: what it finds there is what is read, or
// refused (a statement file swapped for a link after its folder was listed meets this open).
TEST(PackageFiles, AFileIsReadOnlyWhenItsOneOpenFindsARegularFile) {
    scratch_dir d;
    spit(d / "plain", "bytes");
    fs::create_symlink(d / "plain", d / "link");
    ASSERT_EQ(mkfifo((d / "fifo").c_str(), 0600), 0);
    const std::vector<std::pair<std::string, std::string>> refused = {
        {d / "link", d / "link" + " is a symbolic link"},
        {d / "fifo", d / "fifo" + " is not a regular file"},
        {d / "gone", "cannot read " + d / "gone" + ": No such file or directory"},
    };
    for (const auto& [path, message] : refused) {
        std::string content = "old", error;
        EXPECT_FALSE(package::read_unlinked_file(path, content, error)) << path;
        EXPECT_EQ(error, message);
        EXPECT_EQ(content, "");
    }
    std::string content, error;
    EXPECT_TRUE(package::read_unlinked_file(d / "plain", content, error)) << error;
    EXPECT_EQ(content, "bytes");
}

TEST(Staging, TheLeftoversOfAKilledRunAreRemovedByTheNext) {
    problem_fixture f;
    using writer = std::function<bool(const std::string&, std::string&, package::notes&)>;
    const std::vector<std::pair<std::string, writer>> writers = {
        {"package",
         [&f](const std::string& out, std::string& error, package::notes& notes) {
             return package::write_kattis_package(f.in, out, error, {}, &notes);
         }},
        {"data",
         [&f](const std::string& out, std::string& error, package::notes& notes) {
             const std::vector<double> points(f.in.points.begin(), f.in.points.end());
             const package::data_input data{points, f.in.samples, f.in.tests};
             return package::write_package_data(package::data_format::cms, data, out, error, {},
                                                &notes);
         }},
    };
    for (const auto& [what, write] : writers) {
        scratch_dir out;
        // Named as kit/lib stages them; the live one is this test's parent, which still runs.
        const std::string dead = out / ".kit-staged-999999999-AbCdEf";
        const std::string live = out / (".kit-staged-" + std::to_string(getppid()) + "-XyZabc");
        fs::create_directories(dead + "/data");
        spit(dead + "/data/t.in", "1\n");
        fs::create_directories(live);
        std::string error;
        package::notes notes;
        ASSERT_TRUE(write(out / "treecover", error, notes)) << what << ": " << error;
        ASSERT_FALSE(notes.empty()) << what;
        EXPECT_EQ(notes.front(), "removed " + dead + ", left by a run that was stopped") << what;
        EXPECT_FALSE(fs::exists(dead)) << what;
        EXPECT_TRUE(fs::exists(live)) << what;  // its process still runs
    }
}

// A stop signal while the package is being written removes its staged folder: the writer runs
// in a child that stops on signals as the commands do, and waits inside the hook once kattis/
// and cms/ are written.
TEST(Staging, AStopSignalRemovesThePackageBeingWritten) {
    for (const int sig : {SIGINT, SIGTERM}) {
        problem_fixture f;
        scratch_dir out;
        const std::string ready = out.path + "-ready";
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            stop_cleanly_on_signals();
            std::string error;
            package::write_all_packages(f.in, out / "all", error, {},
                                        [&](const std::string&, std::string&) {
                                            spit(ready, "");
                                            for (;;) pause();
                                            return true;
                                        });
            _exit(3);
        }
        for (int t = 0; t < 6000 && !fs::exists(ready); ++t) usleep(10 * 1000);
        ASSERT_TRUE(fs::exists(ready));
        ASSERT_EQ(entries(out.path).size(), 1u);  // the staged folder, still there
        kill(child, sig);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        expect_nothing_left(out.path, {});
        fs::remove(ready);
    }
}

// Past 1000 cases the loader's "%03d" names sort "1000" between "100" and "101": read as the
// loader reads them (case i is input/inputI.txt, a subtask's cases in the string order of their
// names), the cases are still the tests in GEN order.
TEST(CmsPackage, MoreThanAThousandCasesLoadInGenOrder) {
    problem_fixture f;
    f.in.points = {100, 0, 0, 0};
    const std::string text = tree_text(random_tree(10, 1));
    // The sample and 1040 tests of the full subtask: 1041 cases.
    f.in.tests.assign(1040, {"", text, "", {gate_full_id}});
    for (std::size_t i = 0; i < f.in.tests.size(); ++i) {
        f.in.tests[i].name = "t" + std::to_string(i);
        f.in.tests[i].answer = std::to_string(i) + "\n";
    }
    scratch_dir out;
    const std::string root = out / "a";
    std::string error;
    ASSERT_TRUE(package::write_cms_package(f.in, root, error)) << error;
    const std::size_t cases = 1 + f.in.tests.size();
    EXPECT_EQ(YAML::LoadFile(root + "/task.yaml")["n_input"].as<std::size_t>(), cases);
    EXPECT_TRUE(has(slurp(root + "/task.yaml"), "public_testcases: \"0\""));
    EXPECT_EQ(loader_subtasks(slurp(root + "/gen/GEN")),
              (std::vector<std::pair<int, int>>{{0, 1}, {100, 1040}}));
    const std::vector<std::size_t> order = kit_test::cms_load_order(cases);
    EXPECT_EQ(slurp(root + "/input/input" + std::to_string(order[0]) + ".txt"),
              f.in.samples[0].content);
    for (std::size_t k = 0; k < f.in.tests.size(); ++k)
        ASSERT_EQ(slurp(root + "/output/output" + std::to_string(order[k + 1]) + ".txt"),
                  f.in.tests[k].answer)
            << "case " << k + 1 << " of GEN";
}

TEST(PackageRefusals, CmsTakesNoSolutionNamedLikeItsParts) {
    problem_fixture f;
    scratch_dir out;
    std::string error;
    for (const char* name : {"grader.cpp", "stub.c", "tree.h"}) {
        f.in.solutions[0].path = std::string("solutions/") + name;
        EXPECT_FALSE(package::write_cms_package(f.in, out / "c", error));
        EXPECT_EQ(error, "cms: CMS's loader would take sol/" + std::string(name) +
                             " for a grader, stub or header of the task; rename the solution");
    }
    expect_nothing_left(out.path, {});
}

TEST(PackageNames, ATestNameOf251BytesFits) {
    problem_fixture f;
    f.in.tests[0].name = std::string(251, 'a');
    scratch_dir out;
    std::string error;
    ASSERT_TRUE(package::write_kattis_package(f.in, out / "k", error)) << error;
    EXPECT_EQ(slurp(out / "k/data/secret/subtask1-50/" + f.in.tests[0].name + ".ans"),
              f.in.tests[0].answer);
}

TEST(CanonicalOption, RewritesWhatTheGatesReadAndStillRefusesTrailingText) {
    problem_fixture f;
    const std::string messy[] = {"3\r\n1 1\r\n", "3\n+1 001\n", " 3\n1\t1", "3\n\n1\n1\n\n"};
    scratch_dir out;
    int k = 0;
    for (const std::string& text : messy) {
        f.in.tests[0].content = text;
        std::string error;
        const std::string dir = out / ("k" + std::to_string(k++));
        ASSERT_TRUE(package::write_kattis_package(f.in, dir, error, {true})) << error;
        EXPECT_EQ(slurp(dir + "/data/secret/subtask1-50/01-star-40.in"), "3\n1 1\n");
    }
    f.in.tests[0].content = "3\n1 1 7\n";
    std::string error;
    EXPECT_FALSE(package::write_kattis_package(f.in, out / "t", error, {true}));
    EXPECT_EQ(error,
              "test 01-star-40 is not in canonical form (more parents than n - 1 (line 2)) and "
              "cannot be written so: text follows the last parent");
}

TEST(Uuid, MadeOnceThenKept) {
    scratch_dir dir;
    std::string a, b, error;
    ASSERT_TRUE(package::load_or_make_uuid(dir.path, a, error)) << error;
    ASSERT_TRUE(package::load_or_make_uuid(dir.path, b, error)) << error;
    EXPECT_EQ(a, b);
    EXPECT_EQ(slurp(dir / ".treekit/uuid"), a + "\n");
    ASSERT_EQ(a.size(), 36u);
    EXPECT_EQ(a[14], '4');  // version 4
    EXPECT_TRUE(has("89ab", std::string(1, a[19])));
    scratch_dir other;
    std::string c;
    ASSERT_TRUE(package::load_or_make_uuid(other.path, c, error));
    EXPECT_NE(a, c);
    spit(dir / ".treekit/uuid", "not a uuid\n");
    EXPECT_FALSE(package::load_or_make_uuid(dir.path, a, error));
    EXPECT_EQ(error, dir / ".treekit/uuid" + " holds no uuid (8-4-4-4-12 lowercase hex digits)");
    spit(dir / ".treekit/uuid", a + "\n" + std::string(5000, ' '));
    EXPECT_FALSE(package::load_or_make_uuid(dir.path, b, error));
    EXPECT_EQ(error, dir / ".treekit/uuid" + " holds no uuid (8-4-4-4-12 lowercase hex digits)");
    // A FIFO planted there is refused at once: opening it to read would wait for a writer.
    ASSERT_EQ(::unlink((dir / ".treekit/uuid").c_str()), 0);
    ASSERT_EQ(::mkfifo((dir / ".treekit/uuid").c_str(), 0644), 0);
    EXPECT_FALSE(package::load_or_make_uuid(dir.path, b, error));
    EXPECT_EQ(error,
              dir / ".treekit/uuid" + " is not a regular file (it holds the problem's uuid)");
}

}  // namespace
