// treekit build [--json] [--strict] [--jobs N] DIR: the problem folder's build in order (the
// tests, the report and its answers, the solutions compiled, judge, the page, the summary). Exit
// status: 0 every test ok and every expectation met, 1 not, 2 a usage or file error. Cost: the
// steps' own, nothing for a step whose inputs did not change. Verified by
// kit/problem/tests/problem_build_test.cpp.
#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <future>

#include "build_print.hpp"
#include "build_stop.hpp"
#include "cli.hpp"
#include "commands.hpp"
#include "file_write.hpp"
#include "jobs.hpp"
#include "process_runner.hpp"
#include "progress.hpp"
#include "text.hpp"

namespace fs = std::filesystem;

namespace {

int fail(const std::string& error) {
    std::fprintf(stderr, "treekit build: %s\n", error.c_str());
    return 2;
}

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

// Every step of the build; the status, or 2 with `error` set.
int build_steps(const problem& p, build_findings& f, std::string& error) {
    const int jobs = f.engine.jobs;
    std::error_code ec;
    if (!own_folders_are_real(p, error)) return 2;
    fs::create_directories(cache_dir(p), ec);
    if (ec) return error = "cannot make " + cache_dir(p) + ": " + ec.message(), 2;
    // One build of a folder at a time: the lock goes with the process.
    const int lock = open((cache_dir(p) + "/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock < 0) return error = "cannot open " + cache_dir(p) + "/lock: " + error_text(errno), 2;
    if (flock(lock, LOCK_EX | LOCK_NB) != 0)
        return error = errno == EWOULDBLOCK
                           ? "another build of " + p.dir + " is running"
                           : "cannot lock " + cache_dir(p) + "/lock: " + error_text(errno),
               2;
    sweep_build_leftovers(p);
    build_state state = load_state(p);
    const std::vector<std::string> files = solution_files(p, error);
    if (!error.empty()) return 2;
    if (f.engine.require_sandbox && !open_compile_sandbox(true, error)) return 2;
    progress_line progress("steps", p.plan.size() + files.size() + 2);
    if (!make_tests(p, state, jobs, progress, f.tests, error)) return 2;
    progress.advance(p.plan.size() - f.tests.made.size());
    if (!save_state(p, state, error)) return 2;
    if (!f.tests.errors.empty()) {
        progress.clear();
        return 1;
    }
    if (!report_and_compile(p, state, files, f, error)) return 2;
    progress.advance(1 + files.size());
    for (const program& s : f.solutions)
        if (s.fault)
            return error = "cannot compile " + s.name + ": " + std::string(first_line(s.error)), 2;
    if (!run_judge(p, state, f.solutions, f.engine, f.judge, error) || !save_state(p, state, error))
        return 2;
    progress.advance();
    progress.clear();
    std::string page;
    if (!read_file(f.judge.doc.is_null() ? f.report.page : f.judge.page, page))
        return error = "cannot read the page in " + cache_dir(p), 2;
    if (!replace_file(p.dir + "/report.html", page, error)) return 2;
    return 0;
}

}  // namespace

int build_command(int argc, char** argv) {
    start_command();
    CLI::App app{
        "Builds a problem folder: makes the plan's tests that changed into DIR/tests/, writes "
        "their answers, compiles the solutions in DIR/solutions/, judges them against their "
        "expect lines, writes DIR/report.html and prints one summary table.\n"
        "Exit status: 0 every test ok and every expectation met, 1 not (with --strict also a "
        "MISSING limit), 2 a usage or file error.",
        "treekit build"};
    build_findings f;
    bool json = false;
    common_options common;
    std::string dir;
    app.add_flag("--json", json, "print one JSON document (the report's and judge's) instead");
    app.add_flag("--strict", f.strict, "exit 1 also when a subtask's limit is MISSING");
    app.add_flag("--require-sandbox", f.engine.require_sandbox,
                 "exit 2 when a part of the sandbox (namespaces, the system-call filter, the "
                 "cgroup) cannot be had, instead of saying what that leaves open");
    add_common_options(app, common, argv[0]);
    app.add_option("DIR", dir, "the problem folder")->required();
    int status = 0;
    if (!parse_options(app, argc, argv, status)) return status;
    if (!tools_present("treekit build", common)) return 2;
    f.engine.tools = common.tools;
    f.engine.jobs = common.jobs;
    f.engine.tool_timeout = common.timeout;
    problem p;
    std::string error;
    if (!read_problem(dir, p, error)) return fail(error);
    f.p = &p;
    stop_build_on_signals(p);
    status = unless_stopped(build_steps(p, f, error));
    if (status == 2) return fail(error);
    if (status == 1) {
        for (const std::string& e : f.tests.errors)
            std::fprintf(stderr, "treekit build: %s\n", e.c_str());
        return 1;
    }
    if (json)
        std::printf("%s\n", build_json(f).dump(2).c_str());
    else
        print_build(f, stdout);
    if (!flush_standard_output(error)) return fail(error);
    return build_status(f);
}
