// treekit report [OPTIONS] TESTDIR: judges every test of TESTDIR with the four gates and the
// height probe, each test read once and that one snapshot given to all five, on --jobs threads
// with the rows in listing order. The whole report is built as data first (the tests, the
// skipped entries, each subtask's limits, the duplicates, the stale answers, the summary), then
// printed (print_report, kit/publish/report_print.hpp); --answers then writes the answers of the ok
// tests, all staged before any is renamed. Exit status: 0 every test ok, 1 a test not ok (or, with
// --strict, a MISSING limit, a warning, a skipped entry or a stale answer), 2 a usage or file
// error, an unreadable test included. Cost: five process runs and O(size) per test; memory: the
// largest test per job plus O(1) per test. Verified by kit/testset/tests/testset_report_test.cpp.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli.hpp"
#include "exit_status.hpp"
#include "file_write.hpp"
#include "gate_table.hpp"
#include "process_runner.hpp"
#include "publish.hpp"
#include "report_export.hpp"
#include "report_print.hpp"
#include "stop_signal.hpp"
#include "test_check.hpp"
#include "test_files.hpp"
#include "test_set.hpp"
#include "text.hpp"

namespace {

// The name the command speaks as, in its help and its messages, whichever name started it.
const char command[] = "treekit report";

struct settings {
    common_options common;
    std::string dir;
    bool answers = false;
    answer_naming naming;
    bool strict = false;
    bool json = false;                   // the report as one JSON document, not the table
    std::string html;                    // "" or the page's file
    std::vector<std::string> export_to;  // "" or FORMAT DIR
    export_format format = export_format::csv;
    std::vector<double> points_per_gate;  // --points, per gate of the gate table
    package::package_options exporting;   // --canonical
};

// Writes the answers (see write_answers) and says so: "answers: K written (NAME.out)" on `out`,
// each test that changed since it was checked on standard error. False with `error` when a
// write failed or a test changed.
bool answer_tests(const settings& s, const report_data& r, std::FILE* out, std::string& error) {
    answers_written w;
    if (!write_answers(r, s.naming, w, error)) return false;
    std::fprintf(out, "answers: %zu written (%s)\n", w.written,
                 s.naming.answer_name("NAME").c_str());
    for (const std::string& why : w.not_written)
        std::fprintf(stderr, "%s: no answer written: %s\n", command, why.c_str());
    if (w.not_written.empty()) return true;
    error = counted(w.not_written.size(), "test", "tests") + " changed during the run";
    return false;
}

// Refuses the export when an ok test changed since it was checked.
bool unchanged(const report_data& r, std::string& error) {
    for (const test_result& t : r.tests) {
        std::string content;
        if (t.ok() && !read_checked(t, content, error)) return false;
    }
    return true;
}

// The raw text of the options that settings take parsed, and whether they were given.
struct raw_options {
    std::string answers_form, points;
    CLI::Option* answers = nullptr;
    CLI::Option* html = nullptr;
};

void add_report_options(CLI::App& app, settings& s, raw_options& raw, const char* argv0) {
    add_common_options(app, s.common, argv0);
    raw.answers = app.add_flag(
        "--answers{.out}", raw.answers_form,
        "write the answer of every ok test: --answers gives NAME.out, --answers=SUFFIX gives "
        "NAME + SUFFIX, --answers=FROM:TO replaces the extension (--answers=.in:.ans: 01.in "
        "gives 01.ans)");
    app.add_flag("--strict", s.strict,
                 "exit 1 also when a limit is MISSING, a row has a warning, an entry was "
                 "skipped or an answer is stale");
    app.add_flag("--json", s.json, "print the report as one JSON document in place of the table");
    raw.html =
        app.add_option("--html", s.html, "also write the report as one self-contained page to FILE")
            ->type_name("FILE");
    app.add_option("--export", s.export_to,
                   "write the ok tests and their answers into the new folder DIR in a judge "
                   "system's layout: kattis, cms or csv")
        ->type_name("FORMAT DIR")
        ->expected(2);
    app.add_option("--points", raw.points,
                   "points per subtask for --export, SUBTASK=P,...; the subtasks left out share "
                   "what the named ones leave of 100")
        ->type_name("SUBTASK=P,...");
    app.add_flag("--canonical", s.exporting.canonical,
                 "--export writes a test that is not in canonical form canonically (kattis "
                 "and cms refuse it otherwise)");
    app.add_option("TESTDIR", s.dir, "the directory of the tests")->required();
}

// Prints "treekit report: OPTION: what" and gives the usage error's status.
bool refuse(const char* option, const std::string& what, int& status) {
    std::fprintf(stderr, "%s: %s: %s\n", command, option, what.c_str());
    status = code(exit_code::usage);
    return false;
}

// The options' values that need more than CLI11's parsing, checked into `s`.
bool check_settings(settings& s, const raw_options& raw, int& status) {
    s.answers = raw.answers->count() > 0;
    if (raw.html->count() > 0 && s.html.empty()) {
        status = report_usage_error(command, "--html: the FILE name is empty");
        return false;
    }
    std::string error;
    if (!answer_naming::parse(s.answers ? raw.answers_form : ".out", s.naming, error))
        return refuse("--answers", error, status);
    if (!s.export_to.empty() && !parse_export_format(s.export_to[0], s.format))
        return refuse("--export", "unknown format '" + s.export_to[0] + "' (kattis, cms or csv)",
                      status);
    if (!raw.points.empty() && !parse_export_points(raw.points, s.points_per_gate, error))
        return refuse("--points", error, status);
    if (!tools_present(command, s.common)) {
        status = code(exit_code::file_error);
        return false;
    }
    return true;
}

// Parses the command line into `s`; false with the exit status in `status` when the command
// should not go on (--help, or a usage error).
bool parse_command_line(int argc, char** argv, settings& s, int& status) {
    CLI::App app{
        "Runs the " + gate_count_word() + " gates and " + probe_name +
            " on every test of TESTDIR (its regular files in "
            "natural order; hidden files and answer files left out) and prints one row per test, "
            "each subtask's limits, the duplicates and the stale answers.\n"
            "Exit status: 0 every test ok, 1 a test not ok (with --strict also a MISSING limit, a "
            "warning, a skipped entry or a stale answer), 2 a usage or file error or an "
            "unreadable test.",
        command};
    raw_options raw;
    add_report_options(app, s, raw, argv[0]);
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--answers=") {
            std::string error;
            answer_naming::parse("", s.naming, error);
            return refuse("--answers", error, status);
        }
    }
    return parse_options(app, argc, argv, status) && check_settings(s, raw, status);
}

// The folder `path` is in ("." for a bare name; trailing slashes left out).
std::string folder_of(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Removes what a killed run staged and left in the folders this run writes to, and says so on
// standard error.
void clean_leftovers(const settings& s) {
    std::vector<std::string> folders;
    if (s.answers) folders.push_back(s.dir);
    if (!s.html.empty()) folders.push_back(folder_of(s.html));
    if (!s.export_to.empty()) folders.push_back(folder_of(s.export_to[1]));
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    for (const std::string& f : folders) {
        std::vector<std::string> removed;
        std::string error;
        if (!remove_leftovers(f, removed, error))
            std::fprintf(stderr, "%s: %s\n", command, error.c_str());
        for (const std::string& name : removed)
            std::fprintf(stderr, "%s: removed %s/%s, left by a run that was killed\n", command,
                         display_name(f).c_str(), display_name(name).c_str());
    }
}

}  // namespace

int testset_report_command(int argc, char** argv) {
    start_command();
    settings s;
    int status = code(exit_code::ok);
    if (!parse_command_line(argc, argv, s, status)) return status;
    stop_cleanly_on_signals();
    clean_leftovers(s);
    report_options o;
    o.naming = s.naming;
    o.check_answer_contents = !s.answers;
    o.tools = tool_set{s.common.tools};
    o.limits.wall_seconds = s.common.timeout;
    o.jobs = s.common.jobs;
    report_data r;
    std::string error;
    if (!build_report(s.dir, o, r, error)) {
        return report_failure(command, error);
    }
    if (s.json) {
        std::printf("%s\n", report_json(r).dump(2).c_str());
    } else {
        print_report(r);
    }
    // The report is out before any answer is written: a failure below loses no row.
    if (!flush_standard_output(error)) {
        std::fprintf(stderr, "%s: %s%s\n", command, error.c_str(),
                     s.answers ? "; no answer was written" : "");
        return code(exit_code::lost_output);
    }
    if (s.answers &&
        (!answer_tests(s, r, s.json ? stderr : stdout, error) || !flush_standard_output(error))) {
        return report_failure(command, error);
    }
    if (!s.html.empty() && !replace_file(s.html, report_page(r), error)) {
        std::fprintf(stderr, "%s: --html: %s\n", command, error.c_str());
        return code(exit_code::file_error);
    }
    if (!s.export_to.empty()) {
        if (!unchanged(r, error) ||
            !package::export_report(s.format, s.export_to[1], r, answer_lines(r), s.points_per_gate,
                                    error, s.exporting)) {
            std::fprintf(stderr, "%s: --export: %s\n", command, error.c_str());
            return code(exit_code::file_error);
        }
    }
    return report_exit_status(r, s.strict);
}
