// judge's work (see judge.hpp): the options checked, the test set taken from build_report, the
// expected answers taken from the answer files it pairs with the tests, every solution run on
// every test with the limits, each run classified, and the runs gathered into cells,
// expectations and margins (the samples into cells of their own: they score nothing). Cost: one
// check_test per test, one run per solution and test, O(solutions x tests x subtasks) besides.
// Verified by kit/judge/tests/judge_test.cpp.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <thread>

#include "cli.hpp"
#include "exit_status.hpp"
#include "gate_table.hpp"
#include "jobs.hpp"
#include "judge.hpp"
#include "progress.hpp"
#include "text.hpp"

int verdict_rank(verdict v) {
    switch (v) {
        case verdict::AC:
            return 0;
        case verdict::WA:
            return 1;
        case verdict::RTE:
            return 2;
        case verdict::MLE:
            return 3;
        case verdict::WALL:
            return 4;
        case verdict::TLE:
            return 5;
    }
    return 0;
}

namespace {

std::string base_name(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    const std::size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string mib_text(uint64_t bytes) {
    return std::to_string((bytes + (uint64_t{1} << 20) - 1) >> 20) + " MiB";
}

bool newer(const struct stat& a, const struct stat& b) {
    if (a.st_mtim.tv_sec != b.st_mtim.tv_sec) return a.st_mtim.tv_sec > b.st_mtim.tv_sec;
    return a.st_mtim.tv_nsec > b.st_mtim.tv_nsec;
}

// Whether standard error shows that an allocation failed.
bool says_out_of_memory(const std::string& err) {
    for (const char* s : {"bad_alloc", "Cannot allocate memory", "out of memory", "MemoryError"})
        if (err.find(s) != std::string::npos) return true;
    return false;
}

// A test's expected answer: its answer file `a` (paired with it by the model) when that is
// newer than the test and holds one integer line, else gate_full's. Notes why the file is not
// taken, or that it disagrees with gate_full; an empty file is `refused`. The file's hash goes
// into `files`, to be checked after the runs.
std::string expected_answer(const test_result& t,
                            const answer_file* a,
                            std::vector<std::string>& notes,
                            std::vector<std::pair<std::string, uint64_t>>& files,
                            std::string& refused) {
    const std::string computed = t.gates[gate_full_id].sum;
    if (!a) return computed;
    std::string content, error;
    if (!read_test(listed_test{a->name, a->path}, content, error)) {
        notes.push_back(error + "; judged by gate_full's answer");
        return computed;
    }
    if (words_of(content).empty()) {
        refused = display_name(a->path) + " is empty: an answer file holds the answer";
        return computed;
    }
    files.push_back({a->path, content_hash(content)});
    const std::string answer = display_name(a->name);
    struct stat ts {
    }, as{};
    if (::lstat(a->path.c_str(), &as) != 0 || ::stat(t.path.c_str(), &ts) != 0 || !newer(as, ts)) {
        notes.push_back(answer + " is not newer than " + display_name(t.name) +
                        "; judged by gate_full's answer");
        return computed;
    }
    if (!is_integer_line(content)) {
        notes.push_back(answer + " holds " + shortened(content, 30) +
                        ", not one integer line; judged by gate_full's answer");
        return computed;
    }
    const std::string given = content.substr(0, content.size() - 1);
    if (given != computed)
        notes.push_back(answer + " says " + given + ", gate_full " + computed +
                        "; judged by the file");
    return given;
}

// Whether the kernel can start `path`: an ELF file, or a script whose #! interpreter exists
// and is executable; false with `error` naming what is wrong.
bool startable(const std::string& path, std::string& error) {
    std::ifstream f(path, std::ios::binary);
    std::string head(256, '\0');
    f.read(&head[0], static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(f.gcount()));
    if (head.compare(0, 4,
                     "\x7f"
                     "ELF") == 0)
        return true;
    if (head.compare(0, 2, "#!") != 0) {
        error = "cannot run " + display_name(path) +
                ": exec format error (neither a program nor a script starting with #!)";
        return false;
    }
    const std::string line = head.substr(2, head.find('\n') - 2);
    const std::vector<std::string> w = words_of(line);
    if (w.empty() || !is_executable_file(w[0])) {
        error = "cannot run " + display_name(path) + ": its interpreter " +
                (w.empty() ? std::string("(none)") : display_name(w[0])) +
                " (from its #! line) is missing or not executable";
        return false;
    }
    return true;
}

bool executable_file(const std::string& path, std::string& error) {
    if (is_executable_file(path)) return true;
    struct stat st {};
    const int err = ::stat(path.c_str(), &st) != 0 ? errno : 0;
    error = err != 0 ? "cannot run " + display_name(path) + ": " + error_text(err)
                     : display_name(path) + " is not an executable file";
    return false;
}

}  // namespace

bool parse_expectation(const std::string& text, expectation& e, std::string& error) {
    // The last '=': a file name may hold one, a subtask list never does.
    const std::size_t eq = text.rfind('=');
    if (eq == std::string::npos || eq == 0) {
        error = "--expect " + text + ": expected NAME=SUBTASKS, SUBTASKS a comma list of " +
                subtask_list() + " (or none)";
        return false;
    }
    e = expectation{};
    e.solution = text.substr(0, eq);
    std::string list = text.substr(eq + 1);
    // "/VERDICT": how each other subtask must fail.
    const std::size_t slash = list.find('/');
    if (slash != std::string::npos) {
        const std::string how = list.substr(slash + 1);
        if (!parse_verdict(how, e.otherwise) || e.otherwise == verdict::AC) {
            error = "--expect " + text + ": \"" + how +
                    "\" is no failing verdict (after '/': WA, TLE, RTE, MLE or WALL)";
            return false;
        }
        e.has_otherwise = true;
        list.erase(slash);
    }
    if (list.empty() || list == "none") return true;
    for (const std::string& name : split_at(list, ',')) {
        const int g = gate_by_subtask(name);
        if (g < 0) {
            error = "--expect " + text + ": unknown subtask \"" + name +
                    "\" (accepted: " + subtask_list() + ", or none)";
            return false;
        }
        if (std::find(e.subtasks.begin(), e.subtasks.end(), g) != e.subtasks.end()) {
            error = "--expect " + text + ": subtask " + name + " named twice";
            return false;
        }
        e.subtasks.push_back(g);
    }
    std::sort(e.subtasks.begin(), e.subtasks.end());
    return true;
}

run_verdict classify_run(const run_outcome& r,
                         const std::string& expected,
                         double time_limit,
                         uint64_t memory_limit_bytes,
                         uint64_t peak_bytes,
                         uint64_t oom_kills,
                         bool by_rlimit,
                         bool limit_reached) {
    if (!r.started) return {verdict::RTE, r.start_error};
    if (!r.output_limit.empty())
        return {
            verdict::RTE,
            "output limit (" + r.output_limit + " beyond " +
                std::to_string((r.output_limit == "standard error" ? r.err : r.out).size() >> 10) +
                " KiB)"};
    // The kernel's kill for memory comes first: reclaim near the limit costs CPU time too.
    if (oom_kills > 0) return {verdict::MLE, "killed by the memory limit"};
    if (r.cpu_seconds > time_limit)
        return {verdict::TLE, "CPU " + fixed_point(r.cpu_seconds, 3) + " s" +
                                  (r.timed_out ? ", killed at the wall deadline" : "")};
    if (r.timed_out)
        return {verdict::WALL, "wall time: killed at the wall deadline after " +
                                   fixed_point(r.wall_seconds, 3) + " s with CPU " +
                                   fixed_point(r.cpu_seconds, 3) +
                                   " s (it waited, or the machine was too busy)"};
    const bool abnormal = !r.exited_ok();
    if (peak_bytes > memory_limit_bytes) return {verdict::MLE, "peak " + mib_text(peak_bytes)};
    if (abnormal && limit_reached)
        return {verdict::MLE,
                "ended by " +
                    (r.signal ? signal_name(r.signal) : "exit " + std::to_string(r.exit_status)) +
                    " at the memory limit"};
    if (by_rlimit && abnormal && says_out_of_memory(r.err))
        return {verdict::MLE,
                "an allocation failed under RLIMIT_AS (" +
                    (r.signal ? signal_name(r.signal) : "exit " + std::to_string(r.exit_status)) +
                    ")"};
    if (r.out_cut())
        return {verdict::RTE,
                "output limit (more than " + std::to_string(r.out.size() >> 10) + " KiB)"};
    if (r.signal != 0) return {verdict::RTE, signal_name(r.signal)};
    if (r.exit_status != 0) return {verdict::RTE, "exit " + std::to_string(r.exit_status)};
    const std::vector<std::string> w = words_of(r.out);
    if (w.size() == 1 && w[0] == expected) return {verdict::AC, ""};
    return {verdict::WA, "expected " + shortened(expected, 40) + ", got " + answer_shown(r)};
}

std::string answer_shown(const run_outcome& r) {
    const std::vector<std::string> w = words_of(r.out);
    return w.empty() ? "no output" : w.size() == 1 ? shortened(w[0], 40) : shortened(r.out, 40);
}

run_verdict classify_sandboxed_run(const sandboxed_outcome& so,
                                   const std::string& expected,
                                   double time_limit,
                                   uint64_t memory_limit_bytes,
                                   bool by_rlimit) {
    return classify_run(so.run, expected, time_limit, memory_limit_bytes, so.run.peak_memory_bytes,
                        so.oom_kills, by_rlimit, so.memory_limit_reached);
}

int judge_exit_status(const judge_data& d) {
    for (const expectation& e : d.expectations)
        if (!e.met) return code(exit_code::not_ok);
    return code(exit_code::ok);
}

namespace {

constexpr int failed = code(exit_code::file_error);  // a usage or file error: both are 2

int stopped_status(const judge_options& o, std::string& error) {
    const int sig = static_cast<int>(*o.stop);
    error = "stopped by " + signal_name(sig);
    return code(stopped_by(sig));
}

bool stopped(const judge_options& o) {
    return o.stop && *o.stop;
}

// The judged tests by position, and which of them are samples.
struct judged_set {
    std::vector<const test_result*> tests;
    std::vector<bool> sample;
    // Whether test `t` counts in subtask `g`: it lies in it and is no sample.
    bool counts(int g, std::size_t t) const { return !sample[t] && tests[t]->in_subtask(g); }
};

judged_set judged_tests(const judge_result& res) {
    judged_set j;
    for (const std::string& name : res.judged) {
        for (const test_result& t : res.report.tests)
            if (t.name == name) j.tests.push_back(&t);
        j.sample.push_back(std::find(res.data.samples.begin(), res.data.samples.end(), name) !=
                           res.data.samples.end());
    }
    return j;
}

// One cell: solution `s` over the judged tests `in(t)` takes.
template <class Takes>
judge_cell gather_cell(const judge_data& d, std::size_t s, std::size_t nt, Takes in) {
    judge_cell c;
    c.passed = true;
    for (std::size_t t = 0; t < nt; ++t) {
        if (!in(t)) continue;
        const solution_run& run = d.runs[s * nt + t];
        if (!c.has_tests || verdict_rank(run.v) > verdict_rank(c.worst)) {
            c.worst = run.v;
            c.worst_test = run.test;
            c.worst_cpu = run.cpu_seconds;
        }
        if (!c.has_tests || run.cpu_seconds > c.slowest_cpu) {
            c.slowest_cpu = run.cpu_seconds;
            c.slowest_test = run.test;
        }
        c.has_tests = true;
        if (run.v != verdict::AC) c.passed = false;
    }
    if (!c.has_tests) c.passed = false;
    return c;
}

// The cells, the samples' cells and, with points, each solution's score.
void gather_cells(judge_data& d, const judged_set& j) {
    const std::size_t nt = j.tests.size();
    d.cells.assign(d.solutions.size(), std::vector<judge_cell>(gate_count));
    d.sample_cells.assign(d.solutions.size(), judge_cell{});
    d.total_points.assign(d.has_points ? d.solutions.size() : 0, 0);
    for (std::size_t s = 0; s < d.solutions.size(); ++s) {
        for (int g = 0; g < gate_count; ++g) {
            judge_cell& c = d.cells[s][g] =
                gather_cell(d, s, nt, [&](std::size_t t) { return j.counts(g, t); });
            if (d.has_points && c.passed) {
                c.points = d.subtask_points[g];
                d.total_points[s] += c.points;
            }
        }
        d.sample_cells[s] = gather_cell(d, s, nt, [&](std::size_t t) { return j.sample[t]; });
    }
}

std::size_t solution_index(const judge_data& d, const std::string& name) {
    return static_cast<std::size_t>(std::find(d.solutions.begin(), d.solutions.end(), name) -
                                    d.solutions.begin());
}

bool expects(const expectation& e, int g) {
    return std::find(e.subtasks.begin(), e.subtasks.end(), g) != e.subtasks.end();
}

// Why expectation `e` of solution `s` is not met, from the cells: one reason a subtask.
std::vector<std::string> unmet(const judge_data& d, const expectation& e, std::size_t s) {
    const std::string who = display_name(e.solution);
    std::vector<std::string> why;
    for (int g = 0; g < gate_count; ++g) {
        const judge_cell& c = d.cells[s][g];
        const std::string sub = gate_table[g].subtask;
        if (!c.has_tests)
            why.push_back("subtask " + sub + " has no tests");
        else if (expects(e, g) && !c.passed)
            why.push_back(who + " fails " + sub + " (" + verdict_text(c.worst) + " on " +
                          display_name(c.worst_test) + ")");
        else if (!expects(e, g) && c.passed)
            why.push_back(who + " passes " + sub);
        else if (!expects(e, g) && e.has_otherwise && c.worst != e.otherwise)
            why.push_back(who + " fails " + sub + " by " + verdict_text(c.worst) + ", not " +
                          verdict_text(e.otherwise) + " (on " + display_name(c.worst_test) + ")");
    }
    return why;
}

// The samples solution `s` fails that lie in a subtask `e` expects it to pass, as a warning.
std::string sample_warning(const judge_data& d,
                           const judged_set& j,
                           const expectation& e,
                           std::size_t s) {
    const std::size_t nt = j.tests.size();
    std::vector<std::string> fails;
    for (std::size_t t = 0; t < nt; ++t) {
        const solution_run& run = d.runs[s * nt + t];
        if (!j.sample[t] || run.v == verdict::AC) continue;
        for (int g : e.subtasks)
            if (j.tests[t]->in_subtask(g)) {
                fails.push_back(display_name(run.test) + " (" + verdict_text(run.v) + ")");
                break;
            }
    }
    if (fails.empty()) return "";
    std::string w = display_name(e.solution) + " fails the sample" + (fails.size() > 1 ? "s" : "");
    for (std::size_t i = 0; i < fails.size(); ++i) w += (i ? ", " : " ") + fails[i];
    return w + "; samples score nothing";
}

// Each expectation met or not, with why, and the samples it fails.
void judge_expectations(judge_data& d, const judged_set& j) {
    for (expectation& e : d.expectations) {
        const std::size_t s = solution_index(d, e.solution);
        const std::vector<std::string> why = unmet(d, e, s);
        e.met = why.empty();
        e.why.clear();
        for (std::size_t i = 0; i < why.size(); ++i) e.why += (i ? "; " : "") + why[i];
        e.warning = sample_warning(d, j, e, s);
    }
}

// Per subtask, the slowest accepted run of a solution expected to pass it and the fastest TLE of
// one expected to fail it (the samples, in no subtask's verdict, left out).
void find_margins(judge_data& d, const judged_set& j) {
    d.margins.clear();
    if (d.expectations.empty()) return;
    const std::size_t nt = j.tests.size();
    for (int g = 0; g < gate_count; ++g) {
        time_margin m;
        m.gate = g;
        for (const expectation& e : d.expectations) {
            const std::size_t s = solution_index(d, e.solution);
            const bool want = expects(e, g);
            for (std::size_t t = 0; t < nt; ++t) {
                if (!j.counts(g, t)) continue;
                const solution_run& run = d.runs[s * nt + t];
                const std::string what =
                    display_name(run.solution) + " on " + display_name(run.test);
                // (Only an accepted run is a pass: a TLE of a solution expected to pass is no
                // margin, it is a miss.)
                if (want && run.v == verdict::AC &&
                    (!m.has_pass || run.cpu_seconds > m.slowest_pass)) {
                    m.has_pass = true;
                    m.slowest_pass = run.cpu_seconds;
                    m.slowest_pass_run = what;
                }
                if (!want && run.v == verdict::TLE &&
                    (!m.has_tle || run.cpu_seconds < m.fastest_tle)) {
                    m.has_tle = true;
                    m.fastest_tle = run.cpu_seconds;
                    m.fastest_tle_run = what;
                }
            }
        }
        d.margins.push_back(m);
    }
}

// The cells, the expectations' outcome and the margins, from the runs.
void gather(judge_result& res) {
    const judged_set j = judged_tests(res);
    gather_cells(res.data, j);
    judge_expectations(res.data, j);
    find_margins(res.data, j);
}

// The limits: finite and in range; 2 with `error` for a bad one. Fills them into `d`.
int check_limits(const judge_options& o, judge_data& d, std::string& error) {
    if (!std::isfinite(o.time_limit) || !(o.time_limit >= 0.001) || o.time_limit > 1e5) {
        error = "--time-limit " + fixed_point(o.time_limit, 3) +
                ": expected a number of seconds from 0.001 to 100000";
        return failed;
    }
    if (o.memory_limit_mib < judge_min_memory_mib) {
        error = "--memory-limit " + std::to_string(o.memory_limit_mib) + ": below the " +
                std::to_string(judge_min_memory_mib) + " MiB an empty C program needs to start";
        return failed;
    }
    if (o.stack_limit_mib > o.memory_limit_mib) {
        error = "--stack-limit " + std::to_string(o.stack_limit_mib) +
                ": more than the memory limit (" + std::to_string(o.memory_limit_mib) + " MiB)";
        return failed;
    }
    if (!std::isfinite(o.tool_timeout) || !(o.tool_timeout > 0)) {
        error = "--timeout: expected a number of seconds more than 0";
        return failed;
    }
    if (o.wall_limit != 0 && (!std::isfinite(o.wall_limit) || !(o.wall_limit >= o.time_limit))) {
        error = "--wall-limit " + fixed_point(o.wall_limit, 3) +
                ": expected a number of seconds no less than the time limit";
        return failed;
    }
    d.time_limit = o.time_limit;
    d.wall_limit = o.wall_limit != 0 ? o.wall_limit : judge_default_wall_limit(o.time_limit);
    d.memory_limit_mib = o.memory_limit_mib;
    d.stack_limit_mib = o.stack_limit_mib
                            ? o.stack_limit_mib
                            : std::min<uint64_t>(judge_default_stack_mib, o.memory_limit_mib);
    return code(exit_code::ok);
}

// The jobs (cut to the cores, with a note) and the solutions, each startable and named once.
int check_options(const judge_options& o, judge_result& res, std::string& error) {
    judge_data& d = res.data;
    if (int st = check_limits(o, d, error)) return st;
    const int cores = all_cores();
    res.jobs = std::max(1, o.jobs);
    if (res.jobs > cores) {
        res.jobs_note = "--jobs " + std::to_string(res.jobs) + " is more than the " +
                        std::to_string(cores) + " cores: " + std::to_string(cores) +
                        " runs at a time";
        res.jobs = cores;
    }
    if (o.solutions.empty()) {
        error = "no SOLUTION given";
        return failed;
    }
    for (const std::string& path : o.solutions) {
        if (!executable_file(path, error) || !startable(path, error)) return failed;
        const std::string name = base_name(path);
        if (std::find(d.solutions.begin(), d.solutions.end(), name) != d.solutions.end()) {
            error = "two solutions are named " + display_name(name) +
                    " (a solution's name is its file name)";
            return failed;
        }
        d.solutions.push_back(name);
    }
    return code(exit_code::ok);
}

// The expectations, the points and the tools; 2 with `error` for a bad one.
int check_expectations(const judge_options& o, judge_data& d, std::string& error) {
    for (const std::string& text : o.expects) {
        expectation e;
        if (!parse_expectation(text, e, error)) return failed;
        if (std::find(d.solutions.begin(), d.solutions.end(), e.solution) == d.solutions.end()) {
            error = "--expect " + display_name(text) + ": no solution is named " +
                    display_name(e.solution);
            return failed;
        }
        for (const expectation& f : d.expectations)
            if (f.solution == e.solution) {
                error = "--expect " + display_name(text) + ": " + display_name(e.solution) +
                        " has an expectation already";
                return failed;
            }
        d.expectations.push_back(e);
    }
    if (!o.points.empty()) {
        if (o.points.size() != static_cast<std::size_t>(gate_count)) {
            error = "--points: one value per subtask is needed (" + std::to_string(gate_count) +
                    "), got " + std::to_string(o.points.size());
            return failed;
        }
        d.subtask_points = o.points;
        d.has_points = true;
    }
    for (int g = 0; g <= gate_count; ++g) {
        const std::string tool =
            o.tools_dir + "/" + (g < gate_count ? gate_table[g].name : probe_name);
        if (!executable_file(tool, error)) {
            error += " (--tools names where the gates and the probe are)";
            return failed;
        }
    }
    return code(exit_code::ok);
}

// The test set, the caller's or from the model; 2 with `error` when it cannot be listed, is empty,
// has two tests whose answer names collide or a test that cannot be read (report_exit_status).
int gather_tests(const judge_options& o, judge_result& res, std::string& error) {
    report_options ro;
    ro.naming = judge_answer_naming();
    ro.tools = tool_set{o.tools_dir};
    ro.limits.wall_seconds = o.tool_timeout;
    ro.jobs = res.jobs;
    ro.show_progress = o.show_progress;
    if (o.report)
        res.report = *o.report;
    else if (!build_report(o.test_dir, ro, res.report, error))
        return failed;
    if (report_exit_status(res.report, false) != code(exit_code::file_error))
        return code(exit_code::ok);
    for (const test_result& t : res.report.tests)
        if (t.status == test_status::unreadable) {
            error = t.read_error.empty() ? "cannot read " + display_name(t.path) : t.read_error;
            break;
        }
    return failed;
}

// The samples: each name a test of the folder; those the report finds ok, in listing order,
// into the data. 2 with `error` for a name of no test.
int check_samples(const judge_options& o, judge_result& res, std::string& error) {
    const std::vector<test_result>& tests = res.report.tests;
    for (const std::string& name : o.samples)
        if (std::none_of(tests.begin(), tests.end(),
                         [&](const test_result& t) { return t.name == name; })) {
            error = "--sample " + display_name(name) + ": no test of " +
                    display_name(res.report.dir) + " is named so";
            return failed;
        }
    for (const test_result& t : tests)
        if (t.ok() && std::find(o.samples.begin(), o.samples.end(), t.name) != o.samples.end())
            res.data.samples.push_back(t.name);
    return 0;
}

// The tests the report finds ok, each with its expected answer; the others noted as not
// judged. `files`: the hashes of the tests and answer files taken, checked after the runs. 2
// with `error` for an empty answer file.
int select_tests(judge_result& res,
                 std::vector<const test_result*>& judged,
                 std::vector<std::string>& expected,
                 std::vector<std::pair<std::string, uint64_t>>& files,
                 std::string& error) {
    const report_data& r = res.report;
    const std::vector<std::ptrdiff_t> answer = answer_of_each_test(r, judge_answer_naming());
    for (std::size_t i = 0; i < r.tests.size(); ++i) {
        const test_result& t = r.tests[i];
        // Only the tests the report finds ok belong to a subtask.
        if (!t.ok()) {
            res.not_judged.push_back(display_name(t.name) + ": " + status_text(t.status) +
                                     (t.read_error.empty() ? "" : " (" + t.read_error + ")") +
                                     (t.notes.empty() ? "" : ", " + t.notes));
            continue;
        }
        judged.push_back(&t);
        res.judged.push_back(t.name);
        files.push_back({t.path, t.hash});
        const answer_file* a =
            answer[i] < 0 ? nullptr : &r.answers[static_cast<std::size_t>(answer[i])];
        std::string refused;
        expected.push_back(expected_answer(t, a, res.answer_notes, files, refused));
        if (!refused.empty()) {
            error = refused;
            return failed;
        }
    }
    return code(exit_code::ok);
}

// The sandbox every run goes through: the caller's, or `own` opened; 2 with `error` when it
// cannot be had, or a part of it is missing under require_sandbox.
int open_sandbox(const judge_options& o,
                 sandbox& own,
                 sandbox*& box,
                 judge_result& res,
                 std::string& error) {
    box = o.box;
    if (!box) {
        sandbox_request req;
        req.mode = o.sandbox;
        // (The run's own root holds neither the test folder nor the kit's programs.)
        req.guard_path = o.guard_path;
        if (!own.open(req, error)) return failed;
        box = &own;
    }
    judge_data& d = res.data;
    d.sandbox = box->description();
    d.sandbox_missing = box->missing();
    if (o.require_sandbox && !d.sandbox_missing.empty()) {
        error = "--require-sandbox: " + d.sandbox_missing[0];
        return failed;
    }
    d.memory_limit_by = !box->has_cgroup() ? "setrlimit (RLIMIT_AS)"
                        : d.sandbox.find("v2") != std::string::npos
                            ? "cgroup v2 (memory.max)"
                            : "cgroup v1 (memory.limit_in_bytes)";
    return code(exit_code::ok);
}

// Whether the run could not start for the machine's sake, not the solution's: execve's EAGAIN,
// the processes of the sandbox's user beyond RLIMIT_NPROC (without a cgroup every run counts
// against one limit, so another solution's fork bomb can hold it for a moment).
bool start_refused_for_now(const sandboxed_outcome& so) {
    const std::string busy = ": " + error_text(EAGAIN);
    const std::string& e = so.run.start_error;
    return !so.run.started && e.size() >= busy.size() &&
           e.compare(e.size() - busy.size(), busy.size(), busy) == 0;
}

// The run of `solution`, started again after a wait (0.1 s, doubling, 6.3 s in all) while the
// machine refuses to start it; then a setup error, since a run that never started is no verdict.
sandboxed_outcome run_when_it_can_start(sandbox& box,
                                        const std::string& solution,
                                        const std::string& content,
                                        const sandbox_limits& limits) {
    sandboxed_outcome so = box.run({solution}, content, limits);
    for (int wait_ms = 100; start_refused_for_now(so) && wait_ms <= 3200; wait_ms *= 2) {
        std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms));
        so = box.run({solution}, content, limits);
    }
    if (start_refused_for_now(so))
        so.setup_error = so.run.start_error + " (the sandbox's user is at its limit of processes)";
    return so;
}

// Solution `s`'s run on one test, in the sandbox, on the snapshot the report checked; "" or why
// judge cannot go on.
std::string judge_one(sandbox& box,
                      const judge_options& o,
                      const judge_data& d,
                      std::size_t s,
                      const test_result& t,
                      const std::string& expected,
                      solution_run& run) {
    const std::string& solution = o.solutions[s];
    std::string content, failure;
    if (!read_checked(t, content, failure)) return failure;
    sandbox_limits limits;
    limits.cpu_seconds = o.time_limit;
    limits.wall_seconds = d.wall_limit;
    limits.memory_bytes = d.memory_limit_mib << 20;
    limits.stack_bytes = d.stack_limit_mib << 20;
    limits.output_bytes = judge_output_cap;
    const sandboxed_outcome so = run_when_it_can_start(box, solution, content, limits);
    if (!so.setup_error.empty()) return so.setup_error;
    const run_verdict rv =
        classify_sandboxed_run(so, expected, o.time_limit, limits.memory_bytes, !box.has_cgroup());
    run.v = rv.v;
    run.detail = rv.detail;
    run.cpu_seconds = so.run.cpu_seconds;
    run.wall_seconds = so.run.wall_seconds;
    run.peak_memory_bytes = so.run.peak_memory_bytes;
    return "";
}

template <class T>
std::vector<std::string> names_of(const std::vector<T>& v) {
    std::vector<std::string> names;
    for (const T& e : v) names.push_back(e.name);
    return names;
}

// After the runs: every test and answer file as it was (read on the jobs at once), and the
// folder listing the same names.
int check_unchanged(const judge_result& res,
                    const std::vector<std::pair<std::string, uint64_t>>& before,
                    std::string& error) {
    std::vector<char> same(before.size(), 0);
    run_in_order(
        before.size(), res.jobs,
        [&](std::size_t i) {
            const auto& [path, hash] = before[i];
            std::string content, why;
            const std::size_t slash = path.rfind('/');
            same[i] = read_test(listed_test{path.substr(slash + 1), path}, content, why) &&
                      content_hash(content) == hash;
        },
        [&](std::size_t i) {
            if (!same[i]) error = display_name(before[i].first) + " changed during the runs";
            return same[i] != 0;
        });
    if (!error.empty()) return failed;
    const report_data& r = res.report;
    test_listing after;
    if (!list_tests(r.dir, judge_answer_naming(), after, error)) return failed;
    if (names_of(after.tests) != names_of(r.tests) ||
        names_of(after.skipped) != names_of(r.skipped) ||
        names_of(after.answers) != names_of(r.answers)) {
        error = "the test folder " + display_name(r.dir) +
                " changed during the runs (a file came or went)";
        return failed;
    }
    return code(exit_code::ok);
}

// The order the runs start in: those to be made, longest first, then those the caller
// recalled (`known`), which take no time. A test's length is the mean wall time of its recalled
// runs; a test with none (a new or changed one) comes before every test with some, the larger
// first. So the long runs do not start last and leave the other cores idle at the end. Each
// group keeps the solution-major order among equals.
std::vector<std::size_t> start_order(const std::vector<const test_result*>& judged,
                                     const std::vector<solution_run>& runs,
                                     const std::vector<char>& known) {
    const std::size_t nt = judged.size();
    std::vector<double> seconds(nt, 0);
    std::vector<std::size_t> recalled(nt, 0);
    for (std::size_t k = 0; k < runs.size(); ++k)
        if (known[k]) seconds[k % nt] += runs[k].wall_seconds, ++recalled[k % nt];
    auto longer = [&](std::size_t a, std::size_t b) {
        const std::size_t ta = a % nt, tb = b % nt;
        if ((recalled[ta] == 0) != (recalled[tb] == 0)) return recalled[ta] == 0;
        if (recalled[ta] == 0) return judged[ta]->bytes > judged[tb]->bytes;
        return seconds[ta] / static_cast<double>(recalled[ta]) >
               seconds[tb] / static_cast<double>(recalled[tb]);
    };
    std::vector<std::size_t> order, done;
    for (std::size_t k = 0; k < runs.size(); ++k) (known[k] ? done : order).push_back(k);
    std::stable_sort(order.begin(), order.end(), longer);
    order.insert(order.end(), done.begin(), done.end());
    return order;
}

// Every solution on every judged test, in start_order; 2 with `error` when a run could not be
// made, 128 + the signal when stopped.
int run_solutions(const judge_options& o,
                  sandbox& box,
                  const std::vector<const test_result*>& judged,
                  const std::vector<std::string>& expected,
                  judge_result& res,
                  std::string& error) {
    judge_data& d = res.data;
    const std::size_t nt = judged.size(), total = d.solutions.size() * nt;
    d.runs.assign(total, solution_run{});
    std::vector<char> known(total, 0);
    for (std::size_t k = 0; k < total; ++k) {
        solution_run& run = d.runs[k];
        run.solution = d.solutions[k / nt];
        run.test = judged[k % nt]->name;
        known[k] = o.recall && o.recall(k / nt, *judged[k % nt], expected[k % nt], run);
    }
    const std::vector<std::size_t> order = start_order(judged, d.runs, known);
    std::vector<std::string> failures(total);
    std::unique_ptr<progress_line> bar;
    if (o.show_progress) bar = std::make_unique<progress_line>("runs", total);
    res.runs_done = run_in_order(
        total, res.jobs,
        [&](std::size_t i) {
            const std::size_t k = order[i];
            if (known[k] || stopped(o)) return;
            failures[k] =
                judge_one(box, o, d, k / nt, *judged[k % nt], expected[k % nt], d.runs[k]);
        },
        [&](std::size_t i) {
            if (bar) bar->advance();
            if (stopped(o)) return false;
            error = failures[order[i]];
            return error.empty();
        });
    bar.reset();
    if (stopped(o)) return stopped_status(o, error);
    return error.empty() ? 0 : failed;
}

}  // namespace

answer_naming judge_answer_naming() {
    answer_naming naming;
    naming.from = ".in";
    naming.to = ".ans";
    return naming;
}

int judge_tests(const judge_options& o, judge_result& res, std::string& error) {
    if (int st = check_options(o, res, error)) return st;
    if (int st = check_expectations(o, res.data, error)) return st;
    if (int st = gather_tests(o, res, error)) return st;
    // The tools of a test were killed by the stop: nothing to judge.
    if (stopped(o)) return stopped_status(o, error);
    if (int st = check_samples(o, res, error)) return st;
    std::vector<std::string> expected;
    std::vector<const test_result*> judged;
    std::vector<std::pair<std::string, uint64_t>> files;  // what must not change
    if (int st = select_tests(res, judged, expected, files, error)) return st;
    sandbox own;
    sandbox* box = nullptr;
    if (int st = open_sandbox(o, own, box, res, error)) return st;
    if (int st = run_solutions(o, *box, judged, expected, res, error)) return st;
    if (int st = check_unchanged(res, files, error)) return st;
    res.expected = std::move(expected);
    gather(res);
    return code(exit_code::ok);
}
