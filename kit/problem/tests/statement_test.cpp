// The statement through treekit's process: init's text follows the title and the points, and a
// title changed alone is a warning;
// build makes the PDF in the sandbox, caches it, links it from the page, and the exports take
// it (CMS's statement/statement.pdf, the page's folder); a statement that does not compile is
// status 1 with the engine's first error, cached too; a statement that reaches for the shell or
// the folder's secret tests gets neither; without pdflatex one line and no failure; a
// statement.pdf the build did not make is never overwritten; clean removes the build's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "init_files.hpp"
#include "kit_test_util.hpp"
#include "treekit_test.hpp"

using namespace kit_test;
using namespace treekit_test;
using nlohmann::json;

namespace {

bool have_pdflatex() {
    return run({"/bin/sh", "-c", "command -v pdflatex"}).exit_status == 0;
}

// A new folder by init, without its solution (the statement needs none), and its build.
struct statement_folder : scratch_dir {
    std::string dir = path + "/tree-cover";
    statement_folder() {
        EXPECT_EQ(treekit({"init", dir}).exit_status, 0);
        fs::remove(dir + "/solutions/sum.cpp");
    }
    std::string body() const { return dir + "/statement/problem.en.tex"; }
    json build(int status) const {
        const run_outcome r = treekit({"build", "--json", dir});
        EXPECT_EQ(r.exit_status, status) << r.err << r.out.substr(0, 2000);
        return r.exit_status <= 1 ? json::parse(r.out).at("statement") : json();
    }
};

}  // namespace

TEST(TreekitStatement, InitsTextFollowsTheTitleAndThePoints) {
    const std::string s = init_statement("Trees & 100% {of} x_y",
                                         {{"full", 10}, {"binary", 20}, {"500", 30}, {"50", 40}});
    EXPECT_EQ(s.rfind("\\problemname{Trees \\& 100\\% \\{of\\} x\\_y}\n", 0), 0u) << s;
    // Smallest subtask first, as the packages number the groups.
    for (const char* row : {"1 & 40 & $n \\le 50$ \\\\", "2 & 30 & $n \\le 500$ \\\\",
                            "3 & 20 & the tree is a perfect binary tree \\\\",
                            "4 & 10 & no further constraints \\\\"})
        EXPECT_TRUE(has(s, row)) << row << "\n" << s;
    // The sample is the format's to show, once.
    EXPECT_FALSE(has(s, "verbatim")) << s;
    EXPECT_FALSE(has(s, "124")) << s;

    // The folder init writes: the statement of its problem.yaml's title and points.
    statement_folder f;
    const std::string yaml = slurp(f.dir + "/problem.yaml");
    EXPECT_TRUE(has(yaml, std::string("title: ") + init_title + "\n")) << yaml;
    const std::string written = slurp(f.body());
    EXPECT_EQ(written, init_statement(init_title, {{"full", init_points[0]},
                                                   {"binary", init_points[1]},
                                                   {"500", init_points[2]},
                                                   {"50", init_points[3]}}));
    for (const char* points : {"\"full\": 30", "\"binary\": 20", "\"500\": 30", "\"50\": 20"})
        EXPECT_TRUE(has(yaml, points)) << points << "\n" << yaml;

    // A title changed in problem.yaml alone is named, as the two judge systems would differ.
    edit_file(f.dir + "/problem.yaml", "title: Coverage sum", "title: Cover & count");
    const run_outcome r = treekit({"build", f.dir});
    EXPECT_EQ(r.exit_status, 0) << r.err << r.out;
    EXPECT_TRUE(has(r.out,
                    "  warning: statement: \\problemname{Coverage sum} is not "
                    "problem.yaml's title `Cover & count` (the Kattis checker names the "
                    "problem by the statement, CMS by the title)\n"))
        << r.out;
    edit_file(f.body(), "\\problemname{Coverage sum}", "\\problemname{Cover \\& count}");
    EXPECT_FALSE(has(treekit({"build", f.dir}).out, "warning: statement")) << "they agree";
}

TEST(TreekitStatement, BuildMakesThePdfOnceAndTheExportsTakeIt) {
    if (!have_pdflatex()) GTEST_SKIP() << "no pdflatex here";
    statement_folder f;
    json st = f.build(0);
    EXPECT_EQ(st.at("state"), "made") << st;
    EXPECT_EQ(st.at("cached"), false);
    const std::string pdf = slurp(f.dir + "/statement.pdf");
    EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
    EXPECT_TRUE(has(slurp(f.dir + "/report.html"), "<a href=\"statement.pdf\">")) << "no link";
    st = f.build(0);
    EXPECT_EQ(st.at("cached"), true) << st;
    EXPECT_EQ(slurp(f.dir + "/statement.pdf"), pdf);

    const std::string out = f.path + "/package";
    const run_outcome exported = treekit({"export", "all", f.dir, out});
    ASSERT_EQ(exported.exit_status, 0) << exported.err;
    EXPECT_FALSE(has(exported.out, "statement.pdf")) << exported.out;  // no note of a missing one
    EXPECT_EQ(slurp(out + "/cms/tree-cover/statement/statement.pdf"), pdf);
    EXPECT_EQ(slurp(out + "/page/statement.pdf"), pdf);
    EXPECT_FALSE(fs::exists(out + "/kattis/treecover/problem_statement/statement.pdf"));

    // A changed statement is stale until it is built again, and then made again.
    edit_file(f.body(), "One integer, the sum.", "One integer: the sum.");
    const run_outcome stale = treekit({"export", "cms", f.dir, f.path + "/again"});
    EXPECT_EQ(stale.exit_status, 2);
    EXPECT_TRUE(has(stale.err, "is stale: the statement changed since the build")) << stale.err;
    st = f.build(0);
    EXPECT_EQ(st.at("cached"), false) << st;

    // A statement.pdf of the setter's own is never written over.
    spit(f.dir + "/statement.pdf", "mine\n");
    const run_outcome refused = treekit({"build", f.dir});
    EXPECT_EQ(refused.exit_status, 2);
    EXPECT_TRUE(has(refused.err, "statement.pdf is not the build's")) << refused.err;
    EXPECT_EQ(slurp(f.dir + "/statement.pdf"), "mine\n");
    fs::remove(f.dir + "/statement.pdf");
    f.build(0);

    const run_outcome cleaned = treekit({"clean", f.dir});
    EXPECT_TRUE(has(cleaned.out, ", report.html, statement.pdf and .treekit")) << cleaned.out;
    EXPECT_FALSE(fs::exists(f.dir + "/statement.pdf"));
}

// What must not get out of the TeX run: neither a shell command nor a secret test of the folder;
// each fault is named by the engine's first error, and a failure is cached like a PDF.
TEST(TreekitStatement, ABrokenOrHostileStatementIsStatusOneWithItsFirstError) {
    if (!have_pdflatex()) GTEST_SKIP() << "no pdflatex here";
    statement_folder f;
    f.build(0);
    const std::string secret = fs::absolute(f.dir + "/tests/01-random-100000").string();
    const struct {
        std::string body;   // the statement's text
        std::string error;  // in the build's output
    } cases[] = {
        {"\\problemname{x}\nText.\n\\undefinedmacro\n",
         "./problem.en.tex:3: Undefined control sequence."},
        {"\\problemname{x}\n\\input{" + secret + "}\n", "not found"},
        {"\\immediate\\write18{touch " + f.dir +
             "/shell-ran}\n\\newwrite\\w\n\\immediate\\openout\\w=" + f.dir +
             "/written.tex\n\\immediate\\write\\w{x}\\immediate\\closeout\\w\nText\n\\bad\n",
         "I can't write on file"},
    };
    for (const auto& c : cases) {
        spit(f.body(), c.body);
        const run_outcome r = treekit({"build", f.dir});
        EXPECT_EQ(r.exit_status, 1) << r.err << r.out;
        EXPECT_TRUE(has(r.out,
                        "NOT OK  statement: it does not compile, so there is no "
                        "statement.pdf:\n"))
            << r.out;
        EXPECT_TRUE(has(r.out, c.error)) << r.out;
        EXPECT_TRUE(has(r.out, "NOT all well (status 1): the statement does not compile")) << r.out;
        EXPECT_FALSE(fs::exists(f.dir + "/statement.pdf"));
        EXPECT_FALSE(fs::exists(f.dir + "/shell-ran"));
        EXPECT_FALSE(fs::exists(f.dir + "/written.tex"));
    }
    // A link in the statement is refused before any run, as in the solutions.
    fs::create_symlink(secret, f.dir + "/statement/secret.txt");
    const run_outcome linked = treekit({"build", f.dir});
    EXPECT_EQ(linked.exit_status, 2);
    EXPECT_TRUE(has(linked.err, "statement/secret.txt is a symbolic link")) << linked.err;
    fs::remove(f.dir + "/statement/secret.txt");

    const json st = f.build(1);
    EXPECT_EQ(st.at("state"), "failed");
    EXPECT_EQ(st.at("cached"), true);
    EXPECT_TRUE(has(st.at("message").get<std::string>(), std::end(cases)[-1].error)) << st;
}

TEST(TreekitStatement, WithoutPdflatexTheBuildSaysSoAndGoesOn) {
    statement_folder f;
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (f.path + "/nothing-here").c_str(), 1);
    const run_outcome r = treekit({"build", f.dir});
    const run_outcome exported = treekit({"export", "cms", f.dir, f.path + "/cms"});
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(r.exit_status, 0) << r.err << r.out;
    EXPECT_TRUE(has(r.out, "\nstatement: no pdflatex on PATH: no statement.pdf is made ("))
        << r.out;
    EXPECT_FALSE(fs::exists(f.dir + "/statement.pdf"));
    EXPECT_EQ(exported.exit_status, 0) << exported.err;
    EXPECT_TRUE(has(exported.out, "the statement holds no statement.pdf")) << exported.out;
}
