// treekit judge [options] TESTDIR SOLUTION...: runs each solution on every test of TESTDIR (the
// test set as build_report makes it) with CPU time, memory and stack limits, gives each run a
// verdict against the test's answer file or gate_full's answer, and
// prints the solution-by-subtask table, the failed runs, the expectations (--expect) and the
// time-limit margins, ending with a one-line summary (--json: one JSON document instead;
// --html FILE: also the page). Exit status: 0 when every expectation is
// met (or none is given), 1 when one is not, 2 on usage or file errors, 130/143 when stopped by
// SIGINT/SIGTERM (every running sandbox killed; "treekit judge: stopped by SIGINT after K of N
// runs" or the JSON {"stopped": "SIGINT", ...} on standard output). Cost: the report's five tool
// runs per test plus one run per solution and test. Verified by kit/judge/tests/judge_test.cpp.
#include <cstdio>
#include <string>
#include <vector>

#include "cli.hpp"
#include "exit_status.hpp"
#include "file_write.hpp"
#include "gate_table.hpp"
#include "judge.hpp"
#include "process_runner.hpp"
#include "publish.hpp"
#include "publish_plan.hpp"
#include "stop_signal.hpp"
#include "text.hpp"

namespace {

// The name the command speaks as, in its help and its messages, whichever name started it.
const char command[] = "treekit judge";

// What judge prints when stopped: a line, or the JSON document saying so.
void print_stopped(const judge_result& r, bool json) {
    const std::string sig = signal_name(static_cast<int>(stop_signal));
    const std::size_t total = r.data.runs.size();
    if (json) {
        nlohmann::json doc = {{"stopped", sig}, {"runs_done", r.runs_done}, {"runs", total}};
        std::printf("%s\n", doc.dump(2).c_str());
    } else {
        std::printf("%s: stopped by %s after %zu of %zu runs; no verdicts\n", command, sig.c_str(),
                    r.runs_done, total);
    }
}

// --points as the exports take it (parse_export_points): the subtasks left out share what the
// named ones leave of 100, by assign_points. Every subtask takes part, with or without tests
// (judge shows one without tests as failed by every solution), so none is refused for that.
bool parse_judge_points(const std::string& text, std::vector<double>& points, std::string& error) {
    std::vector<double> per_gate;
    if (!parse_export_points(text, per_gate, error)) return false;
    std::vector<export_group> groups;
    for (int g = gate_count - 1; g >= 0; --g) {  // smallest first, as the exports order them
        export_group eg;
        eg.gate = g;
        eg.tests = {0};
        groups.push_back(eg);
    }
    if (!assign_points(groups, per_gate, error)) return false;
    points.assign(gate_count, 0);
    for (const export_group& eg : groups) points[static_cast<std::size_t>(eg.gate)] = eg.points;
    return true;
}

// What the command line gives: judge's options and the rest, raw.
struct command_line {
    common_options common;
    judge_options o;
    std::string points, mode = "full", html;
    bool force_setrlimit = false, json = false;
};

void add_limit_options(CLI::App& app, judge_options& o) {
    app.add_option("--time-limit", o.time_limit, "CPU seconds per run, more than 0")
        ->type_name("S")
        ->check(number_in(0.001, 1e5, "CPU seconds"))
        ->capture_default_str();
    app.add_option("--wall-limit", o.wall_limit,
                   "wall-clock seconds at which a run is killed (default: 2 x the time limit + 1); "
                   "a run killed there with CPU time under the limit is WALL, not TLE")
        ->type_name("S")
        ->check(number_in(0, 1e6, "seconds"));
    app.add_option("--memory-limit", o.memory_limit_mib, "MiB of memory per run, 1..1048576")
        ->type_name("MIB")
        ->transform(whole_number_in(1, 1 << 20, "MiB"))
        ->capture_default_str();
    app.add_option("--stack-limit", o.stack_limit_mib,
                   "MiB of stack per run, at most the memory limit (default: 64, or the memory "
                   "limit when less)")
        ->type_name("MIB")
        ->transform(whole_number_in(1, 1 << 20, "MiB"));
}

void add_judge_options(CLI::App& app, command_line& c, const char* argv0) {
    add_common_options(app, c.common, argv0);
    add_limit_options(app, c.o);
    app.add_option("--expect", c.o.expects,
                   "NAME=SUBTASKS[/VERDICT]: solution NAME passes exactly these subtasks (comma "
                   "list of " +
                       subtask_list() +
                       ", or none), and with /VERDICT fails each other one by that verdict (WA, "
                       "TLE, RTE, MLE, WALL); repeatable")
        ->type_name("NAME=SUBTASKS[/VERDICT]")
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_option("--sample", c.o.samples,
                   "NAME: the test NAME is a sample, judged in a column of its own and in no "
                   "subtask's verdict, as the judge systems score samples; repeatable")
        ->type_name("NAME")
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_option("--points", c.points,
                   "SUBTASK=P,...: points per subtask, for a score; the subtasks left out share "
                   "what the named ones leave of 100, as in the exports")
        ->type_name("SUBTASK=P,...");
    app.add_flag("--setrlimit", c.force_setrlimit,
                 "limit memory by setrlimit(RLIMIT_AS) even where a cgroup could be made (the "
                 "same as --sandbox=no-cgroup)");
    app.add_option("--sandbox", c.mode,
                   "the parts of the sandbox runs may use: full (all this machine offers), "
                   "no-cgroup, no-namespaces or none")
        ->type_name("MODE")
        ->check(CLI::IsMember({"full", "no-cgroup", "no-namespaces", "none"}))
        ->capture_default_str();
    app.add_flag("--require-sandbox", c.o.require_sandbox,
                 "a part of the sandbox this machine does not offer is an error (exit 2)");
    app.add_flag("--json", c.json, "print the findings as one JSON document in place of the table");
    app.add_option("--html", c.html, "also write the findings as one self-contained page to FILE")
        ->type_name("FILE");
    app.add_option("TESTDIR", c.o.test_dir, "directory of the tests")->required();
    app.add_option("SOLUTION", c.o.solutions,
                   "executable files; a solution's name is its file name")
        ->required();
}

// The raw options into judge_options; false with the status when judge should not go on.
bool settle_options(command_line& c, int& status) {
    judge_options& o = c.o;
    o.jobs = c.common.jobs;
    o.tools_dir = c.common.tools;
    o.tool_timeout = c.common.timeout;
    parse_sandbox_mode(c.mode, o.sandbox);
    if (c.force_setrlimit && o.sandbox == sandbox_mode::full) o.sandbox = sandbox_mode::no_cgroup;
    o.stop = &stop_signal;
    std::string error;
    if (!c.points.empty() && !parse_judge_points(c.points, o.points, error)) {
        std::fprintf(stderr, "%s: --points %s: %s\n", command, display_name(c.points).c_str(),
                     error.c_str());
        status = code(exit_code::usage);
        return false;
    }
    return true;
}

// The findings: the table or the document, the page with --html; the exit status.
int show_findings(judge_result& r, const command_line& c) {
    std::string error;
    r.report.summary = judge_summary(r);  // the page and the document end with judge's line
    if (c.json) {
        std::printf("%s\n", judge_json(r.data, r.report).dump(2).c_str());
    } else {
        print_judge(r, stdout);
    }
    if (!c.html.empty() && !replace_file(c.html, report_page(r.report, &r.data), error)) {
        std::fprintf(stderr, "%s: --html: %s\n", command, error.c_str());
        return code(exit_code::file_error);
    }
    if (!flush_standard_output(error)) {
        std::fprintf(stderr, "%s: %s\n", command, error.c_str());
        return code(exit_code::lost_output);
    }
    return judge_exit_status(r.data);
}

}  // namespace

int judge_command(int argc, char** argv) {
    start_command();
    stop_on_signals();  // no new run starts and every running sandbox is killed at once
    CLI::App app{
        "Runs solutions on a test set and judges them per subtask.\n"
        "Exit status: 0 all expectations met, 1 some not met, 2 usage or file error.",
        command};
    command_line c;
    add_judge_options(app, c, argv[0]);
    int status = code(exit_code::ok);
    if (!parse_options(app, argc, argv, status) || !settle_options(c, status)) return status;
    judge_result r;
    std::string error;
    status = judge_tests(c.o, r, error);
    if (status >= code(exit_code::stopped_by_sigint)) {
        print_stopped(r, c.json);
        std::string ignored;
        flush_standard_output(ignored);
        return status;
    }
    if (status != code(exit_code::ok)) {
        std::fprintf(stderr, "%s: %s\n", command, error.c_str());
        return status;
    }
    return show_findings(r, c);
}
