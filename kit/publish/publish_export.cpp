// The ok tests and their answers written into a new folder in a judge system's layout:
//   kattis  data/testdata.yaml, data/secret/testdata.yaml and data/secret/subtaskK-NAME/
//           {testdata.yaml, TEST.in, TEST.ans}, as the Kattis problem package format (legacy
//           version, its sections on test data groups and on the default grader) describes
//           them (publish_kattis.cpp);
//   cms     input/inputK.txt, output/outputK.txt and gen/GEN with a "#ST: P" line opening each
//           subtask, as CMS's Italian import format (its YAML loader) reads them: points that
//           add up to 100, cases numbered so that CMS's string order of their names is GEN's;
//   csv     tests.csv, one record per ok test (RFC 4180), its subtasks in the report's order.
// The subtasks come from the report's own membership; the layouts write them smallest first
// (the reverse of the gate table's order), as task statements number them. Every test is
// written from its snapshot, read again and checked against the hash the report judged
// (read_checked of the model); a test that changed refuses the export. Every file goes into a
// folder made by mkdtemp beside the target and renamed onto it at the end; any failure removes
// that folder; it is synced to the disk once (syncfs) before the rename. Cost: one read of
// each ok test plus one write per copy (a link per repeat in Kattis). Verified by
// kit/publish/tests/publish_test.cpp, which reads each layout back.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "cms_cases.hpp"
#include "file_write.hpp"
#include "gate_table.hpp"
#include "publish.hpp"
#include "publish_plan.hpp"
#include "text.hpp"

namespace fs = std::filesystem;

namespace {

// `dir` without trailing slashes ("/" stays).
std::string trimmed_dir(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

// True when `dir` may become the export: absent, or an empty folder that is no link.
bool target_free(const std::string& dir, std::string& error) {
    struct stat st;
    if (::lstat(dir.c_str(), &st) != 0) {
        if (errno == ENOENT) return true;
        error = "cannot use " + dir + ": " + error_text(errno);
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        error = dir + " is a symbolic link";
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = dir + " exists and is not a folder";
        return false;
    }
    std::error_code ec;
    if (!fs::is_empty(dir, ec) || ec) {
        error = ec ? "cannot read " + dir + ": " + ec.message() : dir + " exists and is not empty";
        return false;
    }
    return true;
}

// The subtasks to export, smallest first, with their points and ok tests; those without an ok
// test and without points are left out. When `scored`, false with `error` as assign_points.
bool plan_groups(const report_data& report,
                 const std::vector<double>& points,
                 bool scored,
                 std::vector<export_group>& groups,
                 std::string& error) {
    std::map<std::string, std::size_t> ok_index;
    for (std::size_t i = 0; i < report.tests.size(); ++i)
        if (report.tests[i].ok()) ok_index.emplace(report.tests[i].name, i);

    for (auto s = report.subtasks.rbegin(); s != report.subtasks.rend(); ++s) {
        if (s->gate < 0 || s->gate >= gate_count) continue;
        export_group g;
        g.gate = s->gate;
        for (const std::string& name : s->tests) {
            auto it = ok_index.find(name);
            if (it != ok_index.end()) g.tests.push_back(it->second);
        }
        groups.push_back(std::move(g));
    }
    if (scored && !assign_points(groups, points, error)) return false;
    std::vector<export_group> kept;
    for (export_group& g : groups)
        if (!g.tests.empty()) kept.push_back(std::move(g));
    groups = std::move(kept);
    return true;
}

bool cms_points_fit(const std::vector<export_group>& groups, std::string& error) {
    double total = 0;
    for (const export_group& g : groups) {
        if (g.points != std::floor(g.points)) {
            error = "cms takes whole points; subtask " + std::string(gate_table[g.gate].subtask) +
                    " has " + number_text(g.points);
            return false;
        }
        total += g.points;
    }
    if (total != 100) {
        error =
            "cms takes subtasks whose points add up to 100; these add up to " + number_text(total);
        return false;
    }
    return true;
}

bool write_cms(const std::string& root,
               const report_data& report,
               const std::vector<std::string>& answers,
               const std::vector<export_group>& groups,
               const export_options& options,
               std::string& error) {
    if (!make_dir(root + "/input", error) || !make_dir(root + "/output", error) ||
        !make_dir(root + "/gen", error))
        return false;
    std::string gen =
        "# Each #ST line opens a subtask with its points; each line after it is one test case\n"
        "# (the number of its input and output files, then the name of the test it was exported\n"
        "# from).\n";
    std::size_t cases = 0;
    for (const export_group& g : groups) cases += g.tests.size();
    const std::vector<std::size_t> number = cms_case_numbers(cases);
    std::size_t k = 0;
    std::map<std::size_t, std::vector<std::size_t>> numbers;  // test -> its case numbers
    for (const export_group& g : groups) {
        gen += "#ST: " + number_text(g.points) + "\n";
        for (std::size_t i : g.tests) {
            gen +=
                std::to_string(number[k]) + " # test " + display_name(report.tests[i].name) + "\n";
            numbers[i].push_back(number[k++]);
        }
    }
    std::string content, canonical;
    for (const auto& [i, ks] : numbers) {
        if (!read_checked(report.tests[i], content, error)) return false;
        if (options.canonical && canonical_text(content, canonical)) content = canonical;
        for (std::size_t c : ks)
            if (!write_new_file(root + "/input/input" + std::to_string(c) + ".txt", content,
                                error) ||
                !write_new_file(root + "/output/output" + std::to_string(c) + ".txt", answers[i],
                                error))
                return false;
    }
    return write_new_file(root + "/gen/GEN", gen, error);
}

// One CSV field, quoted when it holds a comma, a quote or a line break (RFC 4180).
std::string csv_field(const std::string& s) {
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string q = "\"";
    for (char c : s) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

// One record per ok test, its subtasks in the report's order, from its checked snapshot.
bool write_csv(const std::string& root,
               const report_data& report,
               const std::vector<std::string>& answers,
               std::string& error) {
    std::string out = "name,n,height,subtasks,answer\r\n", content;
    for (std::size_t i = 0; i < report.tests.size(); ++i) {
        const test_result& t = report.tests[i];
        if (!t.ok()) continue;
        if (!read_checked(t, content, error)) return false;
        std::string subs;
        for (const subtask_summary& s : report.subtasks)
            if (s.gate >= 0 && s.gate < gate_count &&
                std::find(s.tests.begin(), s.tests.end(), t.name) != s.tests.end())
                subs += (subs.empty() ? "" : " ") + std::string(gate_table[s.gate].subtask);
        std::string answer(first_line(answers[i]));
        out += csv_field(display_name(t.name)) + "," + (t.n_known ? std::to_string(t.n) : "") +
               "," + (t.height_known ? std::to_string(t.height) : "") + "," + csv_field(subs) +
               "," + csv_field(answer) + "\r\n";
    }
    return write_new_file(root + "/tests.csv", out, error);
}

}  // namespace

bool parse_export_format(const std::string& name, export_format& f) {
    if (name == "kattis")
        f = export_format::kattis;
    else if (name == "cms")
        f = export_format::cms;
    else if (name == "csv")
        f = export_format::csv;
    else
        return false;
    return true;
}

namespace {

// Refuses what no layout can write: a bad target, answers that do not match the tests.
bool inputs_fit(const std::string& dir,
                const std::string& dir_given,
                const report_data& report,
                const std::vector<std::string>& answers,
                std::string& error) {
    if (dir.empty() || dir == "/") {
        error = "cannot export into '" + dir_given + "'";
        return false;
    }
    if (answers.size() != report.tests.size()) {
        error = "export: " + std::to_string(answers.size()) + " answers for " +
                std::to_string(report.tests.size()) + " tests";
        return false;
    }
    for (std::size_t i = 0; i < report.tests.size(); ++i)
        if (report.tests[i].ok() && answers[i].empty()) {
            error = "no answer for " + display_name(report.tests[i].name);
            return false;
        }
    return true;
}

}  // namespace

bool export_tests(export_format f,
                  const std::string& dir_given,
                  const report_data& report,
                  const std::vector<std::string>& answers,
                  const std::vector<double>& points,
                  std::string& error,
                  const export_options& options) {
    const std::string dir = trimmed_dir(dir_given);
    std::vector<export_group> groups;
    std::map<std::size_t, std::string> bases;
    if (!inputs_fit(dir, dir_given, report, answers, error) ||
        !plan_groups(report, points, f != export_format::csv, groups, error) ||
        (f == export_format::kattis && !kattis_bases(report, groups, bases, error)) ||
        (f == export_format::cms && !cms_points_fit(groups, error)) || !target_free(dir, error))
        return false;

    // The staged folder's name is short, whatever the length of the target's; it may replace an
    // empty folder.
    staged_folder stage;
    if (!stage.open(dir, error)) return false;
    const std::string& temp = stage.path();
    return (f == export_format::kattis
                ? write_kattis(temp, report, answers, groups, bases, options, error)
            : f == export_format::cms ? write_cms(temp, report, answers, groups, options, error)
                                      : write_csv(temp, report, answers, error)) &&
           stage.commit("the export", true, error);
}
