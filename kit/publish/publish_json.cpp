// The report and judge's findings as JSON documents (nlohmann-json), the fields described in
// kit/README.md. Every name is shown by display_name and every other text made valid UTF-8 by
// utf8_text, so that the document can always be written. Cost: O(size of the data). Verified by
// kit/publish/tests/publish_test.cpp, which parses a document back and checks every field against
// the data it was made from.
#include <charconv>

#include "gate_table.hpp"
#include "publish.hpp"
#include "text.hpp"

using nlohmann::json;

namespace {

// `s` as a JSON number when it is a decimal integer that fits 64 bits, null when empty, and the
// string itself otherwise (a sum is a gate's output and may be anything when a test is not ok).
json sum_value(const std::string& s) {
    // An empty sum becomes null, so a reader can tell no output from a sum of 0.
    if (s.empty()) return nullptr;
    int64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Both tests are needed. A number too large for 64 bits, such as 9223372036854775808, sets ec,
    // while 12x parses as 12 without an error but stops before the end. Either one falls through
    // to the string, so no digit or stray character is lost.
    if (ec == std::errc() && end == s.data() + s.size()) return v;
    return utf8_text(s);
}

// Names and texts as the document holds them.
json names_json(const std::vector<std::string>& names) {
    // Starting from json::array() makes an empty list come out as [] and not as null, so the field
    // has one type whatever the data. The other lists in these documents start the same way.
    json a = json::array();
    for (const std::string& n : names) a.push_back(display_name(n));
    return a;
}

// The library's dump throws on a string that is not valid UTF-8, so one raw byte in a warning
// would cost the whole document.
json texts_json(const std::vector<std::string>& texts) {
    json a = json::array();
    for (const std::string& t : texts) a.push_back(utf8_text(t));
    return a;
}

// The subtask name of gate index `g`, or its number when out of the table.
std::string subtask_of(int g) {
    // An index outside the table, such as -1, becomes the text "-1" instead of reading past the
    // table's ends.
    if (g >= 0 && g < gate_count) return gate_table[g].subtask;
    return std::to_string(g);
}

json test_json(const test_result& t) {
    json gates = json::array(), subtasks = json::array(), refusals = json::array();
    for (int g = 0; g < gate_count; ++g) {
        // The two arrays grow together, so accepting_gates[i] and subtasks[i] belong to the same
        // gate. A gate that neither counts the test nor is marked as refusing it appears in none
        // of the three lists; the size check comes first because t.gates may hold fewer entries
        // than the table.
        if (t.in_subtask(g)) {
            gates.push_back(gate_table[g].name);
            subtasks.push_back(gate_table[g].subtask);
        } else if (t.gates.size() > static_cast<std::size_t>(g) && t.gates[g].refused) {
            refusals.push_back(
                {{"gate", gate_table[g].name}, {"condition", utf8_text(t.gates[g].condition)}});
        }
    }
    // An unknown n or height is null, not whatever number the field happens to hold. Both arms of
    // the choice are made json because the conditional operator needs one common type.
    json j = {
        {"name", display_name(t.name)},
        {"check", status_text(t.status)},
        {"n", t.n_known ? json(t.n) : json(nullptr)},
        {"height", t.height_known ? json(t.height) : json(nullptr)},
        {"bytes", t.bytes},
        {"accepting_gates", gates},
        {"subtasks", subtasks},
        {"refusals", refusals},
        {"sum", sum_value(t.sum)},
        {"notes", utf8_text(t.notes)},
        {"warnings", texts_json(t.warnings)},
        {"depth_profile", t.depth_profile},
        {"depths_per_bucket", t.depths_per_bucket},
    };
    // The key is present only when reading failed, so its presence is itself the signal.
    if (!t.read_error.empty()) j["read_error"] = utf8_text(t.read_error);
    return j;
}

json subtask_json(const subtask_summary& s) {
    json limits = json::array();
    for (const subtask_limit& l : s.limits) {
        // The two outcomes carry different keys: a reached limit names a test, and an unreached
        // one tells the largest value and how to reach the limit. A reader must look at reached
        // before asking for the others.
        json lj = {{"label", utf8_text(l.label)}, {"reached", l.reached}};
        if (l.reached) {
            lj["test"] = display_name(l.test);
            lj["more"] = l.more;
        } else {
            lj["largest"] = utf8_text(l.largest);
            lj["how_to_reach"] = utf8_text(l.how_to_reach);
        }
        limits.push_back(std::move(lj));
    }
    json j = {{"name", subtask_of(s.gate)}, {"tests", names_json(s.tests)}, {"limits", limits}};
    // For a gate outside the table, name is the bare number and these three keys are left out,
    // since there is no row to take them from.
    if (s.gate >= 0 && s.gate < gate_count) {
        j["gate"] = gate_table[s.gate].name;
        j["bound"] = gate_table[s.gate].bound;
        j["perfect_binary"] = gate_table[s.gate].shape == gate_shape::perfect_binary;
    }
    return j;
}

}  // namespace

json report_json(const report_data& report) {
    json tests = json::array(), subtasks = json::array(), duplicates = json::array(),
         skipped = json::array();
    int ok = 0;
    for (const test_result& t : report.tests) {
        tests.push_back(test_json(t));
        // ok() counts as 0 or 1. The summary takes not_ok by subtraction, so the two always add up
        // to the number of tests: 5 tests with 3 ok give 2.
        ok += t.ok();
    }
    for (const subtask_summary& s : report.subtasks) subtasks.push_back(subtask_json(s));
    for (const duplicate_group& d : report.duplicates)
        duplicates.push_back({{"names", names_json(d.names)}, {"same_bytes", d.same_bytes}});
    for (const skipped_entry& s : report.skipped)
        skipped.push_back({{"name", display_name(s.name)}, {"reason", utf8_text(s.reason)}});
    return {
        {"dir", display_name(report.dir)},
        {"tests", tests},
        {"subtasks", subtasks},
        {"duplicates", duplicates},
        {"skipped", skipped},
        {"stale_answers", names_json(report.stale_answers)},
        {"stale_reasons", texts_json(report.stale_reasons)},
        {"summary",
         {{"tests", report.tests.size()},
          {"ok", ok},
          {"not_ok", static_cast<int>(report.tests.size()) - ok},
          {"text", utf8_text(report.summary)}}},
    };
}

namespace {

// A solution over a subtask's tests or the samples: its verdict, and the runs that show it.
json cell_json(const judge_cell& c) {
    // A cell without tests holds has_tests alone; a verdict or a time there would look like a
    // result of runs that never took place.
    json cj = {{"has_tests", c.has_tests}};
    if (c.has_tests) {
        cj["passed"] = c.passed;
        cj["verdict"] = verdict_text(c.worst);
        cj["worst_test"] = display_name(c.worst_test);
        cj["worst_cpu_seconds"] = c.worst_cpu;
        // The worst verdict and the slowest run are kept apart, each with its test, as they need
        // not come from the same one.
        cj["slowest_cpu_seconds"] = c.slowest_cpu;
        cj["slowest_test"] = display_name(c.slowest_test);
    }
    return cj;
}

// The index s must be within judge.solutions. The cells, sample cells and totals may be shorter,
// and each is checked before it is read.
json solution_json(const judge_data& judge, std::size_t s) {
    json cells = json::array();
    if (s < judge.cells.size()) {
        for (std::size_t g = 0; g < judge.cells[s].size(); ++g) {
            const judge_cell& c = judge.cells[s][g];
            json cj = cell_json(c);
            // The position in the row is the gate's index, which is why subtask_of can name it.
            cj["subtask"] = subtask_of(static_cast<int>(g));
            if (c.has_tests && judge.has_points) cj["points"] = c.points;
            cells.push_back(std::move(cj));
        }
    }
    // The sample key is written even without a sample cell; a default judge_cell then takes its
    // place.
    json sj = {
        {"name", display_name(judge.solutions[s])},
        {"sample", cell_json(s < judge.sample_cells.size() ? judge.sample_cells[s] : judge_cell{})},
        {"subtasks", cells}};
    if (judge.has_points && s < judge.total_points.size())
        sj["total_points"] = judge.total_points[s];
    return sj;
}

}  // namespace

json judge_json(const judge_data& judge, const report_data& report) {
    json solutions = json::array(), runs = json::array(), expectations = json::array(),
         margins = json::array();
    for (std::size_t s = 0; s < judge.solutions.size(); ++s)
        solutions.push_back(solution_json(judge, s));
    // Solution and test names pass through the same display_name as in the solutions and the
    // report, so a reader can match runs to them by text.
    for (const solution_run& r : judge.runs)
        runs.push_back({{"solution", display_name(r.solution)},
                        {"test", display_name(r.test)},
                        {"verdict", verdict_text(r.v)},
                        {"detail", utf8_text(r.detail)},
                        {"cpu_seconds", r.cpu_seconds},
                        {"wall_seconds", r.wall_seconds},
                        {"peak_memory_bytes", r.peak_memory_bytes}});
    for (const expectation& e : judge.expectations) {
        json subs = json::array();
        for (int g : e.subtasks) subs.push_back(subtask_of(g));
        // otherwise is null when the expectation states none. why appears only for an expectation
        // that is not met, and warning only when there is one, met or not.
        json ej = {{"solution", display_name(e.solution)},
                   {"subtasks", subs},
                   {"otherwise", e.has_otherwise ? json(verdict_text(e.otherwise)) : json()},
                   {"met", e.met}};
        if (!e.met) ej["why"] = utf8_text(e.why);
        if (!e.warning.empty()) ej["warning"] = utf8_text(e.warning);
        expectations.push_back(std::move(ej));
    }
    for (const time_margin& m : judge.margins) {
        json mj = {{"subtask", subtask_of(m.gate)}};
        // The two sides of a margin are independent. A side without a run has null seconds and no
        // key for the run, so a missing time cannot be taken for 0 seconds.
        mj["slowest_pass_seconds"] = m.has_pass ? json(m.slowest_pass) : json(nullptr);
        if (m.has_pass) mj["slowest_pass_run"] = utf8_text(m.slowest_pass_run);
        mj["fastest_tle_seconds"] = m.has_tle ? json(m.fastest_tle) : json(nullptr);
        if (m.has_tle) mj["fastest_tle_run"] = utf8_text(m.fastest_tle_run);
        margins.push_back(std::move(mj));
    }
    json sandbox_missing = json::array();
    for (const std::string& m : judge.sandbox_missing) sandbox_missing.push_back(utf8_text(m));
    json limits = {
        {"time_seconds", judge.time_limit},   {"memory_mib", judge.memory_limit_mib},
        {"stack_mib", judge.stack_limit_mib}, {"memory_limit_by", utf8_text(judge.memory_limit_by)},
        {"wall_seconds", judge.wall_limit},   {"sandbox", utf8_text(judge.sandbox)},
        {"sandbox_missing", sandbox_missing}};
    json j = {{"limits", limits},
              {"samples", names_json(judge.samples)},
              {"solutions", solutions},
              {"runs", runs},
              {"expectations", expectations},
              {"margins", margins},
              {"report", report_json(report)}};
    // Without points the key is left out, as are points in the cells and total_points in the
    // solutions, so unscored judging does not look like a score of 0.
    if (judge.has_points) {
        json pts = json::array();
        for (std::size_t g = 0; g < judge.subtask_points.size(); ++g)
            pts.push_back({{"subtask", subtask_of(static_cast<int>(g))},
                           {"points", judge.subtask_points[g]}});
        j["subtask_points"] = pts;
    }
    return j;
}
