// judge's text (see judge.hpp): limits, the solution-by-subtask table, the failed runs, the
// expectations, the margins and the summary, all from judge_result. Names are shown by
// display_name; captured output (a run's detail) stays escaped. Cost: O(solutions x tests
// x subtasks). Verified by kit/judge/tests/judge_test.cpp.
#include <algorithm>
#include <map>

#include "gate_table.hpp"
#include "judge.hpp"
#include "text.hpp"
#include "text_table.hpp"

namespace {

// Three decimals everywhere, so that a time above the limit never reads as the limit.
std::string secs(double s) {
    return fixed_point(s, 3);
}

std::string secs3(double s) {
    return fixed_point(s, 3);
}

// %g drops trailing zeros and keeps six significant digits, so 12.5 reads "12.5" and 30 reads
// "30". print_head uses it for the time limits too, where the limits of a default run read as 1 s
// and 3 s.
std::string points_text(double p) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", p);
    return b;
}

// A cell: the worst verdict and a test on which the solution got it, with that run's CPU time
// against the limit: the slowest test when every run is AC, else the first with the verdict.
std::string cell_text(const judge_cell& c, double limit) {
    // A cell that took no test holds no run, so its verdict, times and test names mean nothing and
    // must not be shown.
    if (!c.has_tests) return "-";
    const bool ac = c.worst == verdict::AC;
    // With a limit of 1 s, an accepted cell whose slowest run took 0.412 s on test 07 reads "AC
    // 0.412/1.000 07".
    return std::string(verdict_text(c.worst)) + " " + secs(ac ? c.slowest_cpu : c.worst_cpu) + "/" +
           secs(limit) + " " + display_name(ac ? c.slowest_test : c.worst_test);
}

}  // namespace

// Counts runs, not cells, so the runs on samples are included in the verdict counts although they
// score nothing.
std::string judge_summary(const judge_result& r) {
    const judge_data& d = r.data;
    std::map<int, std::size_t> count;
    // The rank serves as the map key: verdict_rank gives each verdict its own number, so no two
    // verdicts share a count.
    for (const solution_run& run : d.runs) ++count[verdict_rank(run.v)];
    std::string s = "treekit judge: " + std::to_string(d.solutions.size()) + " solution" +
                    (d.solutions.size() == 1 ? "" : "s") + " on " +
                    std::to_string(r.judged.size()) + " test" + (r.judged.size() == 1 ? "" : "s") +
                    (d.samples.empty() ? ""
                                       : " (" + std::to_string(d.samples.size()) + " sample" +
                                             (d.samples.size() == 1 ? ")" : "s)")) +
                    ", " + std::to_string(d.runs.size()) + " runs:";
    bool first = true;
    // The verdicts are listed by rising rank, and one that no run got is left out instead of shown
    // as 0.
    for (verdict v :
         {verdict::AC, verdict::WA, verdict::RTE, verdict::MLE, verdict::WALL, verdict::TLE}) {
        const auto it = count.find(verdict_rank(v));
        if (it == count.end()) continue;
        s += std::string(first ? " " : ", ") + std::to_string(it->second) + " " + verdict_text(v);
        first = false;
    }
    // Without runs the loop above added nothing, and the text would end at "0 runs:".
    if (d.runs.empty()) s += " none";
    if (d.expectations.empty()) {
        s += "; no expectations";
    } else {
        std::size_t met = 0;
        for (const expectation& e : d.expectations) met += e.met;
        s += "; expectations: " + std::to_string(met) + " of " +
             std::to_string(d.expectations.size()) + " met";
    }
    return s;
}

namespace {

// The limits, the sandbox, the notes, the tests not judged and the answer lines.
void print_head(const judge_result& r, std::FILE* out) {
    const judge_data& d = r.data;
    std::fprintf(out, "treekit judge: %zu tests in %s, %zu solutions\n", r.judged.size(),
                 display_name(r.report.dir).c_str(), d.solutions.size());
    // The casts match %llu, since the type behind uint64_t differs between platforms. The output
    // cap is in bytes, so the shift by 10 turns its 65536 into 64 KiB.
    std::fprintf(out,
                 "limits: %s s CPU per run (killed at %s s wall), memory %llu MiB by %s%s, stack "
                 "%llu MiB, output %zu KiB\n",
                 points_text(d.time_limit).c_str(), points_text(d.wall_limit).c_str(),
                 static_cast<unsigned long long>(d.memory_limit_mib), d.memory_limit_by.c_str(), "",
                 static_cast<unsigned long long>(d.stack_limit_mib), judge_output_cap >> 10);
    std::fprintf(out, "sandbox: %s\n", d.sandbox.c_str());
    for (const std::string& m : d.sandbox_missing) std::fprintf(out, "sandbox: %s\n", m.c_str());
    if (!r.jobs_note.empty()) std::fprintf(out, "note: %s\n", r.jobs_note.c_str());
    // r.jobs is the count after check_options cut it to the cores, so asking for several jobs on a
    // single core prints no such note.
    if (r.jobs > 1)
        std::fprintf(out,
                     "note: %d runs at a time disturb the timing; use --jobs 1 for final timings\n",
                     r.jobs);
    for (const std::string& s : r.not_judged) std::fprintf(out, "not judged: %s\n", s.c_str());
    for (const std::string& s : r.answer_notes) std::fprintf(out, "answer: %s\n", s.c_str());
}

// The solution-by-subtask table, the samples' column first when there are samples.
void print_cells(const judge_data& d, std::FILE* out) {
    // The heading and every row below test this same flag; if they differed, the cells would stand
    // under the wrong subtasks.
    const bool samples = !d.samples.empty();
    // With --points, each column's points; the samples score nothing.
    const auto points = [&](int g) -> std::string {
        if (!d.has_points) return "";
        // A negative g stands for the samples' column and has to be caught before the index is
        // taken, as subtask_points has entries for the gates only.
        return " (" + points_text(g < 0 ? 0 : d.subtask_points[static_cast<std::size_t>(g)]) + ")";
    };
    std::vector<std::string> head = {"solution"};
    if (samples) head.push_back("sample" + points(-1));
    for (int g = 0; g < gate_count; ++g) head.push_back(gate_table[g].subtask + points(g));
    if (d.has_points) head.push_back("points");
    std::vector<std::vector<std::string>> rows = {head};
    for (std::size_t s = 0; s < d.solutions.size(); ++s) {
        std::vector<std::string> row = {display_name(d.solutions[s])};
        if (samples) row.push_back(cell_text(d.sample_cells[s], d.time_limit));
        for (int g = 0; g < gate_count; ++g) row.push_back(cell_text(d.cells[s][g], d.time_limit));
        // total_points stays empty when no points were given, so it may be read only under
        // has_points.
        if (d.has_points) row.push_back(points_text(d.total_points[s]));
        rows.push_back(row);
    }
    std::fprintf(out, "\n%s", table_text(rows).c_str());
}

// The worst run of each failed cell, once per solution and test.
void print_failed(const judge_result& r, std::FILE* out) {
    const judge_data& d = r.data;
    // The runs lie solution by solution, nt to each: with 3 tests, solution 1 on test 2 is run 1 *
    // 3 + 2 = 5.
    const std::size_t nt = r.judged.size();
    bool any = false;
    for (std::size_t s = 0; s < d.solutions.size(); ++s) {
        // A vector instead of a map keeps the tests in the order they are met: the sample first,
        // then by gate.
        std::vector<std::pair<std::string, std::string>> seen;  // test, subtasks
        // No later subtask joins this entry, because a sample is never counted in a subtask's
        // cell.
        if (s < d.sample_cells.size() && d.sample_cells[s].has_tests && !d.sample_cells[s].passed)
            seen.push_back({d.sample_cells[s].worst_test, "sample"});
        for (int g = 0; g < gate_count; ++g) {
            const judge_cell& c = d.cells[s][g];
            // A cell without tests also has passed false, so has_tests must be checked too, or a
            // failure with no test name would be listed.
            if (!c.has_tests || c.passed) continue;
            // One test is often the worst of several subtasks; its line is then printed once, with
            // the subtask names joined by commas.
            auto it = std::find_if(seen.begin(), seen.end(),
                                   [&](const auto& p) { return p.first == c.worst_test; });
            if (it == seen.end())
                seen.push_back({c.worst_test, gate_table[g].subtask});
            else
                it->second += std::string(", ") + gate_table[g].subtask;
        }
        for (const auto& [test, subs] : seen) {
            // The search relies on the name being found: worst_test is copied from a run, whose
            // test name comes from the judged list. An absent name would give t = nt, which points
            // past this solution's runs.
            const std::size_t t = static_cast<std::size_t>(
                std::find(r.judged.begin(), r.judged.end(), test) - r.judged.begin());
            const solution_run& run = d.runs[s * nt + t];
            // The heading waits for the first failure, so nothing at all is printed when every
            // cell with tests passed.
            if (!any) std::fprintf(out, "\nfailed (the worst run of each subtask):\n");
            any = true;
            std::fprintf(out, "  %s on %s (%s): %s%s%s\n", display_name(d.solutions[s]).c_str(),
                         display_name(test).c_str(), subs.c_str(), verdict_text(run.v),
                         run.detail.empty() ? "" : ", ", escaped(run.detail).c_str());
        }
    }
}

// The expectations and, per subtask, the time-limit margin.
void print_expectations(const judge_data& d, std::FILE* out) {
    // The margins below go unprinted as well: find_margins makes none when there are no
    // expectations.
    if (d.expectations.empty()) return;
    std::fprintf(out, "\nexpectations:\n");
    for (const expectation& e : d.expectations) {
        std::string subs;
        for (int g : e.subtasks)
            subs += std::string(subs.empty() ? "" : ",") + gate_table[g].subtask;
        // judge_expectations leaves why empty for a met expectation, so such a line ends after the
        // subtask list.
        std::fprintf(out, "  %-8s %s=%s%s%s\n", e.met ? "met" : "NOT MET",
                     display_name(e.solution).c_str(), subs.empty() ? "none" : subs.c_str(),
                     e.met ? "" : ": ", e.why.c_str());
        if (!e.warning.empty()) std::fprintf(out, "  %-8s %s\n", "warning", e.warning.c_str());
    }
    std::fprintf(out, "\ntime-limit margin (limit %s s CPU):\n", secs(d.time_limit).c_str());
    // The widest subtask name sets the column width, so that the margin texts line up.
    std::size_t wg = 0;
    for (int g = 0; g < gate_count; ++g)
        wg = std::max(wg, std::string(gate_table[g].subtask).size());
    for (const time_margin& m : d.margins) {
        // The time and run name of either side are filled only when its has_ flag is set, hence
        // the fixed wording otherwise.
        std::string line = m.has_pass ? "slowest expected pass " + secs3(m.slowest_pass) + " s (" +
                                            m.slowest_pass_run + ")"
                                      : "no run expected to pass";
        line += m.has_tle ? ", fastest expected TLE " + secs3(m.fastest_tle) + " s (" +
                                m.fastest_tle_run + ")"
                          : ", no TLE of a run expected to fail";
        // The ratio needs both sides, and the lower bound keeps out a division by zero or by a
        // time too small to measure well. A slowest pass of 0.6 s and a fastest TLE of 1.5 s give
        // "2.500 times as slow".
        if (m.has_pass && m.has_tle && m.slowest_pass >= 0.001)
            line += ", " + secs(m.fastest_tle / m.slowest_pass) + " times as slow";
        std::fprintf(out, "  %-*s  %s\n", static_cast<int>(wg), gate_table[m.gate].subtask,
                     line.c_str());
    }
}

}  // namespace

// Call this only after judge_tests returned 0: the table indexes cells and sample_cells for each
// solution, and these are sized by the gathering that ends a complete judging, not by one that
// stopped early. The sections after the head each begin with their own blank line, so one that has
// nothing to say leaves no gap.
void print_judge(const judge_result& r, std::FILE* out) {
    print_head(r, out);
    print_cells(r.data, out);
    print_failed(r, out);
    print_expectations(r.data, out);
    std::fprintf(out, "\n%s\n", judge_summary(r).c_str());
}
