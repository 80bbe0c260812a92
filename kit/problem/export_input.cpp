// The package input of a built problem folder (see export_input.hpp).
#include "export_input.hpp"

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "build_stages.hpp"
#include "gate_table.hpp"
#include "make_tests.hpp"
#include "programs.hpp"
#include "statement_pdf.hpp"
#include "text.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Ends a refusal with the command that clears it. The leading space lets it be appended straight
// to the reason.
std::string rebuild(const problem& p) {
    return " (run treekit build " + p.dir + ")";
}

// The tests of the plan as the last build made them, unchanged since, and the report of them.
bool check_tests(const problem& p, const build_state& state, std::string& error) {
    // Presence is checked for the whole plan first, so a folder never built is called not built
    // rather than stale, and the `state.tests.at` lookups here and in fill_tests cannot throw.
    for (const plan_entry& e : p.plan)
        if (!state.tests.count(e.name))
            return error = p.dir + " is not built: no test " + e.name + " (run treekit build " +
                           p.dir + " first)",
                   false;
    // An empty key stands for a build without a finished report. Refusing it here means the
    // comparison at the end of this function is made against a real key.
    if (state.report_key.empty())
        return error = p.dir + " is stale: its last build did not finish, or was of another " +
                       "kit version" + rebuild(p),
               false;
    for (const plan_entry& e : p.plan) {
        const made_test& t = state.tests.at(e.name);
        std::string key;
        uint64_t size = 0;
        int64_t mtime = 0;
        // Works the key out again the way make_tests does: a `file` line reads its file, a program
        // line hashes the program and its inputs, and no generator is run. On failure `error`
        // already holds the reason, and it is read into the new message before being overwritten.
        if (!plan_line_key(p, e, key, error))
            return error = p.dir + " is stale: plan line `" + e.text() + "`: " + error + rebuild(p),
                   false;
        if (key != t.key)
            return error = p.dir + " is stale: plan line `" + e.text() +
                           "` changed since the build" + rebuild(p),
                   false;
        // Only size and time are compared here, which is cheap. An edit that restored both passes
        // this point and is caught by the content hash in read_test_case.
        if (!file_stamp(tests_dir(p) + "/" + e.name, size, mtime) || size != t.size ||
            mtime != t.mtime_ns)
            return error = p.dir + " is stale: tests/" + e.name + " changed since the build" +
                           rebuild(p),
                   false;
    }
    // With each test now known to match the state, the report key is worked out from that state; a
    // difference means the report belongs to some other set of tests.
    if (report_key(p, state) != state.report_key)
        return error = p.dir + " is stale: the report is not of the tests as built" + rebuild(p),
               false;
    return true;
}

// Loads one cached JSON document into `doc`, but only when its bytes hash to what the state
// recorded for that file name.
bool read_doc(const problem& p,
              const build_state& state,
              const std::string& file,
              json& doc,
              std::string& error) {
    std::string text;
    if (!read_file(cache_dir(p) + "/" + file, text))
        return error = p.dir + " is not built: no .treekit/" + file + rebuild(p), false;
    const auto written = state.doc_hashes.find(file);
    // A file with no recorded hash is refused like one whose hash differs, and both are refused
    // before the parser sees the text.
    if (written == state.doc_hashes.end() || written->second != hex_key(content_hash(text)))
        return error = p.dir + " is stale: .treekit/" + file + " is not what the build wrote" +
                       rebuild(p),
               false;
    try {
        doc = json::parse(text);
        return true;
    } catch (const json::exception& e) {
        // Only parse errors are caught here. A missing field or a wrong type shows up later, when
        // the callers use `at` and `get`, and export_input catches those.
        return error = cache_dir(p) + "/" + file + ": " + e.what() + rebuild(p), false;
    }
}

// Turns a subtask's name into its row in gate_table, the numbering that the tests' subtask lists
// and the solutions' results share; a name without a row gives -1.
int gate_of(const std::string& subtask) {
    for (int g = 0; g < gate_count; ++g)
        if (subtask == gate_table[g].subtask) return g;
    return -1;
}

// One test of the plan: its bytes (hash checked), answer and subtasks from the report.
bool read_test_case(const problem& p,
                    const made_test& made,
                    const json& t,
                    package::test_case& out,
                    std::string& error) {
    const std::string path = tests_dir(p) + "/" + out.name;
    // The caller has already set `out.name`, which the paths and messages here use. The report's
    // own verdict on the test comes first, before any file is read.
    if (t.at("check") != "ok")
        return error = "tests/" + out.name + " is " + t.at("check").get<std::string>() +
                       " in the last build: only ok tests are exported",
               false;
    // The bytes hashed are the very ones that go into the package, so a change after the stamp
    // check is still noticed.
    if (!read_file(path, out.content) || hex_key(content_hash(out.content)) != made.hash)
        return error = p.dir + " is stale: tests/" + out.name + " is not what the build checked" +
                       rebuild(p),
               false;
    if (!read_file(path + ".out", out.answer))
        return error = p.dir + " is stale: no answer tests/" + out.name + ".out" + rebuild(p),
               false;
    // A test for which the build recorded no answer hash is refused even when a .out file is
    // there, since nothing ties that file to the build.
    if (made.answer_hash.empty() || hex_key(content_hash(out.answer)) != made.answer_hash)
        return error = p.dir + " is stale: tests/" + out.name +
                       ".out is not the answer the build wrote" + rebuild(p),
               false;
    for (const json& s : t.at("subtasks")) out.subtasks.push_back(gate_of(s.get<std::string>()));
    return true;
}

bool fill_tests(const problem& p,
                const build_state& state,
                package::package_input& in,
                std::string& error) {
    json report;
    if (!read_doc(p, state, "report.json", report, error)) return false;
    // Walking the plan rather than the report keeps samples and tests in plan order; report
    // entries that the plan does not name are ignored.
    for (const plan_entry& e : p.plan) {
        // Points into `report`, which stays alive and unmodified for the whole loop.
        const json* found = nullptr;
        for (const json& t : report.at("tests"))
            if (t.at("name") == e.name) found = &t;
        if (!found)
            return error = p.dir + " is stale: the report holds no test " + e.name + rebuild(p),
                   false;
        package::test_case c;
        c.name = e.name;
        if (!read_test_case(p, state.tests.at(e.name), *found, c, error)) return false;
        (e.sample ? in.samples : in.tests).push_back(std::move(c));
    }
    return true;
}

// The verdict the Kattis checker's default grader gives a group of runs (worst_error, in its
// order: RTE, MLE, TLE, WA, then AC; a run killed at the wall deadline is a TLE there).
package::judged checker_verdict(const std::vector<std::string>& verdicts) {
    // The order of the rows is the rule: the first one present among the verdicts wins, however
    // often the others occur. For example, {WA, AC, TLE} gives TLE, because TLE stands above WA.
    const std::pair<const char*, package::judged> order[] = {{"RTE", package::judged::RTE},
                                                             {"MLE", package::judged::MLE},
                                                             {"TLE", package::judged::TLE},
                                                             {"WALL", package::judged::TLE},
                                                             {"WA", package::judged::WA}};
    for (const auto& [text, j] : order)
        if (std::find(verdicts.begin(), verdicts.end(), text) != verdicts.end()) return j;
    // Reached when none of the listed verdicts occurs, so a subtask on which the solution has no
    // runs counts as AC too.
    return package::judged::AC;
}

// The results of solution `s` per subtask, as the Kattis checker aggregates them: over its runs
// on the subtask's secret tests (the checker ignores the samples), CE when it did not compile.
bool results_of(const program& s,
                const json* judge,
                const std::vector<package::test_case>& tests,
                package::solution& out,
                std::string& error) {
    // Handled before `judge` is looked at, so a solution without an executable needs no judge
    // document and gets one CE per subtask.
    if (s.executable.empty()) {
        out.results.assign(gate_count, package::judged::CE);
        return true;
    }
    const std::string name = display_name(s.name);
    bool judged = false;
    // A null `judge` gives an empty list, so `judged` stays false and the return below keeps the
    // later `judge->at("runs")` from being reached with null.
    for (const json& j : judge ? judge->at("solutions") : json::array())
        judged = judged || j.at("name") == name;
    if (!judged) return error = "judge's last run holds no solution " + name, false;
    // The subtasks of each secret test, once; then each of the solution's runs into them.
    std::map<std::string, const std::vector<int>*> subtasks_of;
    // Keyed by display name, as the runs name their tests. The values point into `tests`, which
    // must not change while the map is in use.
    for (const package::test_case& t : tests) subtasks_of[display_name(t.name)] = &t.subtasks;
    std::vector<std::vector<std::string>> verdicts(gate_count);
    for (const json& r : judge->at("runs")) {
        if (r.at("solution") != name) continue;
        const auto it = subtasks_of.find(r.at("test").get<std::string>());
        if (it == subtasks_of.end()) continue;  // a sample: the checker ignores it
        // A run counts in each subtask its test belongs to: a WA on a test of subtasks 0 and 2 is
        // added to both lists.
        for (int g : *it->second) verdicts[g].push_back(r.at("verdict").get<std::string>());
    }
    for (int g = 0; g < gate_count; ++g) out.results.push_back(checker_verdict(verdicts[g]));
    return true;
}

bool fill_solutions(const problem& p,
                    const build_state& state,
                    package::package_input& in,
                    std::string& error) {
    // A failure is told only through `error`, so `error` must be empty on entry; text left over
    // from an earlier step would be taken for one.
    const std::vector<std::string> files = solution_files(p, error);
    if (!error.empty()) return false;
    std::vector<program> solutions;
    for (const std::string& f : files) solutions.push_back(prepare_program(p, f));
    // The key needs the prepared programs, so they are made first. A match shows that the cached
    // results are of these solutions.
    if (judge_key(p, state, solutions) != state.judge_key)
        return error = p.dir + " is stale: the solutions changed since the build" + rebuild(p),
               false;
    json judge;
    // With an empty key no judge.json is read and results_of gets null, which it accepts only for
    // a solution without an executable.
    if (!state.judge_key.empty() && !read_doc(p, state, "judge.json", judge, error)) return false;
    for (const program& s : solutions) {
        package::solution out;
        out.path = "solutions/" + s.name;
        if (!read_file(s.path, out.source)) return error = "cannot read " + s.path, false;
        if (!results_of(s, state.judge_key.empty() ? nullptr : &judge, in.tests, out, error))
            return false;
        in.solutions.push_back(std::move(out));
    }
    return true;
}

// The statement's PDF as the build made it; refused when the statement changed since.
bool fill_statement_pdf(const problem& p,
                        const build_state& state,
                        package::package_input& in,
                        std::string& error) {
    statement_outcome st;
    if (!statement_as_built(p, state, st, error)) return false;
    // A key without an outcome means there is a statement but no build result for it as it now
    // stands. An empty key passes.
    if (!st.key.empty() && st.ended == statement_outcome::end::none)
        return error = p.dir + " is stale: the statement changed since the build" + rebuild(p),
               false;
    in.statement_pdf = st.pdf;
    return true;
}

}  // namespace

// Loads the state once and hands it to each step, so all of them compare with the same build. The
// checks of the plan run before anything is filled in; on a false return `in` may be partly filled
// and is not to be used.
bool export_input(const problem& p, package::package_input& in, std::string& error) {
    const build_state state = load_state(p);
    if (!check_tests(p, state, error)) return false;
    in.name = p.name;
    in.title = p.title;
    in.source = p.source;
    in.license = p.license;
    in.time_limit = p.time_limit;
    in.memory_limit = p.memory_limit;
    for (const auto& sp : p.points) in.points.push_back(sp.second);
    std::error_code ec;
    // The error_code overload does not throw; without a statement folder `statement_dir` keeps the
    // value it had.
    if (fs::is_directory(p.dir + "/statement", ec)) in.statement_dir = p.dir + "/statement";
    if (!fill_statement_pdf(p, state, in, error)) return false;
    try {
        // The order matters: fill_solutions maps runs to subtasks through `in.tests`, which
        // fill_tests fills. The uuid comes last, so a refused export does not get as far as making
        // one.
        return fill_tests(p, state, in, error) && fill_solutions(p, state, in, error) &&
               package::load_or_make_uuid(p.dir, in.uuid, error);
    } catch (const json::exception& e) {
        error = "the cached documents in " + cache_dir(p) + ": " + e.what() + rebuild(p);
        return false;
    }
}
