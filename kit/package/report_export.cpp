// The data of a package alone (write_package_data of package.hpp) and the report's export
// through it (report_export.hpp).
#include "report_export.hpp"

#include <map>

#include "gate_table.hpp"
#include "package_files.hpp"
#include "text.hpp"

namespace package {

namespace {

// The name a report's test is written under: without a final ".in", which the formats add.
std::string data_name(const std::string& name) {
    const bool in = name.size() > 3 && name.compare(name.size() - 3, 3, ".in") == 0;
    return in ? name.substr(0, name.size() - 3) : name;
}

// The data input of the plan `groups`: the points per gate, each ok test once (in the report's
// order) with its subtasks, its checked snapshot and its answer.
bool data_of(const report_data& report,
             const std::vector<std::string>& answers,
             const std::vector<export_group>& groups,
             data_input& d,
             std::string& error) {
    d.points.assign(gate_count, 0);
    std::map<std::size_t, std::vector<int>> subtasks;  // report test -> its gates
    for (const export_group& g : groups) {
        d.points[g.gate] = g.points;
        for (std::size_t i : g.tests) subtasks[i].push_back(g.gate);
    }
    std::map<std::string, std::string> named;  // written name -> the report's
    for (const auto& [i, gates] : subtasks) {
        const test_result& t = report.tests[i];
        test_case c{data_name(t.name), "", answers[i], gates};
        const auto [it, fresh] = named.emplace(c.name, t.name);
        if (!fresh) {
            error = "tests " + display_name(it->second) + " and " + display_name(t.name) +
                    " would both be " + c.name + ".in";
            return false;
        }
        if (!read_checked(t, c.content, error)) return false;
        d.tests.push_back(std::move(c));
    }
    return true;
}

}  // namespace

bool write_package_data(data_format format,
                        const data_input& in,
                        const std::string& out,
                        std::string& error,
                        const package_options& options,
                        notes* said) {
    std::vector<written_test> samples, tests;
    notes local;
    std::vector<std::size_t> number;
    return check_data(in.points, in.samples, in.tests, options, samples, tests, error) &&
           write_staged_folder(
               out, {"the export", true, false}, said ? *said : local, error,
               [&](package_sink& sink, std::string& e) {
                   return format == data_format::kattis
                              ? write_kattis_data(sink, in.points, samples, tests, e)
                              : write_cms_data(sink, in.points, samples, tests, number, e);
               });
}

bool export_report(export_format format,
                   const std::string& dir,
                   const report_data& report,
                   const std::vector<std::string>& answers,
                   const std::vector<double>& points,
                   std::string& error,
                   const package_options& options,
                   notes* said) {
    if (format == export_format::csv) return export_csv(dir, report, answers, error);
    if (answers.size() != report.tests.size()) {
        error = "export: " + std::to_string(answers.size()) + " answers for " +
                std::to_string(report.tests.size()) + " tests";
        return false;
    }
    std::vector<export_group> groups;
    data_input d;
    return plan_export(report, points, groups, error) &&
           data_of(report, answers, groups, d, error) &&
           write_package_data(
               format == export_format::kattis ? data_format::kattis : data_format::cms, d, dir,
               error, options, said);
}

}  // namespace package
