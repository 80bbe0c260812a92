// The ok tests of a report written into a new folder: its plan (each subtask's points and ok
// tests, the subtasks smallest first, as task statements number them, from the report's own
// membership) and the CSV layout, tests.csv, one record per ok test (RFC 4180), its subtasks in
// the report's order. The Kattis and CMS layouts are written by kit/package, from this plan,
// as the data part of its packages. Every test is written from its snapshot, read again and
// checked against the hash the report judged (read_checked of the model); a test that changed
// refuses the export. The file goes into a folder made by mkdtemp beside the target and
// renamed onto it at the end; any failure removes that folder; it is synced to the disk once
// (syncfs) before the rename. Cost: one read of each ok test. Verified by
// kit/publish/tests/publish_test.cpp, which reads the layout back.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>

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

bool plan_export(const report_data& report,
                 const std::vector<double>& points,
                 std::vector<export_group>& groups,
                 std::string& error) {
    std::map<std::string, std::size_t> ok_index;
    for (std::size_t i = 0; i < report.tests.size(); ++i)
        if (report.tests[i].ok()) ok_index.emplace(report.tests[i].name, i);

    groups.clear();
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
    if (!assign_points(groups, points, error)) return false;
    std::vector<export_group> kept;
    for (export_group& g : groups)
        if (!g.tests.empty()) kept.push_back(std::move(g));
    groups = std::move(kept);
    return true;
}

bool export_csv(const std::string& dir_given,
                const report_data& report,
                const std::vector<std::string>& answers,
                std::string& error) {
    const std::string dir = trimmed_dir(dir_given);
    if (!inputs_fit(dir, dir_given, report, answers, error) ||
        !folder_target_free(dir, true, "the export", error))
        return false;

    // The staged folder's name is short, whatever the length of the target's; it may replace an
    // empty folder.
    staged_folder stage;
    return stage.open(dir, error) && write_csv(stage.path(), report, answers, error) &&
           stage.commit("the export", true, error);
}
