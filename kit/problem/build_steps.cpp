// treekit build's steps (build_steps.hpp). Cost: the steps' own, nothing for a step whose inputs
// did not change. Verified by kit/problem/tests/problem_build_test.cpp.
#include "build_steps.hpp"

#include <filesystem>
#include <future>

#include "build_stop.hpp"
#include "file_write.hpp"
#include "jobs.hpp"
#include "process_runner.hpp"
#include "progress.hpp"
#include "publish.hpp"
#include "text.hpp"

namespace fs = std::filesystem;

namespace {

void prepare_solutions(const problem& p,
                       const std::vector<std::string>& files,
                       int jobs,
                       build_findings& f) {
    f.solutions.resize(files.size());
    run_in_order(
        files.size(), jobs, [&](std::size_t i) { f.solutions[i] = prepare_program(p, files[i]); },
        [](std::size_t) { return true; });
}

// The report, with the solutions compiling beside it on a thread of their own, as neither
// needs the other; false with `error` when the report failed.
bool report_and_compile(const problem& p,
                        build_state& state,
                        const std::vector<std::string>& files,
                        build_findings& f,
                        std::string& error) {
    std::future<void> compiled =
        std::async(std::launch::async, [&] { prepare_solutions(p, files, f.engine.jobs, f); });
    const bool reported =
        run_report(p, state, f.engine, f.report, error) && save_state(p, state, error);
    compiled.get();
    return reported;
}

// Whether DIR/statement.pdf is absent or one the build made (by the kit's mark in it, so one
// made before a lost cache is still seen), so the build may write it; else `error` names it.
bool statement_pdf_is_ours(const problem& p, std::string& error) {
    const std::string pdf = p.dir + "/statement.pdf";
    std::error_code ec;
    if (fs::symlink_status(pdf, ec).type() == fs::file_type::not_found || is_built_statement(pdf))
        return true;
    error = pdf + " is not the build's: the build writes the statement's PDF there (move it " +
            "away, or into statement/ for CMS's loader)";
    return false;
}

// DIR/statement.pdf when the statement made one (else the build's old one goes), and
// DIR/report.html, the page, with a link to it.
bool write_page_and_statement(const problem& p, const build_findings& f, std::string& error) {
    const std::string pdf = p.dir + "/statement.pdf";
    std::string page, bytes;
    if (!read_file(f.judge.doc.is_null() ? f.report.page : f.judge.page, page))
        return error = "cannot read the page in " + cache_dir(p), false;
    std::error_code ec;
    if (!statement_pdf_is_ours(p, error)) return false;
    if (f.statement.pdf.empty()) {
        fs::remove(pdf, ec);
    } else {
        if (!read_file(f.statement.pdf, bytes))
            return error = "cannot read " + f.statement.pdf, false;
        if (!replace_file(pdf, bytes, error)) return false;
        page = page_with_statement_link(page, "statement.pdf");
    }
    return replace_file(p.dir + "/report.html", page, error);
}

}  // namespace

exit_code build_steps(const problem& p, build_findings& f, std::string& error) {
    const int jobs = f.engine.jobs;
    std::error_code ec;
    constexpr exit_code failed = exit_code::file_error;
    if (!own_folders_are_real(p, error)) return failed;
    fs::create_directories(cache_dir(p), ec);
    if (ec) return error = "cannot make " + cache_dir(p) + ": " + ec.message(), failed;
    if (!lock_cache(p, true, "another build of " + p.dir + " is running", error)) return failed;
    sweep_build_leftovers(p);
    build_state state = load_state(p);
    const std::vector<std::string> files = solution_files(p, error);
    if (!error.empty()) return failed;
    if (f.engine.require_sandbox && !open_compile_sandbox(true, error)) return failed;
    progress_line progress("steps", p.plan.size() + files.size() + 2);
    if (!make_tests(p, state, jobs, progress, f.tests, error)) return failed;
    progress.advance(p.plan.size() - f.tests.made.size());
    if (!save_state(p, state, error)) return failed;
    if (!f.tests.errors.empty()) {
        progress.clear();
        return exit_code::not_ok;
    }
    if (!report_and_compile(p, state, files, f, error)) return failed;
    if (!make_statement(p, state, f.statement, error) || !save_state(p, state, error))
        return failed;
    progress.advance(1 + files.size());
    for (const program& s : f.solutions)
        if (s.fault)
            return error = "cannot compile " + s.name + ": " + std::string(first_line(s.error)),
                   failed;
    if (!run_judge(p, state, f.solutions, f.engine, f.judge, error) || !save_state(p, state, error))
        return failed;
    progress.advance();
    progress.clear();
    return write_page_and_statement(p, f, error) ? exit_code::ok : failed;
}
