// stress --solution (see solution_stress.hpp): rounds drawn by draw_round run on up to --jobs
// threads with their outcomes taken in round order, so the first fault is the same for every
// number of jobs; that fault is run three more times on its tree, then its tree is shrunk one
// step at a time (tree_shrink, within --shrink-tries candidates, so the same on every run;
// --shrink-time only cuts it short) where a step is kept only when the candidate fails the same
// way on each of three runs, and the shrunk tree is run three more times. The round, the shrunk
// tree, the two outputs, the steps and the reproductions are printed (as text or one JSON
// document) and both trees saved in --save. SIGINT/SIGTERM kill every run at once (stop_signal.hpp)
// and end the rounds or the shrink. Cost per round: two process runs and O(n); per shrink try
// the same on the smaller tree, three solution runs for a step kept. Verified by
// kit/stress/tests/solution_stress_test.cpp.
#include "solution_stress.hpp"

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>

#include "exit_status.hpp"
#include "file_write.hpp"
#include "gate_table.hpp"
#include "jobs.hpp"
#include "progress.hpp"
#include "solution_run.hpp"
#include "stop_signal.hpp"
#include "text.hpp"
#include "tree_shrink.hpp"

namespace {

using json = nlohmann::ordered_json;

constexpr int more_runs = 3;  // runs of a fault's tree beyond the one that found it
constexpr int step_runs = 5;  // runs of a shrink candidate that must all fail for a step

// One tree judged: the reference's answer and how the solution's run compares with it.
struct tree_check {
    bool reference_ok = false;
    std::string reference_error;  // not ok: how the reference failed
    std::string expected;         // the reference's answer line
    verdict v = verdict::AC;      // judge's verdict of the run
    fault_kind kind = fault_kind::none;
    std::string actual;  // the solution's answer, or how it went wrong
};

struct stress_context {
    std::string solution, solution_shown;
    solution_limits limits;
    double reference_seconds = 120;  // --timeout
    std::vector<stress_lane> lanes;  // round r is drawn in lane (r - 1) mod their count
    const stress_lane& lane_of(std::size_t index) const { return lanes[index % lanes.size()]; }
};

// The reference's answer on `input` into k; false (with k.reference_error) when it failed.
bool reference_answer(const stress_context& c,
                      const stress_lane& lane,
                      const std::string& input,
                      tree_check& k) {
    run_options o;
    o.wall_seconds = c.reference_seconds;
    const run_outcome ref = run_program({lane.reference}, input, o);
    const std::vector<std::string> rw = words_of(ref.out);
    if (!ref.exited_ok() || rw.size() != 1) {
        k.reference_error = how_it_ended(ref, o) +
                            (ref.err.empty() ? "" : ": " + shortened(first_line(ref.err), 100));
        return false;
    }
    k.reference_ok = true;
    k.expected = rw[0];
    return true;
}

// One run of the solution on `input` against the answer in k.
void judge_solution(const stress_context& c, const std::string& input, tree_check& k) {
    const solution_verdict v =
        classify_solution_run(run_solution_once(c.solution, input, c.limits), c.limits, k.expected);
    k.v = v.v;
    k.kind = v.kind;
    k.actual = v.actual;
}

tree_check check_input(const stress_context& c, const stress_lane& lane, const std::string& input) {
    tree_check k;
    if (reference_answer(c, lane, input, k)) judge_solution(c, input, k);
    return k;
}

struct reproduction {
    int runs = 0, failed = 0;  // of the more_runs runs (fewer when stopped)
};

// `times` more runs of the solution on `input`: how many failed as `kind` did.
reproduction reproduce(const stress_context& c,
                       const std::string& input,
                       const tree_check& fault,
                       int times) {
    reproduction r;
    for (int i = 0; i < times && !stop_signal; ++i) {
        tree_check k = fault;
        judge_solution(c, input, k);
        ++r.runs;
        r.failed += k.kind == fault.kind ? 1 : 0;
    }
    return r;
}

// The reference's path and the name it is shown by; false with `error`.
bool pick_reference(const stress_options& o,
                    std::string& path,
                    std::string& name,
                    std::string& error) {
    name = o.reference;
    if (name.empty()) {
        // The gate of no shape whose bound fits MAXN most tightly.
        int best = gate_full_id;
        for (int g = 0; g < gate_count; ++g)
            if (gate_table[g].shape == gate_shape::any && o.space.max_n <= gate_table[g].bound &&
                gate_table[g].bound < gate_table[best].bound)
                best = g;
        name = gate_table[best].name;
    }
    path = name;
    for (int g = 0; g < gate_count; ++g)
        if (name == gate_table[g].name) path = o.common.tools + "/" + name;
    if (!is_executable_file(path)) {
        error = "--reference " + display_name(name) + ": " + display_name(path) +
                " is not an executable file (a gate's name, or a path)";
        return false;
    }
    return true;
}

// What the rounds found: the rounds taken, and the first fault's round and check.
struct round_search {
    std::size_t taken = 0;
    bool faulted = false;
    std::size_t fault_at = 0;  // 0-based
    tree_check first;
};

round_search find_first_fault(const stress_options& o, const stress_context& c) {
    round_search found;
    std::mutex done_mutex;
    std::map<std::size_t, tree_check> done;
    std::unique_ptr<progress_line> bar;
    if (!o.json && o.show_progress) bar = std::make_unique<progress_line>("rounds", o.rounds);
    run_in_order(
        o.rounds, std::max(1, o.common.jobs),
        [&](std::size_t i) {
            tree_check k;
            if (!stop_signal) {
                const stress_lane& lane = c.lane_of(i);
                const stress_round r = draw_round(lane.space, i + 1);
                k = check_input(c, lane,
                                tree_text(make_tree(r.family, r.n, r.tree_seed, r.labels)));
            }
            std::lock_guard<std::mutex> lock(done_mutex);
            done[i] = std::move(k);
        },
        [&](std::size_t i) {
            if (stop_signal) return false;  // a run killed by the stop is no fault
            if (bar) bar->advance();
            tree_check k;
            {
                std::lock_guard<std::mutex> lock(done_mutex);
                k = std::move(done[i]);
                done.erase(i);
            }
            ++found.taken;
            if (k.reference_ok && k.kind == fault_kind::none) return true;
            found.faulted = true;
            found.fault_at = i;
            found.first = std::move(k);
            return false;
        });
    return found;
}

// The fault after its rounds: the original tree, its reproduction, the shrink.
struct fault_story {
    std::size_t lane = 0;
    stress_round round;
    parents original;
    tree_check first;
    reproduction original_runs;
    reproduction mixed;         // runs > 0: a shrink candidate that failed on some runs only
    bool shrink_tried = false;  // false: not shrunk (flaky, no tries, or stopped before)
    shrink_result shrink;
    tree_check shrunk;  // the check of the shrunk tree (the first when no step was kept)
    reproduction shrunk_runs;
    bool flaky() const {
        return original_runs.failed < original_runs.runs || mixed.runs > 0 ||
               shrunk_runs.failed < shrunk_runs.runs;
    }
};

// Whether `candidate` fails as the original did: the reference answers it, and the solution
// fails the same way on each of step_runs runs. A candidate that fails on some runs and then
// not is proof of a flaky fault: it is kept in f.mixed, which ends the shrink.
bool candidate_fails(const stress_context& c, const parents& candidate, fault_story& f) {
    const std::string input = tree_text(candidate);
    tree_check k;
    if (!reference_answer(c, c.lane_of(f.lane), input, k)) return false;
    for (int i = 0; i < step_runs; ++i) {
        if (stop_signal) return false;
        judge_solution(c, input, k);
        if (k.kind != f.first.kind) {
            if (i > 0) f.mixed = {i + 1, i};
            return false;
        }
    }
    f.shrunk = std::move(k);
    return true;
}

// Shrinks the fault's tree within the budget of the options. When the shrink shows the fault
// flaky, its steps may have been kept by chance: the tree goes back to the original.
void shrink_fault(const stress_options& o, const stress_context& c, fault_story& f) {
    shrink_budget budget;
    budget.max_tries = o.shrink_tries;
    budget.seconds = o.shrink_seconds;
    budget.stop = [&] { return stop_signal != 0 || f.mixed.runs > 0; };
    f.shrunk = f.first;
    f.shrink = shrink_tree(
        f.original, [&](const parents& candidate) { return candidate_fails(c, candidate, f); },
        budget);
    if (f.mixed.runs > 0) {
        f.shrink_tried = false;
        f.shrink = shrink_result{};
        f.shrink.tree = f.original;
        f.shrunk = f.first;
    }
}

fault_story follow_fault(const stress_options& o,
                         const stress_context& c,
                         const round_search& found) {
    fault_story f;
    f.lane = found.fault_at % c.lanes.size();
    f.round = draw_round(c.lane_of(f.lane).space, found.fault_at + 1);
    f.original = make_tree(f.round.family, f.round.n, f.round.tree_seed, f.round.labels);
    f.first = found.first;
    const std::string original_text = tree_text(f.original);
    f.original_runs = reproduce(c, original_text, f.first, more_runs);
    f.shrink.tree = f.original;
    f.shrunk = f.first;
    f.shrink_tried = !f.flaky() && o.shrink_tries > 0 && !stop_signal;
    if (f.shrink_tried) shrink_fault(o, c, f);
    if (!f.shrink_tried && o.shrink_tries == 0) f.shrink.ending = shrink_ending::tries;
    if (!f.shrink_tried && stop_signal) f.shrink.ending = shrink_ending::stopped;
    f.shrunk_runs = f.shrink.steps > 0 ? reproduce(c, tree_text(f.shrink.tree), f.shrunk, more_runs)
                                       : f.original_runs;
    return f;
}

std::string indented(const std::string& text) {
    std::string s = "    ";
    for (std::size_t i = 0; i < text.size(); ++i) {
        s += text[i];
        if (text[i] == '\n' && i + 1 < text.size()) s += "    ";
    }
    return s;
}

// "wrong answer: expected 12 (gate_full), got 13"; "crash: SIGSEGV (gate_full: 12)".
std::string fault_line(const tree_check& k, const std::string& reference) {
    if (k.kind == fault_kind::wrong_answer)
        return std::string(fault_text(k.kind)) + ": expected " + k.expected + " (" + reference +
               "), got " + k.actual;
    return std::string(fault_text(k.kind)) + ": " + k.actual + " (" + reference + ": " +
           k.expected + ")";
}

const char* ending_name(const fault_story& f) {
    if (!f.shrink_tried && f.flaky()) return "not shrunk";
    switch (f.shrink.ending) {
        case shrink_ending::minimal:
            return "minimal";
        case shrink_ending::tries:
            return "tries";
        case shrink_ending::time:
            return "time";
        case shrink_ending::stopped:
            return "stopped";
    }
    return "?";
}

std::string seconds_text(double s) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", s);
    return b;
}

// How the shrink ended, for the text: "12 steps, 340 tries, one-minimal".
std::string shrink_how(const stress_options& o, const fault_story& f) {
    const std::string counts =
        std::to_string(f.shrink.steps) + " steps, " + std::to_string(f.shrink.tries) + " tries, ";
    switch (f.shrink.ending) {
        case shrink_ending::minimal:
            return counts + "one-minimal";
        case shrink_ending::tries:
            return counts + "the count of tries spent (--shrink-tries " +
                   std::to_string(o.shrink_tries) + "), not one-minimal";
        case shrink_ending::time:
            return counts + "stopped early by --shrink-time " + seconds_text(o.shrink_seconds) +
                   " s, not one-minimal";
        case shrink_ending::stopped:
            return counts + "stopped by " + signal_name(static_cast<int>(stop_signal)) +
                   ", not one-minimal";
    }
    return counts;
}

struct saved_paths {
    std::string original, shrunk;
};

bool save_trees(const stress_options& o,
                const fault_story& f,
                saved_paths& paths,
                std::string& error) {
    const std::string stem = o.save_dir + "/stress-" + std::to_string(o.space.seed) + "-" +
                             std::to_string(f.round.round);
    paths.original = stem + ".txt";
    paths.shrunk = stem + "-shrunk.txt";
    staged_files files;
    return files.stage(paths.original, tree_text(f.original), error) &&
           files.stage(paths.shrunk, tree_text(f.shrink.tree), error) && files.commit(error);
}

std::string runs_text(const reproduction& r) {
    return std::to_string(r.failed) + " of " + std::to_string(r.runs) + " more runs";
}

// "1 of 4 runs (the round's and 3 more)": the original tree's runs in all.
std::string all_runs_text(const reproduction& r) {
    return std::to_string(r.failed + 1) + " of " + std::to_string(r.runs + 1) +
           " runs (the round's and " + std::to_string(r.runs) + " more)";
}

// "failed 2 of 4 runs (the round's and 3 more) on the original tree", and the smaller tree
// of the shrink that failed on some runs only.
std::string flaky_text(const fault_story& f) {
    std::string t = "failed " + all_runs_text(f.original_runs) + " on the original tree";
    if (f.mixed.runs > 0)
        t += ", but " + std::to_string(f.mixed.failed) + " of " + std::to_string(f.mixed.runs) +
             " runs on a smaller tree the shrink tried";
    return t;
}

json runs_json(const reproduction& r) {
    return json{{"runs", r.runs}, {"failed", r.failed}};
}

json head_json(const stress_options& o, const stress_context& c, std::size_t taken) {
    return json{{"rounds", taken},
                {"seed", o.space.seed},
                {"min_n", o.space.min_n},
                {"max_n", o.space.max_n},
                {"solution", o.solution},
                {"reference", c.lanes[0].reference_name},
                {"time_limit", o.time_limit},
                {"memory_limit_mib", c.limits.memory_mib},
                {"stack_limit_mib", c.limits.stack_mib},
                {"stopped",
                 stop_signal ? json(signal_name(static_cast<int>(stop_signal))) : json(nullptr)}};
}

json fault_json(const fault_story& f, const saved_paths& paths) {
    const uint32_t m = static_cast<uint32_t>(f.shrink.tree.size() - 1);
    return json{{"round", f.round.round},
                {"command", f.round.command()},
                {"n", f.round.n},
                {"kind", fault_text(f.first.kind)},
                {"verdict", verdict_text(f.first.v)},
                {"expected", f.first.expected},
                {"actual", f.first.actual},
                {"flaky", f.flaky()},
                {"reproduced",
                 {{"original", runs_json(f.original_runs)},
                  {"shrunk", f.shrink.steps > 0 ? runs_json(f.shrunk_runs) : json(nullptr)},
                  {"shrink_candidate", f.mixed.runs > 0 ? runs_json(f.mixed) : json(nullptr)}}},
                {"shrunk",
                 {{"n", m},
                  {"input", tree_text(f.shrink.tree)},
                  {"expected", f.shrunk.expected},
                  {"actual", f.shrunk.actual},
                  {"steps", f.shrink.steps},
                  {"tries", f.shrink.tries},
                  {"minimal", f.shrink.minimal},
                  {"ending", ending_name(f)}}},
                {"saved", json::array({paths.original, paths.shrunk})}};
}

constexpr std::size_t print_in_full = 2000;  // bytes of a shrunk input printed in full

// printf into a string.
template <class... T>
std::string format(const char* f, T... args) {
    char b[512];
    std::snprintf(b, sizeof b, f, args...);
    return b;
}

// The tree part of the text: the shrunk tree (or the original, not shrunk) and the outputs.
std::string tree_part(const stress_options& o, const stress_context& c, const fault_story& f) {
    const uint32_t m = static_cast<uint32_t>(f.shrink.tree.size() - 1);
    std::string t;
    if (!f.shrink_tried && f.flaky()) {
        t = "  flaky: it " + flaky_text(f) +
            "; not shrunk (a shrink step is kept only when the fault reproduces)\n";
        t += format("  the tree (n = %u):\n", m);
    } else {
        t = format("  shrunk to n = %u (", m) + shrink_how(o, f) + "):\n";
    }
    const std::string text = tree_text(f.shrink.tree);
    if (text.size() <= print_in_full)
        t += indented(text);
    else
        t += format("    (%zu bytes, not printed; saved below)\n", text.size());
    t += "  expected (" + c.lane_of(f.lane).reference_name + "): " + f.shrunk.expected + "\n";
    t += "  actual (" + c.solution_shown +
         "): " + (f.shrunk.kind == fault_kind::wrong_answer ? "" : "no answer, ") +
         f.shrunk.actual + "\n";
    return t;
}

// The fault's lines after the one naming its round: the fault, the tree, the reproductions.
std::string fault_lines(const stress_options& o, const stress_context& c, const fault_story& f) {
    std::string t = "  fault: " + fault_line(f.first, c.lane_of(f.lane).reference_name) + "\n" +
                    tree_part(o, c, f);
    if (f.shrink.steps > 0)
        t += "  reproduced: it failed " + runs_text(f.original_runs) + " on the original tree, " +
             runs_text(f.shrunk_runs) + " on the shrunk one\n";
    else if (f.shrink_tried || !f.flaky())
        t += "  reproduced: it failed " + runs_text(f.original_runs) + " on the tree\n";
    if (f.shrink_tried && f.flaky())
        t += "  flaky: it failed " + runs_text(f.shrunk_runs) + " on the shrunk tree\n";
    return t;
}

// "wrong answer in round 7 of 40, shrunk from n = 183 to n = 4 in 9 steps".
std::string fault_summary(const stress_options& o, const fault_story& f) {
    const uint32_t m = static_cast<uint32_t>(f.shrink.tree.size() - 1);
    std::string t =
        std::string(f.flaky() ? "flaky " : "") + fault_text(f.first.kind) +
        format(" in round %llu of %llu, ", static_cast<unsigned long long>(f.round.round),
               static_cast<unsigned long long>(o.rounds));
    if (!f.shrink_tried && f.flaky())
        return t + format("not shrunk (n = %u): it ", f.round.n) + flaky_text(f);
    return t + format("shrunk from n = %u to n = %u in %llu step%s", f.round.n, m,
                      static_cast<unsigned long long>(f.shrink.steps),
                      f.shrink.steps == 1 ? "" : "s");
}

void print_fault_text(const stress_options& o,
                      const stress_context& c,
                      const fault_story& f,
                      const saved_paths& paths,
                      const std::string& space_text) {
    std::printf("treekit stress: fault in round %llu (%s): %s, n = %u\n",
                static_cast<unsigned long long>(f.round.round), space_text.c_str(),
                f.round.command().c_str(), f.round.n);
    std::printf("%s", fault_lines(o, c, f).c_str());
    std::printf("  saved: %s (original), %s (shrunk)\n", paths.original.c_str(),
                paths.shrunk.c_str());
    std::printf("treekit stress: %s\n", fault_summary(o, f).c_str());
}

int finish_output(int status) {
    std::string error;
    if (!flush_standard_output(error)) {
        std::fprintf(stderr, "treekit stress: %s\n", error.c_str());
        return code(exit_code::lost_output);
    }
    return status;
}

int stopped_status() {
    return code(stopped_by(stop_signal));
}

// The rounds found no fault, or were stopped before one.
int report_no_fault(const stress_options& o,
                    const stress_context& c,
                    const round_search& found,
                    const std::string& space_text) {
    if (o.json) {
        json j = head_json(o, c, found.taken);
        j["fault"] = nullptr;
        std::printf("%s\n", j.dump(2).c_str());
    } else if (stop_signal) {
        std::printf("stopped after %zu rounds: no fault\n", found.taken);
    } else {
        std::printf("treekit stress: %zu rounds (%s), no fault: %s agrees with %s\n", found.taken,
                    space_text.c_str(), o.solution.c_str(), c.lanes[0].reference_name.c_str());
    }
    return finish_output(stop_signal ? stopped_status() : code(exit_code::ok));
}

// The limits and the reference's deadline of the options.
void take_limits(const stress_options& o, stress_context& c) {
    c.solution = o.solution;
    c.solution_shown = o.solution_shown.empty() ? o.solution : o.solution_shown;
    c.limits.time_limit = o.time_limit;
    c.limits.wall_limit = o.wall_limit;
    c.limits.memory_mib = o.memory_limit_mib;
    c.limits.stack_mib = o.stack_mib();
    c.reference_seconds = o.common.timeout;
}

// The context of the runs, or an exit status other than 0 after a message.
int make_context(const stress_options& o, stress_context& c) {
    take_limits(o, c);
    std::string error;
    if (!is_executable_file(o.solution)) {
        std::fprintf(stderr, "treekit stress: --solution %s is not an executable file\n",
                     display_name(o.solution).c_str());
        return code(exit_code::usage);
    }
    if (o.require_sandbox && !sandbox_whole(error)) {
        std::fprintf(stderr, "treekit stress: --require-sandbox: %s\n", error.c_str());
        return code(exit_code::usage);
    }
    stress_lane lane;
    lane.space = o.space;
    if (!pick_reference(o, lane.reference, lane.reference_name, error)) {
        std::fprintf(stderr, "treekit stress: %s\n", error.c_str());
        return code(exit_code::usage);
    }
    c.lanes.push_back(lane);
    return code(exit_code::ok);
}

// How the reference failed on the tree of the first fault: "the reference NAME failed in round R
// (COMMAND): HOW".
std::string reference_failure(const stress_context& c, const round_search& found) {
    const stress_lane& lane = c.lane_of(found.fault_at);
    const stress_round r = draw_round(lane.space, found.fault_at + 1);
    return "the reference " + lane.reference_name + " failed in round " +
           std::to_string(found.fault_at + 1) + " (" + r.command() +
           "): " + found.first.reference_error;
}

}  // namespace

int run_solution_stress(const stress_options& o) {
    stress_context c;
    if (const int status = make_context(o, c)) return status;
    const round_search found = find_first_fault(o, c);
    const std::string space_text = "seed " + std::to_string(o.space.seed) + ", n " +
                                   std::to_string(o.space.min_n) + ".." +
                                   std::to_string(o.space.max_n);
    if (found.faulted && !found.first.reference_ok) {
        std::fprintf(stderr, "treekit stress: %s\n", reference_failure(c, found).c_str());
        return code(exit_code::file_error);
    }
    if (!found.faulted) return report_no_fault(o, c, found, space_text);

    const fault_story f = follow_fault(o, c, found);
    saved_paths paths;
    std::string error;
    if (!save_trees(o, f, paths, error)) {
        std::fprintf(stderr, "treekit stress: %s\n", error.c_str());
        return code(exit_code::file_error);
    }
    if (o.json) {
        json j = head_json(o, c, found.taken);
        j["fault"] = fault_json(f, paths);
        std::printf("%s\n", j.dump(2).c_str());
    } else {
        print_fault_text(o, c, f, paths, space_text);
    }
    return finish_output(stop_signal ? stopped_status() : code(exit_code::not_ok));
}

solution_stress_outcome stress_in_lanes(const stress_options& o,
                                        const std::vector<stress_lane>& lanes) {
    stress_context c;
    take_limits(o, c);
    c.lanes = lanes;
    solution_stress_outcome out;
    const round_search found = find_first_fault(o, c);
    out.rounds = found.taken;
    if (!found.faulted) return out;
    out.faulted = true;
    out.fault_round = found.fault_at + 1;
    out.lane = found.fault_at % lanes.size();
    if (!found.first.reference_ok) {
        out.reference_error = reference_failure(c, found);
        return out;
    }
    const fault_story f = follow_fault(o, c, found);
    out.command = f.round.command();
    out.n = f.round.n;
    out.v = f.first.v;
    out.shrunk_tree = tree_text(f.shrink.tree);
    out.lines = fault_lines(o, c, f);
    out.summary = fault_summary(o, f);
    return out;
}
