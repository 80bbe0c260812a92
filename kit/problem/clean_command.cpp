// treekit clean DIR: removes what treekit build made and nothing else. Each test the manifest
// names (held to the plan's rule for names) goes while its bytes are what the build made, and
// its answer while it is the one the report wrote; DIR/tests goes when that leaves it empty;
// DIR/report.html when it is one of the cached pages (with the statement's link or without),
// DIR/statement.pdf when it is one the build made (the kit's mark in it); then DIR/.treekit
// but its uuid (the problem's identity in the packages, made by export, not by the build). A
// file changed since the build is kept and named. Under the build's lock, so never beside a
// build. Cost: one read of each file it removes. Verified by
// kit/problem/tests/problem_build_test.cpp and statement_test.cpp.

#include <cstdio>
#include <filesystem>
#include <vector>

#include "build_state.hpp"
#include "cli.hpp"
#include "commands.hpp"
#include "exit_status.hpp"
#include "publish.hpp"
#include "statement_pdf.hpp"
#include "text.hpp"

namespace fs = std::filesystem;

namespace {

int fail(const std::string& error) {
    std::fprintf(stderr, "treekit clean: %s\n", error.c_str());
    return code(exit_code::usage);
}

struct cleaned {
    std::size_t tests = 0, answers = 0;
    bool page = false, statement = false;
    std::vector<std::string> kept;  // changed since the build
};

// Removes `path` when its bytes hash to `hash` (what the build made); notes it as kept when it
// is there and changed.
bool remove_if_made(const std::string& path, const std::string& hash, cleaned& c) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(path, ec))) return false;
    if (hash.empty() || file_hash(path) != hash) {
        c.kept.push_back(path);
        return false;
    }
    return fs::remove(path, ec);
}

void clean_tests(const problem& p, const build_state& s, cleaned& c) {
    for (const auto& [name, t] : s.tests) {
        const std::string path = tests_dir(p) + "/" + name;
        c.tests += remove_if_made(path, t.hash, c);
        c.answers += remove_if_made(path + ".out", t.answer_hash, c);
    }
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(tests_dir(p), ec)) && fs::is_empty(tests_dir(p), ec))
        fs::remove(tests_dir(p), ec);
}

// The page goes while it is a cached page, as it is or with the statement's link.
void clean_page(const problem& p, cleaned& c) {
    const std::string page = p.dir + "/report.html";
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(page, ec))) return;
    std::string mine, cached;
    if (!read_file(page, mine)) return c.kept.push_back(page);
    for (const char* name : {"/judge.html", "/report.html"})
        if (read_file(cache_dir(p) + name, cached) &&
            (mine == cached || mine == page_with_statement_link(cached, "statement.pdf"))) {
            c.page = fs::remove(page, ec);
            return;
        }
    c.kept.push_back(page);
}

// DIR/statement.pdf goes while it is one the build made.
void clean_statement(const problem& p, cleaned& c) {
    const std::string pdf = p.dir + "/statement.pdf";
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(pdf, ec))) return;
    if (is_built_statement(pdf))
        c.statement = fs::remove(pdf, ec);
    else
        c.kept.push_back(pdf);
}

}  // namespace

int clean_command(int argc, char** argv) {
    start_command();
    CLI::App app{
        "Removes what treekit build made in DIR and nothing else: the tests of its plan and "
        "their answers while they are as the build wrote them, DIR/report.html and "
        "DIR/statement.pdf while they are the build's, and DIR/.treekit but its uuid (the "
        "problem's identity in the packages). "
        "A file changed since the build is kept and named.\n"
        "Exit status: 0 cleaned, 2 a usage or file error (a build running, a link where the "
        "build writes).",
        "treekit clean"};
    std::string dir;
    app.add_option("DIR", dir, "the problem folder")->required();
    int status = code(exit_code::ok);
    if (!parse_options(app, argc, argv, status)) return status;
    problem p;
    p.dir = dir;
    std::string error;
    if (!fs::is_directory(dir)) return fail(dir + " is not a folder");
    if (!own_folders_are_real(p, error)) return fail(error);
    std::error_code ec;
    if (!fs::exists(cache_dir(p), ec)) {
        std::printf("treekit clean: %s holds nothing treekit build made (no .treekit)\n",
                    dir.c_str());
        return code(finish_output("treekit clean", exit_code::ok));
    }
    if (!lock_cache(p, false, "a build of " + dir + " is running", error)) return fail(error);
    cleaned c;
    clean_tests(p, load_state(p), c);
    clean_page(p, c);
    clean_statement(p, c);
    bool uuid = false;
    for (const fs::directory_entry& e : fs::directory_iterator(cache_dir(p), ec)) {
        if (e.path().filename() == "uuid") {
            uuid = true;
            continue;
        }
        fs::remove_all(e.path(), ec);
        if (ec) return fail("cannot remove " + e.path().string() + ": " + ec.message());
    }
    if (!uuid) fs::remove(cache_dir(p), ec);
    if (ec) return fail("cannot remove " + cache_dir(p) + ": " + ec.message());
    std::printf("treekit clean: %s: removed %zu tests, %zu answers%s%s and .treekit%s", dir.c_str(),
                c.tests, c.answers, c.page ? ", report.html" : "",
                c.statement ? ", statement.pdf" : "", uuid ? " but its uuid" : "");
    if (!c.kept.empty()) std::printf("; kept %zu changed since the build:", c.kept.size());
    std::printf("\n");
    for (const std::string& k : c.kept) std::printf("  kept %s\n", display_name(k).c_str());
    return code(finish_output("treekit clean", exit_code::ok));
}
