// treekit build [--json] [--strict] [--jobs N] DIR: its options and help, then the problem
// folder's build in order (build_steps, kit/problem/build_steps.hpp: the tests, the report and
// its answers, judge with the statement's PDF beside it, the page; the solutions compile beside
// the tests and the report from the start) and the summary.
// Exit status: 0 every test ok, every expectation met and the statement compiled, 1 not, 2 a
// usage or file error. Cost: the steps' own, nothing for a step whose inputs did not change.
// Verified by kit/problem/tests/problem_build_test.cpp.
#include <cstdio>
#include <string>

#include "build_print.hpp"
#include "build_steps.hpp"
#include "cli.hpp"
#include "commands.hpp"
#include "file_write.hpp"
#include "stop_signal.hpp"

int build_command(int argc, char** argv) {
    start_command();
    CLI::App app{
        "Builds a problem folder: makes the plan's tests that changed into DIR/tests/, writes "
        "their answers, compiles the solutions in DIR/solutions/, judges them against their "
        "expect lines, makes DIR/statement.pdf of DIR/statement/ (pdflatex in the sandbox), "
        "writes DIR/report.html and prints one summary table.\n"
        "Exit status: 0 every test ok, every expectation met and the statement compiled, 1 not "
        "(with --strict also a MISSING limit), 2 a usage or file error.",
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
    int status = code(exit_code::ok);
    if (!parse_options(app, argc, argv, status)) return status;
    if (!tools_present("treekit build", common)) return code(exit_code::usage);
    f.engine.tools = common.tools;
    f.engine.jobs = common.jobs;
    f.engine.tool_timeout = common.timeout;
    problem p;
    std::string error;
    if (!read_problem(dir, p, error)) return report_failure("treekit build", error);
    f.p = &p;
    // A stop: every run ends, the temporaries go, "treekit build: stopped by SIGTERM", 143.
    stop_cleanly_on_signals("treekit build");
    const exit_code steps = build_steps(p, f, error);
    unless_stopped(code(steps));
    if (steps == exit_code::file_error) return report_failure("treekit build", error);
    if (steps == exit_code::not_ok) {
        for (const std::string& e : f.tests.errors)
            std::fprintf(stderr, "treekit build: %s\n", e.c_str());
        return code(exit_code::not_ok);
    }
    if (json)
        std::printf("%s\n", build_json(f).dump(2).c_str());
    else
        print_build(f, stdout);
    if (!flush_standard_output(error)) return report_failure("treekit build", error);
    return build_status(f);
}
