// judge [options] TESTDIR SOLUTION...: runs each solution on every test of TESTDIR with CPU
// time, memory and stack limits, gives each run a verdict against gate_full's answer, and
// prints the solution-by-subtask table, the failed runs, the expectations (--expect) and the
// time-limit margins, ending with a one-line summary (--json: one JSON document instead;
// --html FILE: also the page). Exit status: 0 when every expectation is
// met (or none is given), 1 when one is not, 2 on usage or file errors. Cost: the report's
// five tool runs per test plus one run per solution and test. Verified by
// kit/judge/tests/judge_test.cpp.
#include <cstdio>
#include <string>
#include <vector>

#include "cli.hpp"
#include "file_write.hpp"
#include "judge.hpp"
#include "process_runner.hpp"
#include "publish.hpp"

int judge_command(int argc, char** argv) {
    start_command();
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
    app.add_option("--memory-limit", o.memory_limit_mib, "MiB of memory per run, 1..1048576")
        ->type_name("MIB")
        ->check(CLI::Range(1, 1 << 20))
        ->capture_default_str();
    app.add_option("--stack-limit", o.stack_limit_mib,
                   "MiB of stack per run, 1..1048576 (default: the memory limit)")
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
    app.add_flag("--setrlimit", o.force_setrlimit,
                 "limit memory by setrlimit(RLIMIT_AS) even where a cgroup v2 could be made");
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

    judge_result r;
    std::string error;
    status = judge_tests(o, r, error);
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
