// treekit clean's work (clean_folder.hpp). Cost: one read of each file it removes. Verified by
// kit/problem/tests/problem_build_test.cpp and statement_test.cpp.
#include "clean_folder.hpp"

#include <filesystem>

#include "build_state.hpp"
#include "publish.hpp"
#include "statement_pdf.hpp"
#include "text.hpp"

namespace fs = std::filesystem;

namespace {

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

bool clean_folder(const std::string& dir, cleaned& c, std::string& error) {
    problem p;
    p.dir = dir;
    if (!fs::is_directory(dir)) return error = dir + " is not a folder", false;
    if (!own_folders_are_real(p, error)) return false;
    std::error_code ec;
    if (!fs::exists(cache_dir(p), ec)) {
        c.built = false;
        return true;
    }
    if (!lock_cache(p, false, "a build of " + dir + " is running", error)) return false;
    clean_tests(p, load_state(p), c);
    clean_page(p, c);
    clean_statement(p, c);
    for (const fs::directory_entry& e : fs::directory_iterator(cache_dir(p), ec)) {
        if (e.path().filename() == "uuid") {
            c.uuid = true;
            continue;
        }
        fs::remove_all(e.path(), ec);
        if (ec) return error = "cannot remove " + e.path().string() + ": " + ec.message(), false;
    }
    if (!c.uuid) fs::remove(cache_dir(p), ec);
    if (ec) return error = "cannot remove " + cache_dir(p) + ": " + ec.message(), false;
    return true;
}
