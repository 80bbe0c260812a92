// judge [options] TESTDIR SOLUTION...: runs each solution on every test of TESTDIR with CPU
// time, memory and stack limits, gives each run a verdict against gate_full's answer, and
// prints the solution-by-subtask table, the failed runs, the expectations (--expect) and the
// time-limit margins, ending with a one-line summary (--json: one JSON document instead;
// --html FILE: also the page). Exit status: 0 when every expectation is
// met (or none is given), 1 when one is not, 2 on usage or file errors, 130/143 when stopped by
// SIGINT/SIGTERM (every running sandbox killed; "judge: stopped by SIGINT after K of N runs" or
// the JSON {"stopped": "SIGINT", ...} on standard output). Cost: the report's
// five tool runs per test plus one run per solution and test. Verified by
// kit/judge/tests/judge_test.cpp.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "cli.hpp"
#include "file_write.hpp"
#include "judge.hpp"
#include "process_runner.hpp"
#include "publish.hpp"

namespace {

volatile std::sig_atomic_t stop_signal = 0;

// SIGINT and SIGTERM: no new run starts and every running sandbox is killed at once.
void on_stop(int sig) {
    stop_signal = sig;
    kill_running_children();
}

void catch_stop_signals() {
    struct sigaction sa {};
    sa.sa_handler = on_stop;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

// What judge prints when stopped: a line, or the JSON document saying so.
void print_stopped(const judge_result& r, bool json) {
    const std::string sig = signal_name(static_cast<int>(stop_signal));
    const std::size_t total = r.data.runs.size();
    if (json) {
        nlohmann::json doc = {{"stopped", sig}, {"runs_done", r.runs_done}, {"runs", total}};
        std::printf("%s\n", doc.dump(2).c_str());
    } else {
        std::printf("judge: stopped by %s after %zu of %zu runs; no verdicts\n", sig.c_str(),
                    r.runs_done, total);
    }
}

}  // namespace

int judge_command(int argc, char** argv) {
    start_command();
    catch_stop_signals();
    CLI::App app{
        "Runs solutions on a test set and judges them per subtask.\n"
        "Exit status: 0 all expectations met, 1 some not met, 2 usage or file error.",
        "judge"};
    common_options common;
    add_common_options(app, common, argv[0]);
    judge_options o;
    app.add_option("--time-limit", o.time_limit, "CPU seconds per run, more than 0")
        ->type_name("S")
        ->check(CLI::Range(0.001, 1e5))
        ->capture_default_str();
    app.add_option("--wall-limit", o.wall_limit,
                   "wall-clock seconds at which a run is killed (default: 2 x the time limit + 1); "
                   "a run killed there with CPU time under the limit is WALL, not TLE")
        ->type_name("S");
    app.add_option("--memory-limit", o.memory_limit_mib, "MiB of memory per run, 1..1048576")
        ->type_name("MIB")
        ->check(CLI::Range(1, 1 << 20))
        ->capture_default_str();
    app.add_option("--stack-limit", o.stack_limit_mib,
                   "MiB of stack per run, at most the memory limit (default: 64, or the memory "
                   "limit when less)")
        ->type_name("MIB")
        ->check(CLI::Range(1, 1 << 20));
    app.add_option("--expect", o.expects,
                   "NAME=SUBTASKS: solution NAME passes exactly these subtasks (comma list of " +
                       subtask_list() + ", or none); repeatable")
        ->type_name("NAME=SUBTASKS")
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_option("--points", o.points, "SUBTASK=P,...: points per subtask, for a score")
        ->type_name("SUBTASK=P,...");
    bool force_setrlimit = false;
    app.add_flag("--setrlimit", force_setrlimit,
                 "limit memory by setrlimit(RLIMIT_AS) even where a cgroup could be made (the "
                 "same as --sandbox=no-cgroup)");
    std::string mode = "full";
    app.add_option("--sandbox", mode,
                   "the parts of the sandbox runs may use: full (all this machine offers), "
                   "no-cgroup, no-namespaces or none")
        ->type_name("MODE")
        ->check(CLI::IsMember({"full", "no-cgroup", "no-namespaces", "none"}))
        ->capture_default_str();
    app.add_flag("--require-sandbox", o.require_sandbox,
                 "a part of the sandbox this machine does not offer is an error (exit 2)");
    bool json = false;
    std::string html;
    app.add_flag("--json", json, "print the findings as one JSON document in place of the table");
    app.add_option("--html", html, "also write the findings as one self-contained page to FILE")
        ->type_name("FILE");
    app.add_option("TESTDIR", o.test_dir, "directory of the tests")->required();
    app.add_option("SOLUTION", o.solutions, "executable files; a solution's name is its file name")
        ->required();
    int status = 0;
    if (!parse_options(app, argc, argv, status)) return status;
    o.jobs = common.jobs;
    o.tools_dir = common.tools;
    o.tool_timeout = common.timeout;
    parse_sandbox_mode(mode, o.sandbox);
    if (force_setrlimit && o.sandbox == sandbox_mode::full) o.sandbox = sandbox_mode::no_cgroup;
    o.stop = &stop_signal;

    judge_result r;
    std::string error;
    status = judge_tests(o, r, error);
    if (status >= 128) {
        print_stopped(r, json);
        std::string ignored;
        flush_standard_output(ignored);
        return status;
    }
    if (status != 0) {
        std::fprintf(stderr, "judge: %s\n", error.c_str());
        return status;
    }
    report_data report;
    report.dir = r.test_dir;
    report.tests = r.tests;
    report.skipped = r.skipped;
    for (const stale_answer& a : r.stale) report.stale_answers.push_back(a.name);
    for (const stale_answer& a : r.stale) report.stale_reasons.push_back(a.why);
    report.subtasks = summarise_subtasks(r.tests);
    report.duplicates = find_duplicates(r.tests);
    report.summary = judge_summary(r);
    if (json) {
        std::printf("%s\n", judge_json(r.data, report).dump(2).c_str());
    } else {
        print_judge(r, stdout);
    }
    if (!html.empty() && !replace_file(html, report_page(report, &r.data), error)) {
        std::fprintf(stderr, "judge: --html: %s\n", error.c_str());
        return 2;
    }
    if (!flush_standard_output(error)) {
        std::fprintf(stderr, "judge: %s\n", error.c_str());
        return 2;
    }
    return judge_exit_status(r.data);
}
