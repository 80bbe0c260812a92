// treekit init's work (init_folder.hpp). Cost: a few reports on the plan's tests (about a
// second). Verified by kit/problem/tests/problem_build_test.cpp.
#include "init_folder.hpp"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "file_write.hpp"
#include "gate_table.hpp"
#include "init_files.hpp"
#include "problem.hpp"
#include "process_runner.hpp"
#include "text.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The gen arguments of each MISSING limit's command in a report document, "chain 500 1".
std::vector<std::string> missing_commands(const json& report) {
    // Collected in report order and with repeats, since several limits may name the same command;
    // make_plan drops the repeats.
    std::vector<std::string> out;
    for (const json& s : report.at("subtasks"))
        for (const json& l : s.at("limits")) {
            if (l.at("reached").get<bool>()) continue;
            const std::vector<std::string> w = words_of(plan_form(l.value("how_to_reach", "")));
            // Drops a leading `gen`, so "gen chain 500 1" becomes "chain 500 1"; make_plan and
            // problem_yaml put the word back themselves.
            const std::size_t from = !w.empty() && w[0] == "gen" ? 1 : 0;
            std::string args;
            for (std::size_t i = from; i < w.size(); ++i) args += (args.empty() ? "" : " ") + w[i];
            // A limit that comes with no command adds nothing, so each entry of the plan has at
            // least one word, which problem_yaml relies on for `w[0]`.
            if (!args.empty()) out.push_back(args);
        }
    return out;
}

// Runs this program again in one of two ways: with `doc` null its output goes to `path` through a
// staged file, otherwise it is captured and parsed into `doc` and `path` is unused.
bool run_to_file(const std::vector<std::string>& argv,
                 const std::string& path,
                 json* doc,
                 std::string& error) {
    run_options o;
    o.wall_seconds = 600;
    o.capture_bytes = std::size_t{1} << 28;
    staged_output file;
    if (!doc) {
        if (!file.open(path, error)) return false;
        o.out = stdout_target::descriptor, o.out_fd = file.fd();
    }
    const run_outcome r = run_program(argv, "", o);
    // A report may exit with status 1 and still have its output parsed; for a gen run any failure
    // returns here, before the commit, so no partial test is put at `path`.
    if (!r.exited_ok() && !(doc && r.exited() && r.exit_status == 1)) {
        error = "treekit " + argv[1] + " failed (" + how_it_ended(r, o) +
                "): " + std::string(first_line(r.err));
        return false;
    }
    if (!doc) return file.commit(error);
    try {
        if (doc) *doc = json::parse(r.out);
    } catch (const json::exception& e) {
        return error = std::string("the report: ") + e.what(), false;
    }
    return true;
}

// The plan: `gen` arguments reaching every limit, in the order the report names them.
bool make_plan(const std::string& scratch, std::vector<std::string>& plan, std::string& error) {
    if (!replace_file(scratch + "/00", init_sample, error)) return false;
    // A new test changes what the next report finds missing, hence the rounds. One that adds
    // nothing ends the loop, and eight is the bound.
    for (int round = 0; round < 8; ++round) {
        json report;
        if (!run_to_file({self_path(), "report", "--json", scratch}, "", &report, error))
            return false;
        bool added = false;
        for (const std::string& c : missing_commands(report)) {
            // Skips commands already in the plan, from this round or an earlier one, so a limit
            // that keeps naming the same command cannot keep the loop going.
            if (std::find(plan.begin(), plan.end(), c) != plan.end()) continue;
            plan.push_back(c);
            added = true;
            std::vector<std::string> argv{self_path(), "gen"};
            for (const std::string& w : words_of(c)) argv.push_back(w);
            char name[16];
            // Numbered after the push, so the first test is 01 and the sample's 00 is never
            // overwritten.
            std::snprintf(name, sizeof name, "%02zu", plan.size());
            if (!run_to_file(argv, scratch + "/" + name, nullptr, error)) return false;
        }
        if (!added) return true;
    }
    return true;
}

std::vector<std::pair<std::string, int>> init_points_by_subtask() {
    std::vector<std::pair<std::string, int>> points;
    // Pairs the two tables by index; the static_assert beside init_points keeps their lengths
    // equal.
    for (int g = 0; g < gate_count; ++g) points.emplace_back(gate_table[g].subtask, init_points[g]);
    return points;
}

std::string problem_yaml(const std::string& name, const std::vector<std::string>& plan) {
    std::string y =
        "# The problem folder of treekit (treekit build DIR makes what this names).\n"
        "name: " +
        name +
        "\n"
        "title: " +
        std::string(init_title) +
        "\n"
        "time_limit: 1      # CPU seconds per run\n"
        "memory_limit: 256  # MiB per run\n"
        "points:            # per subtask, adding up to 100\n";
    for (const auto& [subtask, points] : init_points_by_subtask())
        y += "  \"" + subtask + "\": " + std::to_string(points) + "\n";
    y += "# compile:          # the defaults; {source} and {binary} are replaced\n"
         "#   cpp: c++ -std=c++17 -O2 -o {binary} {source}\n"
         "#   c: cc -O2 -o {binary} {source}\n"
         "sample:\n"
         "  00-sample: file samples/sample.txt\n"
         "# NAME: gen FAMILY N SEED [LABELS] | file PATH | PROGRAM ARG... (run in this folder)\n"
         "tests:\n";
    for (std::size_t k = 0; k < plan.size(); ++k) {
        const std::vector<std::string> w = words_of(plan[k]);
        // Cuts the family at a colon, if it has one, to keep the colon out of the test's name,
        // which is a YAML key.
        std::string family = w[0].substr(0, w[0].find(':'));
        char test[80];
        // The name is number, family, size and, if given, the fourth word; the seed is left out.
        // The first entry "chain 500 1" becomes 01-chain-500. The number in front keeps names
        // distinct when the rest is equal.
        std::snprintf(test, sizeof test, "%02zu-%s-%s%s%s", k + 1, family.c_str(),
                      w.size() > 1 ? w[1].c_str() : "", w.size() > 3 ? "-" : "",
                      w.size() > 3 ? w[3].c_str() : "");
        y += "  " + std::string(test) + ": gen " + plan[k] + "\n";
    }
    return y;
}

}  // namespace

// Each step runs only while `ok` holds, so the first failure keeps its message and the later files
// are not written; files already written stay.
bool init_folder(const std::string& dir, std::vector<std::string>& plan, std::string& error) {
    std::error_code ec;
    if (fs::exists(dir, ec) && !(fs::is_directory(dir, ec) && fs::is_empty(dir, ec)))
        return error = dir + " is not empty; init writes only a new folder", false;
    const std::string scratch = dir + "/.treekit/init";
    // create_directories returns false without an error when the folder is already there, so `!ec`
    // counts that as success.
    bool ok = fs::create_directories(scratch, ec) || !ec;
    for (const char* sub : {"samples", "solutions", "statement"})
        ok = ok && (fs::create_directories(dir + "/" + sub, ec) || !ec);
    if (!ok) error = "cannot make " + dir + ": " + ec.message();
    ok = ok && make_plan(scratch, plan, error);
    // Runs whether or not the plan succeeded, and only after make_plan, whose tests live below
    // this folder. The plan keeps just their commands.
    fs::remove_all(dir + "/.treekit", ec);
    fs::path folder = fs::absolute(dir).lexically_normal();
    // A path ending in a slash has an empty file name, so for "x/demo/" the name comes from the
    // parent path and is "demo".
    std::string name = (folder.has_filename() ? folder : folder.parent_path()).filename().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '-';
    // A name must not be empty or start with a dash: a folder ".x" has become "-x" above and ends
    // as "problem-x".
    if (name.empty() || name[0] == '-') name = "problem" + name;
    ok = ok && replace_file(dir + "/problem.yaml", problem_yaml(name, plan), error) &&
         replace_file(dir + "/samples/sample.txt", init_sample, error) &&
         replace_file(dir + "/solutions/sum.cpp", init_solution, error) &&
         replace_file(dir + "/statement/problem.en.tex",
                      init_statement(init_title, init_points_by_subtask()), error);
    return ok;
}
