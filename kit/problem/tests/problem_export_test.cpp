// treekit export through its process, each package read back against the folder it came from:
// init, build (with a wrong, a partly right, a wrong-on-the-sample-only and a broken solution
// added), then the Kattis package (problem.yaml through yaml-cpp and its uuid kept over two
// exports, each group's tests against the report's membership, every answer against the
// build's, the submissions' folders against judge's results, the validator and the statement),
// the CMS folder (task.yaml, GEN's points and cases against the tests, the sample alone in a
// subtask of 0 points), `all`'s four folders; and the refusals by their
// messages, each leaving nothing behind (a test changed behind the build's back even with its
// size and time kept); the Kattis package as a zip archive, read back through libzip against
// the folder export (the same files and bytes, no link, sane modes, the same archive in two
// time zones) and its refusals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <yaml-cpp/yaml.h>
#include <zip.h>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "kit_test_util.hpp"
#include "treekit_test.hpp"

using namespace kit_test;
using namespace treekit_test;
using nlohmann::json;

namespace {

// The init's solution with its first line (the expect line) replaced and `insert` put at the
// start of main.
std::string variant(const std::string& sum, const std::string& expect, const std::string& insert) {
    std::string s = expect + sum.substr(sum.find('\n'));
    const std::string at = "if (std::scanf(\"%lld\", &n) != 1) return 1;\n";
    s.insert(s.find(at) + at.size(), insert);
    return s;
}

// The category a solution's judge cells give it, as the Kattis package names its folders.
std::string category(const json& cells) {
    bool all = true, some = false, crash = false, slow = false;
    for (const json& c : cells) {
        if (!c.at("has_tests").get<bool>()) continue;
        const bool passed = c.at("passed").get<bool>();
        all = all && passed;
        some = some || passed;
        crash = crash || c.at("verdict") == "RTE" || c.at("verdict") == "MLE";
        slow = slow || c.at("verdict") == "TLE";
    }
    return all     ? "accepted"
           : some  ? "partially_accepted"
           : crash ? "run_time_error"
           : slow  ? "time_limit_exceeded"
                   : "wrong_answer";
}

std::set<std::string> stems(const std::string& dir, const std::string& ext) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ext) out.insert(e.path().stem().string());
    return out;
}

// One problem folder from init, built once for the whole suite.
class TreekitExport : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        scratch = new scratch_dir;
        dir = *scratch / "p";
        ASSERT_EQ(treekit({"init", dir}).exit_status, 0);
        const std::string sum = slurp(dir + "/solutions/sum.cpp");
        spit(dir + "/solutions/wrong.cpp",
             variant(sum, "// expect: none", "std::puts(\"0\");\nreturn 0;\n"));
        spit(dir + "/solutions/small.cpp",
             variant(sum, "// expect: 500, 50", "if (n > 500) { std::puts(\"0\"); return 0; }\n"));
        // Wrong on the sample alone (n = 7), which scores nothing: accepted.
        spit(dir + "/solutions/wrong_sample.cpp",
             variant(sum, "// expect: full, binary, 500, 50",
                     "if (n == 7) { std::puts(\"0\"); return 0; }\n"));
        spit(dir + "/solutions/broken.cpp", "int main() { return x; }\n");
        const run_outcome r = treekit({"build", "--json", dir});
        ASSERT_EQ(r.exit_status, 1) << r.err;  // broken.cpp is CE
        built = new json(json::parse(r.out));
    }
    static void TearDownTestSuite() {
        delete built;
        delete scratch;
    }
    static scratch_dir* scratch;
    static std::string dir;
    static json* built;  // build's --json document
};

scratch_dir* TreekitExport::scratch = nullptr;
std::string TreekitExport::dir;
json* TreekitExport::built = nullptr;

void expect_kattis(const std::string& out, const std::string& dir, const json& built) {
    const YAML::Node y = YAML::LoadFile(out + "/problem.yaml");
    EXPECT_EQ(y["name"].as<std::string>(), "Coverage sum") << "init's title";
    EXPECT_EQ(y["type"].as<std::string>(), "scoring");
    EXPECT_EQ(y["uuid"].as<std::string>() + "\n", slurp(dir + "/.treekit/uuid"));
    EXPECT_EQ(slurp(out + "/problem_statement/problem.en.tex"),
              slurp(dir + "/statement/problem.en.tex"));
    EXPECT_TRUE(fs::is_regular_file(out + "/input_validators/tree_gates/tree_gates.cpp"));
    EXPECT_EQ(stems(out + "/data/sample", ".in"), std::set<std::string>{"00-sample"});
    EXPECT_EQ(slurp(out + "/data/sample/00-sample.ans"), slurp(dir + "/tests/00-sample.out"));
    std::size_t groups = 0;
    for (const auto& g : fs::directory_iterator(out + "/data/secret")) {
        if (!g.is_directory()) continue;
        ++groups;
        const std::string folder = g.path().filename().string();
        const std::string subtask = folder.substr(folder.find('-') + 1);
        std::set<std::string> member;
        for (const json& s : built.at("report").at("subtasks"))
            if (s.at("name") == subtask)
                for (const json& t : s.at("tests"))
                    if (t != "00-sample") member.insert(t.get<std::string>());
        EXPECT_EQ(stems(g.path().string(), ".in"), member) << folder;
        for (const std::string& t : member) {
            EXPECT_EQ(slurp(g.path() / (t + ".in")), slurp(dir + "/tests/" + t)) << t;
            EXPECT_EQ(slurp(g.path() / (t + ".ans")), slurp(dir + "/tests/" + t + ".out")) << t;
        }
    }
    EXPECT_EQ(groups, 4u);
    std::map<std::string, std::string> folder_of;
    for (const auto& c : fs::directory_iterator(out + "/submissions"))
        for (const auto& s : fs::directory_iterator(c.path()))
            folder_of[s.path().filename().string()] = c.path().filename().string();
    for (const json& s : built.at("judge").at("solutions"))
        EXPECT_EQ(folder_of[s.at("name")], category(s.at("subtasks"))) << s.at("name");
    EXPECT_EQ(folder_of["sum.cpp"], "accepted");
    EXPECT_EQ(folder_of["wrong_sample.cpp"], "accepted");
    EXPECT_EQ(folder_of["wrong.cpp"], "wrong_answer");
    EXPECT_EQ(folder_of["small.cpp"], "partially_accepted");
    EXPECT_EQ(folder_of.count("broken.cpp"), 0u);  // CE: left out
}

void expect_cms(const std::string& out, const std::string& dir) {
    const YAML::Node y = YAML::LoadFile(out + "/task.yaml");
    EXPECT_EQ(y["name"].as<std::string>(), "p");
    EXPECT_EQ(y["title"].as<std::string>(), "Coverage sum") << "init's title";
    EXPECT_EQ(y["primary_language"].as<std::string>(), "en");
    EXPECT_EQ(y["token_mode"].as<std::string>(), "disabled");
    const std::size_t cases = y["n_input"].as<std::size_t>();
    EXPECT_EQ(stems(out + "/input", ".txt").size(), cases);
    EXPECT_EQ(stems(out + "/output", ".txt").size(), cases);
    std::istringstream gen(slurp(out + "/gen/GEN"));
    int points = 0, subtask_points = 0;
    std::size_t k = 0;
    for (std::string line; std::getline(gen, line);) {
        if (line.rfind("#ST: ", 0) == 0) points += subtask_points = std::stoi(line.substr(5));
        if (line.empty() || line[0] == '#') continue;
        const std::string test = line.substr(line.rfind(' ') + 1), K = std::to_string(k++);
        // The sample is a case of its own subtask of 0 points, and in no other.
        EXPECT_EQ(test == "00-sample", subtask_points == 0) << line;
        EXPECT_EQ(line.substr(0, line.find(' ')), K);
        EXPECT_EQ(slurp(out + "/input/input" + K + ".txt"), slurp(dir + "/tests/" + test)) << K;
        EXPECT_EQ(slurp(out + "/output/output" + K + ".txt"),
                  slurp(dir + "/tests/" + test + ".out"));
    }
    EXPECT_EQ(points, 100);
    EXPECT_EQ(k, cases);
    EXPECT_EQ(stems(out + "/sol", ".cpp"), (std::set<std::string>{"broken", "small", "sum", "wrong",
                                                                  "wrong_sample"}));  // CE too
}

// One entry of a zip archive as libzip reads it back.
struct zip_entry {
    std::string data;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;  // the Unix mode in the upper 16 bits
};

// Every entry of the archive `path` by name, in the archive's order in `order`; checked for
// consistency as it is opened.
std::map<std::string, zip_entry> read_zip(const std::string& path,
                                          std::vector<std::string>& order) {
    std::map<std::string, zip_entry> entries;
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    EXPECT_NE(za, nullptr) << path << ": libzip error " << err;
    if (za == nullptr) return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        const auto at = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        zip_stat_init(&st);
        EXPECT_EQ(zip_stat_index(za, at, 0, &st), 0);
        zip_entry e;
        e.data.resize(st.size);
        zip_file_t* f = zip_fopen_index(za, at, 0);
        EXPECT_NE(f, nullptr) << st.name;
        if (f != nullptr) {
            EXPECT_EQ(zip_fread(f, e.data.data(), st.size), static_cast<zip_int64_t>(st.size));
            zip_fclose(f);
        }
        zip_file_get_external_attributes(za, at, 0, &e.system, &e.attributes);
        order.push_back(st.name);
        entries[st.name] = e;
    }
    zip_close(za);
    return entries;
}

// A folder export as an archive would hold it: each folder ("data/"), each file by the bytes
// it reads as (a link by its target's), by path below `root`.
std::map<std::string, std::string> read_folder(const std::string& root) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string rel = e.path().lexically_relative(root).string();
        if (e.is_directory() && !e.is_symlink())
            files[rel + "/"] = "";
        else
            files[rel] = slurp(e.path().string());
    }
    return files;
}

// The archive holds exactly what the folder export holds, in sorted order, files 0644 and
// folders 0755 of Unix, no link.
void expect_zip_of_folder(const std::string& zip, const std::string& folder) {
    std::vector<std::string> order;
    const std::map<std::string, zip_entry> entries = read_zip(zip, order);
    const std::map<std::string, std::string> files = read_folder(folder);
    std::vector<std::string> names;
    for (const auto& [name, e] : entries) names.push_back(name);
    EXPECT_EQ(order, names) << "entries in the byte order of their paths";
    std::vector<std::string> expected;
    for (const auto& [name, data] : files) expected.push_back(name);
    EXPECT_EQ(names, expected);
    for (const auto& [name, e] : entries) {
        const bool dir = name.back() == '/';
        EXPECT_EQ(e.system, ZIP_OPSYS_UNIX) << name;
        EXPECT_EQ(e.attributes >> 16, dir ? (S_IFDIR | 0755u) : (S_IFREG | 0644u)) << name;
        if (!dir && files.count(name)) {
            EXPECT_EQ(e.data, files.at(name)) << name;
        }
    }
}

}  // namespace

TEST_F(TreekitExport, KattisZipHoldsTheFolderExportWithoutLinks) {
    const std::string folder = *scratch / "zf", zip = *scratch / "p.zip";
    ASSERT_EQ(treekit({"export", "kattis", dir, folder}).exit_status, 0);
    const run_outcome r = treekit({"export", "kattis", dir, zip});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_TRUE(has(r.out, "treekit export: wrote " + zip + " (kattis)")) << r.out;
    EXPECT_FALSE(has(r.out, "the package archive")) << "p.zip is named as the format wants";
    bool links = false;  // the folder has them: a test in several groups
    for (const auto& e : fs::recursive_directory_iterator(folder)) links = links || e.is_symlink();
    EXPECT_TRUE(links);
    expect_zip_of_folder(zip, folder);

    // Deterministic: the same bytes again, in another time zone, every entry dated 1980-01-01
    // 00:00 (DOS date 0x0021, time 0, at bytes 10..13 of the first local header).
    const std::string again = *scratch / "again.zip";
    run_options o;
    o.wall_seconds = 600;
    const run_outcome r2 = kit_test::run(
        {"/usr/bin/env", "TZ=Pacific/Chatham", bin("treekit"), "export", "kattis", dir, again}, "",
        o);
    ASSERT_EQ(r2.exit_status, 0) << r2.err;
    const std::string bytes = slurp(zip);
    EXPECT_TRUE(bytes == slurp(again)) << "the archive differs between two exports";
    ASSERT_GT(bytes.size(), 14u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("PK\3\4"));
    EXPECT_EQ(bytes.substr(10, 4), std::string("\0\0\x21\0", 4));
}

TEST_F(TreekitExport, AllZipHoldsTheKattisArchiveBesideTheCmsFolder) {
    const std::string out = *scratch / "allzip";
    const run_outcome r = treekit({"export", "all", "--zip", dir, out});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    std::set<std::string> inside;
    for (const auto& e : fs::directory_iterator(out + "/kattis"))
        inside.insert(e.path().filename().string());
    EXPECT_EQ(inside, std::set<std::string>{"p.zip"});
    expect_cms(out + "/cms/p", dir);
    const std::string folder = *scratch / "allzip-folder";
    ASSERT_EQ(treekit({"export", "kattis", dir, folder}).exit_status, 0);
    expect_zip_of_folder(out + "/kattis/p.zip", folder);
}

TEST_F(TreekitExport, ZipRefusalsNameTheReasonAndWriteNothing) {
    const std::string taken = *scratch / "taken.zip";
    spit(taken, "keep");
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"cms", dir, *scratch / "c.zip"},
         "cms: " + (*scratch / "c.zip") +
             ": CMS imports a task from its folder (cmsImportTask DIR), never from an archive; "
             "give OUT without .zip"},
        {{"kattis", "--zip", dir, *scratch / "k"}, "--zip is for `all`"},
        {{"kattis", dir, taken}, taken + " exists (the package goes into a new file)"},
        {{"kattis", dir, dir + "/p.zip"}, "is inside the problem folder"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"export"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const run_outcome r = treekit(args);
        EXPECT_EQ(r.exit_status, 2) << c.message;
        EXPECT_TRUE(has(r.err, c.message)) << r.err;
    }
    // A write cut short (a file-size limit below the archive's size, as a full disk would):
    // the reason, status 2, and neither the archive nor its staged folder left.
    run_options o;
    o.wall_seconds = 600;
    o.file_size_bytes = 100000;
    const run_outcome cut =
        kit_test::run({bin("treekit"), "export", "kattis", dir, *scratch / "cut.zip"}, "", o);
    EXPECT_EQ(cut.exit_status, 2);
    EXPECT_TRUE(has(cut.err, "File too large")) << cut.err;
    EXPECT_FALSE(fs::exists(*scratch / "cut.zip"));
    EXPECT_EQ(slurp(taken), "keep");
    EXPECT_FALSE(fs::exists(*scratch / "c.zip"));
    EXPECT_FALSE(fs::exists(dir + "/p.zip"));
    for (const auto& e : fs::directory_iterator(scratch->path))  // no staged file left
        EXPECT_EQ(e.path().filename().string().find(".kit-staged-"), std::string::npos);
}

TEST_F(TreekitExport, KattisReadsBackAgainstTheBuildAndKeepsItsUuid) {
    const run_outcome r = treekit({"export", "kattis", dir, *scratch / "k1"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_TRUE(has(r.out, "note: solution broken.cpp did not compile (CE)")) << r.out;
    expect_kattis(*scratch / "k1", dir, *built);
    ASSERT_EQ(treekit({"export", "kattis", dir, *scratch / "k2"}).exit_status, 0);
    EXPECT_EQ(YAML::LoadFile(*scratch / "k2/problem.yaml")["uuid"].as<std::string>(),
              YAML::LoadFile(*scratch / "k1/problem.yaml")["uuid"].as<std::string>());
}

TEST_F(TreekitExport, CmsReadsBackAgainstTheBuild) {
    const run_outcome r = treekit({"export", "cms", dir, *scratch / "c"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    expect_cms(*scratch / "c", dir);
}

TEST_F(TreekitExport, AllWritesFourFolders) {
    const std::string out = *scratch / "all";
    const run_outcome r = treekit({"export", "all", dir, out});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    std::set<std::string> folders;
    for (const auto& e : fs::directory_iterator(out)) folders.insert(e.path().filename().string());
    EXPECT_EQ(folders, (std::set<std::string>{"cms", "csv", "kattis", "page"}));
    // Each in a folder named as its judge system names the problem (init named it "p").
    for (const char* system : {"/kattis", "/cms"}) {
        std::set<std::string> inside;
        for (const auto& e : fs::directory_iterator(out + system))
            inside.insert(e.path().filename().string());
        EXPECT_EQ(inside, std::set<std::string>{"p"}) << system;
    }
    expect_kattis(out + "/kattis/p", dir, *built);
    expect_cms(out + "/cms/p", dir);
    EXPECT_TRUE(has(slurp(out + "/csv/tests.csv"), "01-random-100000"));
    EXPECT_EQ(slurp(out + "/page/report.html"), slurp(dir + "/report.html"));
    const run_outcome again = treekit({"export", "all", dir, out});
    EXPECT_EQ(again.exit_status, 2);
    EXPECT_TRUE(has(again.err, out + " exists (the package goes into a new folder)")) << again.err;
}

namespace {

const char small_yaml[] = R"(name: small
title: "Coverage sum"
source: "The setters"
license: "cc by"
points: {full: 40, binary: 20, "500": 20, "50": 20}
sample:
  s1: file samples/s1.txt
tests:
  a: gen chain 50 1
  b: gen binary 31 3
  c: gen star 400 2
)";

struct small_folder : scratch_dir {
    std::string dir = *this / "p";
    small_folder() {
        for (const char* d : {"", "/samples", "/solutions"}) fs::create_directory(dir + d);
        spit(dir + "/problem.yaml", small_yaml);
        spit(dir + "/samples/s1.txt", "7\n1 1 2 2 3 3\n");
        spit(dir + "/solutions/zero.py", "print(0)\n");
    }
    void edit(const std::string& file, const std::string& from, const std::string& to) {
        edit_file(dir + "/" + file, from, to);
    }
};

}  // namespace

TEST(TreekitExportFields, TitleSourceAndLicenseGoIntoBothPackages) {
    small_folder f;
    ASSERT_EQ(treekit({"build", f.dir}).exit_status, 0);
    ASSERT_EQ(treekit({"export", "all", f.dir, f / "out"}).exit_status, 0);
    const YAML::Node k = YAML::LoadFile(f / "out/kattis/small/problem.yaml");
    EXPECT_EQ(k["name"].as<std::string>(), "Coverage sum");
    EXPECT_EQ(k["source"].as<std::string>(), "The setters");
    EXPECT_EQ(k["license"].as<std::string>(), "cc by");
    EXPECT_EQ(YAML::LoadFile(f / "out/cms/small/task.yaml")["title"].as<std::string>(),
              "Coverage sum");
    EXPECT_FALSE(fs::exists(f / "out/kattis/small/problem_statement"));  // no statement/ folder
    EXPECT_TRUE(fs::is_regular_file(f / "out/kattis/small/submissions/wrong_answer/zero.py"));
}

TEST(TreekitExportFields, ATestNotCanonicalIsRefusedUnlessAskedToRewriteIt) {
    small_folder f;
    f.edit("samples/hand.txt", "", "4\n1  2 2\n");
    f.edit("problem.yaml", "  c: gen", "  d: file samples/hand.txt\n  c: gen");
    ASSERT_EQ(treekit({"build", f.dir}).exit_status, 0);
    const run_outcome r = treekit({"export", "kattis", f.dir, f / "out"});
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_TRUE(has(r.err, "test d is not in canonical form: ")) << r.err;
    EXPECT_FALSE(fs::exists(f / "out"));
    ASSERT_EQ(treekit({"export", "--canonical", "cms", f.dir, f / "out"}).exit_status, 0);
    std::size_t found = 0;
    for (const auto& e : fs::directory_iterator(f / "out/input"))
        found += slurp(e.path().string()) == "4\n1 2 2\n";
    EXPECT_EQ(found, 3u);  // d is in 50, 500 and full
}

TEST(TreekitExportRefusals, NamesTheReasonAndWritesNothing) {
    const struct {
        const char* what;
        std::function<void(small_folder&)> change;  // after the build
        const char* message;
    } cases[] = {
        {"a plan line added",
         [](small_folder& f) {
             f.edit("problem.yaml", "  a: gen", "  z: gen chain 5 1\n  a: gen");
         },
         "is not built: no test z (run treekit build "},
        {"a plan line changed",
         [](small_folder& f) { f.edit("problem.yaml", "star 400 2", "star 401 2"); },
         "is stale: plan line `c: gen star 401 2` changed since the build"},
        {"a test rewritten", [](small_folder& f) { f.edit("tests/a", "", "3\n1 1\n"); },
         "is stale: tests/a changed since the build"},
        {"a solution added", [](small_folder& f) { f.edit("solutions/one.py", "", "print(1)\n"); },
         "is stale: the solutions changed since the build"},
        {"points", [](small_folder& f) { f.edit("problem.yaml", "full: 40", "full: 50"); },
         "problem.yaml: points: they add up to 110, not 100"},
        {"OUT exists", [](small_folder& f) { fs::create_directory(f / "out"); },
         "/out exists (the package goes into a new folder)"},
        {"a test changed with its size and time kept",
         [](small_folder& f) {
             const std::string path = f.dir + "/tests/b";
             struct stat st {};
             stat(path.c_str(), &st);
             std::string text = slurp(path);
             char& last = text[text.size() - 2];  // the last parent's last digit
             last = last == '5' ? '4' : '5';
             spit(path, text);
             const timespec times[2] = {st.st_atim, st.st_mtim};
             utimensat(AT_FDCWD, path.c_str(), times, 0);
         },
         "is stale: tests/b is not what the build checked"},
    };
    for (const auto& c : cases) {
        small_folder f;
        ASSERT_EQ(treekit({"build", f.dir}).exit_status, 0) << c.what;
        c.change(f);
        for (const char* format : {"kattis", "cms", "all"}) {
            const run_outcome r = treekit({"export", format, f.dir, f / "out"});
            EXPECT_EQ(r.exit_status, 2) << c.what << " " << format;
            EXPECT_TRUE(has(r.err, c.message)) << c.what << ": " << r.err;
        }
        EXPECT_EQ(fs::exists(f / "out"), std::string(c.what) == "OUT exists") << c.what;
        for (const auto& e : fs::directory_iterator(f.path))  // no staged folder left
            EXPECT_EQ(e.path().filename().string().find(".kit-staged-"), std::string::npos);
    }
    small_folder f;  // never built
    const run_outcome r = treekit({"export", "kattis", f.dir, f / "out"});
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_TRUE(has(r.err, "is not built: no test s1")) << r.err;

    // Built, but with a test no gate accepts (the build's status 1).
    f.edit("samples/bad.txt", "", "3\n1 5\n");
    f.edit("problem.yaml", "  c: gen", "  d: file samples/bad.txt\n  c: gen");
    EXPECT_EQ(treekit({"build", f.dir}).exit_status, 1);
    const run_outcome bad = treekit({"export", "cms", f.dir, f / "out"});
    EXPECT_EQ(bad.exit_status, 2);
    EXPECT_TRUE(has(bad.err, "tests/d is REJECTED in the last build: only ok tests are exported"))
        << bad.err;
    EXPECT_FALSE(fs::exists(f / "out"));
}

// The submissions' folders follow the checker's own aggregation of the per-test verdicts: a
// solution that is wrong, crashes and times out, with a TLE in every subtask that holds its
// crash, is RTE to the checker's default grader (worst_error), so it goes to run_time_error/;
// a shell script, in no language the format knows, is left out with a note.
TEST(TreekitExportFields, SubmissionsFollowTheCheckersAggregation) {
    small_folder f;
    // a (chain 50): RTE; b (binary 31, in every subtask): TLE; the rest: WA.
    spit(f.dir + "/solutions/mixed.py",
         "import sys\nn = int(sys.stdin.read().split()[0])\nif n == 31:\n    while True:\n"
         "        pass\nif n == 50:\n    raise SystemExit(3)\nprint(0)\n");
    spit(f.dir + "/solutions/zero.sh", "#!/bin/sh\necho 0\n");
    fs::permissions(f.dir + "/solutions/zero.sh", fs::perms::owner_all, fs::perm_options::add);
    ASSERT_EQ(treekit({"build", f.dir}).exit_status, 0);
    const run_outcome r = treekit({"export", "kattis", f.dir, f / "out"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_TRUE(fs::is_regular_file(f / "out/submissions/run_time_error/mixed.py"));
    EXPECT_FALSE(fs::exists(f / "out/submissions/time_limit_exceeded"));
    EXPECT_TRUE(has(r.out, "note: solution zero.sh is in no language the Kattis format knows"))
        << r.out;
    EXPECT_FALSE(fs::exists(f / "out/submissions/wrong_answer/zero.sh"));
}
