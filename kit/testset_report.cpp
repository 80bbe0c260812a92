// testset_report [OPTIONS] TESTDIR: judges every test of TESTDIR with the four gates and the
// height probe, each test read once and that one snapshot given to all five, on --jobs threads
// with the rows in listing order. The whole report is built as data first (the tests, the
// skipped entries, each subtask's limits, the duplicates, the stale answers, the summary), then
// printed; --answers then writes the answers of the ok tests, all staged before any is renamed.
// Exit status: 0 every test ok, 1 a test not ok (or, with --strict, a MISSING limit, a warning,
// a skipped entry or a stale answer), 2 a usage or file error, an unreadable test included.
// Cost: five process runs and O(size) per test; memory: the largest test per job plus O(1) per
// test. Verified by kit/testset/tests/testset_report_test.cpp.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "cli.hpp"
#include "file_write.hpp"
#include "gate_table.hpp"
#include "jobs.hpp"
#include "judge.hpp"
#include "process_runner.hpp"
#include "progress.hpp"
#include "publish.hpp"
#include "test_check.hpp"
#include "test_files.hpp"
#include "text.hpp"

namespace {

const char command[] = "testset_report";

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
};

// The report as data, as the JSON document, the page and the exports take it.
using report_values = report_data;

std::string plural(std::size_t k, const char* one, const char* many) {
    return std::to_string(k) + " " + (k == 1 ? one : many);
}

// "8 tests: 6 ok, 1 DIFFER, 1 REJECTED; 2 with warnings; 1 entry skipped; 1 stale answer".
std::string summary_line(const report_values& r) {
    std::size_t count[6] = {0, 0, 0, 0, 0, 0}, warned = 0;
    for (const test_result& t : r.tests) {
        ++count[static_cast<int>(t.status)];
        if (!t.warnings.empty()) ++warned;
    }
    std::string s =
        plural(r.tests.size(), "test", "tests") + ": " + std::to_string(count[0]) + " ok";
    for (int k = 1; k < 6; ++k)
        if (count[k] > 0)
            s += ", " + std::to_string(count[k]) + " " + status_text(static_cast<test_status>(k));
    if (warned > 0) s += "; " + std::to_string(warned) + " with warnings";
    if (!r.skipped.empty()) s += "; " + plural(r.skipped.size(), "entry", "entries") + " skipped";
    if (!r.stale_answers.empty())
        s += "; " + plural(r.stale_answers.size(), "stale answer", "stale answers");
    return s;
}

// Lists and judges the test set. False with `error` when the directory cannot be read or holds
// no test.
bool build_report(const settings& s,
                  report_values& r,
                  std::vector<std::string>& stale_why,
                  std::string& error) {
    r.dir = s.dir;
    test_listing listing;
    if (!list_tests(s.dir, s.naming, listing, error)) return false;
    r.skipped = listing.skipped;
    if (listing.tests.empty()) {
        error = "no tests in " + escaped(s.dir);
        if (!listing.skipped.empty())
            error += " (" + plural(listing.skipped.size(), "entry", "entries") + " skipped)";
        return false;
    }
    const tool_set tools{s.common.tools};
    run_options limits;
    limits.wall_seconds = s.common.timeout;
    r.tests.resize(listing.tests.size());
    progress_line progress("tests", listing.tests.size());
    run_in_order(
        listing.tests.size(), s.common.jobs,
        [&](std::size_t i) {
            const listed_test& lt = listing.tests[i];
            std::string content, why;
            if (!read_test(lt, content, why)) {
                test_result& t = r.tests[i];
                t.name = lt.name;
                t.path = lt.path;
                t.status = test_status::unreadable;
                t.read_error = why;
                t.notes = why;
                return;
            }
            r.tests[i] = check_test(lt.name, lt.path, content, tools, limits);
        },
        [&](std::size_t) {
            progress.advance();
            return true;
        });
    progress.clear();
    r.subtasks = summarise_subtasks(r.tests);
    r.duplicates = find_duplicates(r.tests);
    for (const stale_answer& a :
         find_stale_answers(listing.answers, s.naming, r.tests, !s.answers)) {
        r.stale_answers.push_back(a.name);
        stale_why.push_back(a.why);
    }
    r.summary = summary_line(r);
    return true;
}

void print_table(const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::size_t> w;
    for (const auto& row : rows) {
        if (w.size() < row.size()) w.resize(row.size(), 0);
        for (std::size_t c = 0; c < row.size(); ++c) w[c] = std::max(w[c], row[c].size());
    }
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            if (c + 1 < row.size()) line += std::string(w[c] - row[c].size() + 2, ' ');
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        std::printf("%s\n", line.c_str());
    }
}

void print_rows(const report_values& r) {
    std::vector<std::vector<std::string>> rows = {
        {"test", "n", "height", "subtasks", "sum", "check", "notes"}};
    for (const test_result& t : r.tests) {
        std::string subtasks;
        for (int g = 0; g < gate_count; ++g)
            if (t.in_subtask(g))
                subtasks += std::string(subtasks.empty() ? "" : " ") + gate_table[g].subtask;
        const bool shown = t.status == test_status::ok || t.status == test_status::invalid;
        std::string notes = t.notes;
        if (!t.warnings.empty()) {
            std::string w;
            for (const std::string& x : t.warnings) w += (w.empty() ? "" : ", ") + x;
            notes += (notes.empty() ? "" : "; ") + std::string("warning: ") + w;
        }
        rows.push_back({escaped(t.name), t.n_known ? std::to_string(t.n) : "-",
                        t.height_known ? std::to_string(t.height) : "-",
                        subtasks.empty() ? "none" : subtasks, shown && !t.sum.empty() ? t.sum : "-",
                        status_text(t.status), notes});
    }
    print_table(rows);
}

void print_subtasks(const report_values& r) {
    for (const subtask_summary& s : r.subtasks) {
        const gate_constants& g = gate_table[s.gate];
        std::printf("\nsubtask %s (%s, %sn <= %lld): %s\n", g.subtask, g.name,
                    g.shape == gate_shape::perfect_binary ? "perfect binary trees, " : "",
                    static_cast<long long>(g.bound),
                    plural(s.tests.size(), "test", "tests").c_str());
        std::vector<std::vector<std::string>> rows;
        for (const subtask_limit& l : s.limits) {
            std::string what = l.reached ? escaped(l.test) : l.largest;
            if (l.reached && l.more > 0) what += " and " + std::to_string(l.more) + " more";
            std::vector<std::string> row = {"  " + l.label, l.reached ? "yes" : "MISSING", what};
            if (!l.reached) row.push_back("make one: " + l.how_to_reach);
            rows.push_back(std::move(row));
        }
        print_table(rows);
    }
}

void print_report(const report_values& r, const std::vector<std::string>& stale_why) {
    print_rows(r);
    if (!r.skipped.empty()) {
        std::printf("\nskipped (not tests):\n");
        for (const skipped_entry& e : r.skipped)
            std::printf("  %s: %s\n", escaped(e.name).c_str(), e.reason.c_str());
    }
    print_subtasks(r);
    std::printf("\nduplicates:%s\n", r.duplicates.empty() ? " none" : "");
    for (const duplicate_group& d : r.duplicates) {
        std::string names;
        for (const std::string& n : d.names) names += (names.empty() ? "" : ", ") + escaped(n);
        std::printf("  %s: %s\n", names.c_str(),
                    d.same_bytes ? "byte for byte" : "same after normalising white space");
    }
    if (!r.stale_answers.empty()) {
        std::printf("\nstale answers:\n");
        for (std::size_t i = 0; i < r.stale_answers.size(); ++i)
            std::printf("  %s: %s\n", escaped(r.stale_answers[i]).c_str(), stale_why[i].c_str());
    }
    std::printf("\n%s\n", r.summary.c_str());
}

// Stages the answer of every ok test, then renames them all; on a failure before the renames no
// answer has changed. Prints "answers: K written (NAME.out)" on `out`; false with `error`
// otherwise.
bool write_answers(const settings& s, const report_values& r, std::FILE* out, std::string& error) {
    staged_files files;
    std::size_t k = 0;
    for (const test_result& t : r.tests) {
        if (!t.ok()) continue;
        if (!files.stage(s.dir + "/" + s.naming.answer_name(t.name), t.sum + "\n", error)) {
            error += "; no answer was changed";
            return false;
        }
        ++k;
    }
    if (!files.commit(error)) return false;
    std::fprintf(out, "answers: %zu written (%s)\n", k, s.naming.answer_name("NAME").c_str());
    return true;
}

int exit_status(const settings& s, const report_values& r) {
    bool all_ok = true, unreadable = false,
         remarks = !r.skipped.empty() || !r.stale_answers.empty();
    for (const test_result& t : r.tests) {
        all_ok = all_ok && t.ok();
        unreadable = unreadable || t.status == test_status::unreadable;
        remarks = remarks || !t.warnings.empty();
    }
    for (const subtask_summary& st : r.subtasks)
        for (const subtask_limit& l : st.limits) remarks = remarks || !l.reached;
    if (unreadable) return 2;
    if (!all_ok) return 1;
    return s.strict && remarks ? 1 : 0;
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
    add_common_options(app, s.common, argv[0]);
    std::string form;
    CLI::Option* answers = app.add_flag(
        "--answers{.out}", form,
        "write the answer of every ok test: --answers gives NAME.out, --answers=SUFFIX gives "
        "NAME + SUFFIX, --answers=FROM:TO replaces the extension (--answers=.in:.ans: 01.in "
        "gives 01.ans)");
    app.add_flag("--strict", s.strict,
                 "exit 1 also when a limit is MISSING, a row has a warning, an entry was "
                 "skipped or an answer is stale");
    app.add_flag("--json", s.json, "print the report as one JSON document in place of the table");
    app.add_option("--html", s.html, "also write the report as one self-contained page to FILE")
        ->type_name("FILE");
    app.add_option("--export", s.export_to,
                   "write the ok tests and their answers into the new folder DIR in a judge "
                   "system's layout: kattis, cms or csv")
        ->type_name("FORMAT DIR")
        ->expected(2);
    std::string points;
    app.add_option("--points", points,
                   "points per subtask for --export, SUBTASK=P,... (default: equal shares of "
                   "100)")
        ->type_name("SUBTASK=P,...");
    app.add_option("TESTDIR", s.dir, "the directory of the tests")->required();
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--answers=") {
            std::string error;
            answer_naming::parse("", s.naming, error);
            std::fprintf(stderr, "%s: --answers: %s\n", command, error.c_str());
            status = 2;
            return false;
        }
    }
    if (!parse_options(app, argc, argv, status)) return false;
    s.answers = answers->count() > 0;
    std::string error;
    if (!answer_naming::parse(s.answers ? form : ".out", s.naming, error)) {
        std::fprintf(stderr, "%s: --answers: %s\n", command, error.c_str());
        status = 2;
        return false;
    }
    if (!s.export_to.empty() && !parse_export_format(s.export_to[0], s.format)) {
        std::fprintf(stderr, "%s: --export: unknown format '%s' (kattis, cms or csv)\n", command,
                     s.export_to[0].c_str());
        status = 2;
        return false;
    }
    if (!points.empty() && !parse_points(points, s.points_per_gate, error)) {
        std::fprintf(stderr, "%s: --points: %s\n", command, error.c_str());
        status = 2;
        return false;
    }
    if (!tools_present(command, s.common)) {
        status = 2;
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    start_command();
    settings s;
    int status = 0;
    if (!parse_command_line(argc, argv, s, status)) return status;
    report_values r;
    std::vector<std::string> stale_why;
    std::string error;
    if (!build_report(s, r, stale_why, error)) {
        std::fprintf(stderr, "%s: %s\n", command, error.c_str());
        return 2;
    }
    if (s.json) {
        std::printf("%s\n", report_json(r).dump(2).c_str());
    } else {
        print_report(r, stale_why);
    }
    // The report is out before any answer is written: a failure below loses no row.
    if (!flush_standard_output(error)) {
        std::fprintf(stderr, "%s: %s%s\n", command, error.c_str(),
                     s.answers ? "; no answer was written" : "");
        return 2;
    }
    if (s.answers &&
        (!write_answers(s, r, s.json ? stderr : stdout, error) || !flush_standard_output(error))) {
        std::fprintf(stderr, "%s: %s\n", command, error.c_str());
        return 2;
    }
    if (!s.html.empty() && !replace_file(s.html, report_page(r), error)) {
        std::fprintf(stderr, "%s: --html: %s\n", command, error.c_str());
        return 2;
    }
    if (!s.export_to.empty()) {
        std::vector<std::string> answers;
        for (const test_result& t : r.tests) answers.push_back(t.ok() ? t.sum + "\n" : "");
        if (!export_tests(s.format, s.export_to[1], r, answers, s.points_per_gate, error)) {
            std::fprintf(stderr, "%s: --export: %s\n", command, error.c_str());
            return 2;
        }
    }
    return exit_status(s, r);
}
