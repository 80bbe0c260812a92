// The summary of treekit build (see build_print.hpp).
#include "build_print.hpp"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "exit_status.hpp"
#include "gate_table.hpp"
#include "text.hpp"
#include "text_table.hpp"

using nlohmann::json;

namespace {

// One text for each limit whose "reached" is false, in the report's order. why_not_well counts
// these texts, so each unreached limit must give exactly one. They change the status only when
// strict is set.
std::vector<std::string> missing_limits(const build_findings& f) {
    std::vector<std::string> out;
    for (const json& s : f.report.doc.at("subtasks"))
        for (const json& l : s.at("limits"))
            if (!l.at("reached").get<bool>())
                out.push_back("subtask " + s.at("name").get<std::string>() + ": " +
                              l.at("label").get<std::string>() +
                              " (make one: " + plan_form(l.value("how_to_reach", "")) + ")");
    return out;
}

// Joins two sources: the errors met while making the tests, and the report's tests whose check is
// not "ok". why_not_well counts the result, so an entry added here makes the status 1.
std::vector<std::string> bad_tests(const build_findings& f) {
    std::vector<std::string> out = f.tests.errors;
    for (const json& t : f.report.doc.at("tests")) {
        if (t.at("check") == "ok") continue;
        const std::string name = t.at("name");
        // The report knows a test by its name only, so the plan is searched to quote the line it
        // came from. A test whose name no plan line has adds nothing.
        for (const plan_entry& e : f.p->plan)
            if (e.name == name)
                out.push_back("plan line `" + e.text() + "`: the test is " +
                              t.at("check").get<std::string>() + " (" +
                              t.at("notes").get<std::string>() + ")");
    }
    return out;
}

// Per solution: "met", "NOT MET: why", or "" without an expectation.
std::string expectation(const build_findings& f, const program& s) {
    // The order of these checks matters. An error in the expectation itself comes first, whether
    // or not the solution compiled. A solution without an executable must return before the loop
    // below, because judge's document is null when no solution could run and at() would throw on
    // it.
    if (!s.expect_error.empty()) return "NOT MET: " + s.expect_error;
    if (!s.expect) return "";
    if (s.executable.empty()) return "NOT MET: " + s.state;
    for (const json& e : f.judge.doc.at("expectations"))
        if (e.at("solution") == display_name(s.name))
            return e.at("met").get<bool>() ? "met" : "NOT MET: " + e.value("why", "");
    // Reached when the solution has an executable and an expectation, but judge's document has no
    // entry under its display name.
    return "NOT MET: not judged";
}

// Solution `s`'s entry in judge's document, or null when it was not judged.
const json* judged(const build_findings& f, const program& s) {
    // The pointer returned below points into f.judge.doc, so it holds only as long as that
    // document is neither changed nor destroyed.
    if (f.judge.doc.is_null() || s.executable.empty()) return nullptr;
    for (const json& sol : f.judge.doc.at("solutions"))
        if (sol.at("name") == display_name(s.name)) return &sol;
    return nullptr;
}

// A cell: the verdict and the time of a run with it, the slowest when all are AC.
std::string cell_text(const json& c) {
    if (!c.at("has_tests").get<bool>()) return "-";
    const bool ac = c.at("verdict") == "AC";
    // Gives for example "AC 0.412" from slowest_cpu_seconds; with any other verdict the time is
    // worst_cpu_seconds, so that it belongs to a run with the verdict shown.
    return c.at("verdict").get<std::string>() + " " +
           fixed_point(c.at(ac ? "slowest_cpu_seconds" : "worst_cpu_seconds").get<double>(), 3);
}

// "-" stands for three cases: the solution was not judged, judge lists no such subtask, or (from
// cell_text) the subtask has no tests.
std::string cell(const build_findings& f, const program& s, const char* subtask) {
    const json* sol = judged(f, s);
    if (!sol) return "-";
    for (const json& c : sol->at("subtasks"))
        if (c.at("subtask") == subtask) return cell_text(c);
    return "-";
}

std::string sample_cell(const build_findings& f, const program& s) {
    const json* sol = judged(f, s);
    return sol && sol->contains("sample") ? cell_text(sol->at("sample")) : "-";
}

// The warning judge gives solution `s`'s expectation (a sample it fails), or "".
std::string warning(const build_findings& f, const program& s) {
    // Looks among the expectations, not the solutions as judged does, so a solution without an
    // entry there gives "". The null check keeps at() from throwing when nothing was judged.
    if (f.judge.doc.is_null() || s.executable.empty()) return "";
    for (const json& e : f.judge.doc.at("expectations"))
        if (e.at("solution") == display_name(s.name)) return e.value("warning", "");
    return "";
}

// Decides whether the table has a sample column; print_solutions asks once and uses the answer for
// the head and for every row.
bool has_samples(const problem& p) {
    return std::any_of(p.plan.begin(), p.plan.end(), [](const plan_entry& e) { return e.sample; });
}

// The slowest run of an accepted solution (expected to pass every subtask, and AC on each), as
// the Kattis checker takes its lower bound of the time limit (its samples' runs among them);
// false when there is none.
bool slowest_accepted(const build_findings& f, double& seconds, std::string& who) {
    bool found = false;
    for (const program& s : f.solutions) {
        const json* sol = judged(f, s);
        // "Expected to pass every subtask" is tested by the length of the list alone: it must have
        // gate_count entries. A solution with a partial expectation does not count, even if it is
        // AC everywhere.
        if (!sol || !s.expect || s.expect->size() != static_cast<std::size_t>(gate_count)) continue;
        bool all_ac = true;
        double slowest = 0;
        for (const json& c : sol->at("subtasks")) {
            // A subtask without tests neither spoils all_ac nor adds a time.
            if (!c.at("has_tests").get<bool>()) continue;
            all_ac = all_ac && c.at("verdict") == "AC";
            slowest = std::max(slowest, c.at("slowest_cpu_seconds").get<double>());
        }
        // Samples add their time but not their verdict: all_ac is settled by the subtasks alone. A
        // missing "sample" becomes an empty object, which then reads as having no tests.
        const json sample = sol->value("sample", json::object());
        if (sample.value("has_tests", false))
            slowest = std::max(slowest, sample.at("slowest_cpu_seconds").get<double>());
        // The test of found lets the first accepted solution in whatever seconds held before. The
        // strict comparison keeps the earlier solution on a tie. When none is accepted, seconds
        // and who stay as the caller set them.
        if (all_ac && (!found || slowest > seconds))
            found = true, seconds = slowest, who = display_name(s.name);
    }
    return found;
}

// The time limit the Kattis checker derives from the accepted solutions: their slowest run times
// its time_multiplier (2), rounded up to its time_resolution (1 s), at least 1 s.
double kattis_time_limit(double slowest_accepted) {
    // 1.2 s doubles to 2.4 and rounds up to 3; 0.3 s doubles to 0.6 and gives 1; 0 s would round
    // to 0, so the lower bound makes it 1.
    return std::max(1.0, std::ceil(slowest_accepted * 2.0));
}

void print_suggested_limit(const build_findings& f, std::FILE* to) {
    double slowest = 0;
    std::string who;
    if (!slowest_accepted(f, slowest, who)) return;
    const double suggested = kattis_time_limit(slowest);
    // The closing note compares the limit with the doubled time before rounding. With a slowest
    // run of 1.25 s the suggestion is 3 s, yet a limit of 2.5 s draws no note, while 2 s does.
    std::fprintf(to,
                 "  suggested time limit: %s s, as the Kattis checker derives it (the slowest "
                 "accepted run, %s s by %s, times 2, rounded up to a whole second)%s\n",
                 fixed_point(suggested, 0).c_str(), fixed_point(slowest, 3).c_str(), who.c_str(),
                 slowest * 2.0 > f.p->time_limit
                     ? "; the time limit is tighter than that: the checker refuses the package"
                     : "");
}

void print_margins(const build_findings& f, std::FILE* to) {
    // Without judge's document there are no margins and no accepted run, so the suggested limit is
    // left out too.
    if (f.judge.doc.is_null()) return;
    std::fprintf(to, "\ntime-limit margins (limit %s s):\n",
                 fixed_point(f.p->time_limit, 3).c_str());
    for (const json& m : f.judge.doc.at("margins")) {
        // These texts stay when judge gives null for a bound; either side can be null without the
        // other.
        std::string pass = "no expected pass", tle = "no TLE of an expected failure";
        if (!m.at("slowest_pass_seconds").is_null())
            pass = "slowest expected pass " +
                   fixed_point(m.at("slowest_pass_seconds").get<double>(), 3) + " s (" +
                   m.value("slowest_pass_run", "") + ")";
        if (!m.at("fastest_tle_seconds").is_null())
            tle = "fastest TLE " + fixed_point(m.at("fastest_tle_seconds").get<double>(), 3) +
                  " s (" + m.value("fastest_tle_run", "") + ")";
        std::fprintf(to, "  %-7s %s; %s\n", m.at("subtask").get<std::string>().c_str(),
                     pass.c_str(), tle.c_str());
    }
    print_suggested_limit(f, to);
}

// A row per solution: its compile state, the samples' cell when there are samples, each
// subtask's cell and its expectation; then the warnings of the expectations.
void print_solutions(const build_findings& f, std::FILE* to) {
    const bool samples = has_samples(*f.p);
    std::vector<std::string> head = {"solution", "compile"};
    if (samples) head.push_back("sample");
    for (const gate_constants& g : gate_table) head.push_back(g.subtask);
    head.push_back("expect");
    // The head is the first row. Each later row must add its cells in the same order and under the
    // same samples condition, or its cells land under the wrong titles.
    std::vector<std::vector<std::string>> rows = {head};
    for (const program& s : f.solutions) {
        std::vector<std::string> row = {display_name(s.name), s.state};
        if (samples) row.push_back(sample_cell(f, s));
        for (const gate_constants& g : gate_table) row.push_back(cell(f, s, g.subtask));
        const std::string e = expectation(f, s);
        row.push_back(e.empty() ? "(none given)" : e);
        rows.push_back(row);
    }
    std::fprintf(to, "\n%s", table_text(rows).c_str());
    // A second pass, so that the warnings follow the finished table instead of breaking it up.
    for (const program& s : f.solutions) {
        const std::string w = warning(f, s);
        if (!w.empty()) std::fprintf(to, "warning: %s\n", w.c_str());
    }
}

// One line on the statement's PDF; a failure with the engine's first error lines, indented.
void print_statement(const statement_outcome& st, std::FILE* to) {
    using end = statement_outcome::end;
    if (st.ended == end::made)
        std::fprintf(to, "statement: statement.pdf%s\n", st.cached ? " (cached)" : "");
    if (st.ended == end::no_engine) std::fprintf(to, "statement: %s\n", st.message.c_str());
    // Printed whatever the outcome was, so it has to come before the return that leaves all but
    // failed statements.
    if (!st.warning.empty()) std::fprintf(to, "  warning: statement: %s\n", st.warning.c_str());
    if (st.ended != end::failed) return;
    std::fprintf(to, "  NOT OK  statement: it does not compile, so there is no statement.pdf%s:\n",
                 st.cached ? " (cached)" : "");
    // The message may hold several lines; it is split so that each one gets the indent.
    std::istringstream lines(st.message);
    for (std::string l; std::getline(lines, l);) std::fprintf(to, "    %s\n", l.c_str());
}

}  // namespace

// What makes a build not well, counted: "2 tests not ok, 1 CE, 1 NOT MET, 3 MISSING".
std::string why_not_well(const build_findings& f) {
    std::size_t ce = 0, not_met = 0;
    for (const program& s : f.solutions) {
        // A solution is counted once: without an executable it is a CE, even though expectation
        // would also say NOT MET for it. Only the others are asked for their expectation, and the
        // prefix test relies on the exact wording used there.
        if (s.executable.empty())
            ++ce;
        else if (expectation(f, s).rfind("NOT MET", 0) == 0)
            ++not_met;
    }
    std::vector<std::string> parts;
    // Both lists are built again just for their sizes. With 2 bad tests and 1 CE the result is "2
    // tests not ok, 1 CE"; an empty result means that all is well, which build_status relies on.
    const std::size_t bad = bad_tests(f).size(), missing = missing_limits(f).size();
    if (bad) parts.push_back(std::to_string(bad) + (bad == 1 ? " test" : " tests") + " not ok");
    // Only a failed compile counts against the build; a missing engine is printed by
    // print_statement but leaves the status alone.
    if (f.statement.ended == statement_outcome::end::failed)
        parts.push_back("the statement does not compile");
    if (ce) parts.push_back(std::to_string(ce) + " CE");
    if (not_met) parts.push_back(std::to_string(not_met) + " NOT MET");
    if (f.strict && missing) parts.push_back(std::to_string(missing) + " MISSING");
    std::string s;
    for (const std::string& p : parts) s += (s.empty() ? "" : ", ") + p;
    return s;
}

int build_status(const build_findings& f) {
    return code(why_not_well(f).empty() ? exit_code::ok : exit_code::not_ok);
}

// How the verdicts were had: " (verdicts cached)" when no run was made, " (3 runs made, 12
// cached)" when some were, "" when all were made or none.
static std::string runs_note(const build_findings& f) {
    const build_engine& e = f.engine;
    if (f.judge.doc.is_null() || e.runs_cached == 0) return "";
    // A judge document taken whole from the cache also comes here, as run_judge then sets
    // runs_cached and makes no run.
    if (e.runs_made == 0) return " (verdicts cached)";
    return " (" + std::to_string(e.runs_made) + " runs made, " + std::to_string(e.runs_cached) +
           " cached)";
}

void print_build(const build_findings& f, std::FILE* to) {
    const json& sum = f.report.doc.at("summary");
    // The unchanged tests are what is left of the plan: 10 lines with 3 made and 1 error give 6.
    // The subtraction is unsigned, so made and errors together must not exceed the plan's lines.
    std::fprintf(to, "%s: tests: %zu made, %zu unchanged, %zu removed; report%s: %s\n",
                 f.p->name.c_str(), f.tests.made.size(),
                 f.p->plan.size() - f.tests.made.size() - f.tests.errors.size(),
                 f.tests.removed.size(), f.report.cached ? " (cached)" : "",
                 sum.at("text").get<std::string>().c_str());
    for (const std::string& b : bad_tests(f)) std::fprintf(to, "  NOT OK  %s\n", b.c_str());
    print_statement(f.statement, to);
    // Printed with or without strict; only the label tells whether the limit counts against the
    // status.
    for (const std::string& m : missing_limits(f))
        std::fprintf(to, "  %s  %s\n", f.strict ? "MISSING" : "warning: MISSING", m.c_str());
    print_solutions(f, to);
    if (f.solutions.empty()) std::fprintf(to, "(no solution in solutions/)\n");
    for (const program& s : f.solutions) {
        if (s.state != "CE") continue;
        std::fprintf(to, "\n%s: CE:\n", display_name(s.name).c_str());
        // The compiler's text goes through "%s", since a percent sign in it would otherwise be
        // read as a format.
        std::fprintf(to, "%s", s.error.c_str());
    }
    print_margins(f, to);
    const int status = build_status(f);
    std::fprintf(to, "\ntreekit build: %zu tests, %zu solution%s%s; %s\n", f.p->plan.size(),
                 f.solutions.size(), f.solutions.size() == 1 ? "" : "s", runs_note(f).c_str(),
                 status == 0 ? "all tests ok, every expectation met"
                             : ("NOT all well (status 1): " + why_not_well(f)).c_str());
}

// The suggested time limit in seconds, or null without an accepted solution.
static json suggested_limit_json(const build_findings& f) {
    double slowest = 0;
    std::string who;
    return slowest_accepted(f, slowest, who) ? json(kattis_time_limit(slowest)) : json(nullptr);
}

// {"state": "made", "cached": false, "pdf": "statement.pdf", "message": "", "warning": ""}:
// pdf null when there is none.
static json statement_json(const statement_outcome& st) {
    // The free texts pass through utf8_text because the JSON library throws when it dumps a string
    // that is not valid UTF-8. The PDF is given by its fixed name, not by the path held in st.pdf.
    return {{"state", statement_state_text(st.ended)},
            {"cached", st.cached},
            {"pdf", st.pdf.empty() ? json(nullptr) : json("statement.pdf")},
            {"message", utf8_text(st.message)},
            {"warning", utf8_text(st.warning)}};
}

json build_json(const build_findings& f) {
    // Made an array at once, so that a build without solutions gives [] and not null.
    json sols = json::array();
    for (const program& s : f.solutions) {
        json j{{"name", display_name(s.name)},
               {"compile", s.state},
               {"expectation", utf8_text(expectation(f, s))}};
        // Null means that no expectation was given, while an empty list means that the solution is
        // expected to pass no subtask.
        j["expect"] = s.expect ? json(*s.expect) : json(nullptr);
        if (!s.error.empty()) j["compile_error"] = utf8_text(s.error);
        const std::string w = warning(f, s);
        if (!w.empty()) j["warning"] = w;
        sols.push_back(j);
    }
    // The judge entry is null when no solution could run. The errors, limits and status come from
    // the same functions as the printed summary, so the two forms agree.
    return {{"problem", f.p->name},
            {"tests_made", f.tests.made},
            {"tests_removed", f.tests.removed},
            {"errors", bad_tests(f)},
            {"missing_limits", missing_limits(f)},
            {"solutions", sols},
            {"report", f.report.doc},
            {"judge", f.judge.doc},
            {"statement", statement_json(f.statement)},
            {"suggested_time_limit", suggested_limit_json(f)},
            {"tests_checked", f.engine.tests_checked},
            {"tests_cached", f.engine.tests_cached},
            {"runs_made", f.engine.runs_made},
            {"runs_cached", f.engine.runs_cached},
            {"status", build_status(f)}};
}
