// treekit stress DIR's work (stress_folder.hpp). Cost: each solution's compile (a stat when
// cached) and its rounds. Verified by kit/problem/tests/problem_stress_test.cpp.
#include "stress_folder.hpp"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "exit_status.hpp"
#include "file_write.hpp"
#include "gate_table.hpp"
#include "judge.hpp"
#include "problem.hpp"
#include "process_runner.hpp"
#include "programs.hpp"
#include "solution_run.hpp"
#include "solution_stress.hpp"
#include "stop_signal.hpp"
#include "text.hpp"

namespace fs = std::filesystem;

namespace {

const char command[] = "treekit stress";

// A word as a shell reads it back: as it is when plain, else in single quotes.
std::string shell_word(const std::string& w) {
    if (!w.empty() && w.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                          "0123456789_./:=,+-") == std::string::npos)
        return w;
    std::string q = "'";
    for (char c : w) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

struct folder_run {
    problem p;
    stress_options o;         // the draw, the shrink, the limits of problem.yaml
    std::string out;          // --save OUT, or ""
    std::string target;       // where the failing trees go: OUT, or DIR/.treekit/stress
    std::string tools_given;  // --tools as given when not the default, for the judge line
    std::string staged;       // the staged folder of the failing trees
    int status = code(exit_code::ok);
    std::size_t stressed = 0, skipped = 0;
    std::vector<std::string> failed;
};

int fail(const std::string& error, int status = code(exit_code::usage)) {
    std::fprintf(stderr, "%s: %s\n", command, error.c_str());
    return status;
}

// One lane per subtask the solution expects to pass: its gate the reference, n up to its bound
// (and --max-n), the binary subtask's trees perfect binary ones. A subtask with no tree in
// range is left out, with a note.
std::vector<stress_lane> lanes_of(const folder_run& r, const program& s, std::string& notes) {
    std::vector<stress_lane> lanes;
    for (const std::string& name : *s.expect) {
        const int g = gate_by_subtask(name);
        stress_lane lane;
        lane.subtask = name;
        lane.space = r.o.space;
        const uint32_t bound = static_cast<uint32_t>(gate_table[g].bound);
        lane.space.max_n = r.o.space.max_n == 0 ? bound : std::min(bound, r.o.space.max_n);
        const bool binary = gate_table[g].shape == gate_shape::perfect_binary;
        if (binary) lane.space.families = {family_choice{family::binary, 0}};
        if (lane.space.min_n > lane.space.max_n ||
            (binary && largest_perfect_binary(lane.space.max_n) < lane.space.min_n)) {
            notes += display_name(s.name) + ": subtask " + name + ": no tree of it in n " +
                     std::to_string(lane.space.min_n) + ".." + std::to_string(lane.space.max_n) +
                     ", not stressed\n";
            continue;
        }
        lane.reference_name = gate_table[g].name;
        lane.reference = r.o.common.tools + "/" + lane.reference_name;
        lanes.push_back(lane);
    }
    return lanes;
}

std::string joined(const std::vector<std::string>& words, const char* between) {
    std::string s;
    for (const std::string& w : words) s += (s.empty() ? "" : between) + w;
    return s;
}

// Why a solution is not stressed, or "": it did not compile, its expect line is malformed or
// missing, or it expects no subtask. A compile error or a malformed line makes the run's
// status 2.
std::string reason_not_stressed(const program& s, int& status) {
    if (s.executable.empty()) {
        status = code(exit_code::usage);
        return "CE, not stressed: " + std::string(first_line(s.error));
    }
    if (!s.expect_error.empty()) {
        status = code(exit_code::usage);
        return "not stressed: " + s.expect_error;
    }
    if (!s.expect) return "skipped: no expect line";
    if (s.expect->empty()) return "skipped: it expects to pass no subtask (expect: none)";
    return "";
}

// The failing solution's shrunk tree, into the staged folder; false with `error`.
bool save_fault(folder_run& r,
                const program& s,
                const solution_stress_outcome& f,
                std::string& path,
                std::string& error) {
    const std::string file = "stress-" + std::to_string(r.o.space.seed) + "-" +
                             std::to_string(f.fault_round) + "-shrunk.txt";
    std::error_code ec;
    fs::create_directory(r.staged + "/" + s.name, ec);
    if (ec) return error = "cannot make " + r.staged + "/" + s.name + ": " + ec.message(), false;
    if (!replace_file(r.staged + "/" + s.name + "/" + file, f.shrunk_tree, error)) return false;
    path = r.target + "/" + s.name + "/" + file;
    return true;
}

// `path` from the current folder when it lies below it, else as it is.
std::string from_here(const std::string& path) {
    std::error_code ec;
    const std::string here = fs::current_path(ec).string() + "/";
    return !ec && path.rfind(here, 0) == 0 ? path.substr(here.size()) : path;
}

// The command that judges the solution on the saved tree with the folder's limits.
std::string judge_line(const folder_run& r, const program& s) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", r.p.time_limit);
    std::string line = "treekit judge";
    if (!r.tools_given.empty()) line += " --tools " + shell_word(r.tools_given);
    line += std::string(" --time-limit ") + seconds + " --memory-limit " +
            std::to_string(r.p.memory_limit) + " " + shell_word(r.target + "/" + s.name) + " " +
            shell_word(from_here(s.executable));
    return line;
}

// "100 rounds (50 in 500, 50 in 50)": the rounds taken and their share of each lane.
std::string rounds_text(std::size_t rounds, const std::vector<stress_lane>& lanes) {
    std::string t = std::to_string(rounds) + (rounds == 1 ? " round" : " rounds");
    if (lanes.size() < 2) return t + (lanes.empty() ? "" : " in " + lanes[0].subtask);
    std::vector<std::string> shares;
    for (std::size_t i = 0; i < lanes.size(); ++i)
        shares.push_back(std::to_string(rounds / lanes.size() + (i < rounds % lanes.size())) +
                         " in " + lanes[i].subtask);
    return t + " (" + joined(shares, ", ") + ")";
}

// A fault's lines: the round, the fault as stress tells it, where its tree is saved and the
// judge command that reproduces it; false when the tree cannot be saved (status set).
bool report_fault(folder_run& r,
                  const program& s,
                  const std::string& who,
                  const std::vector<stress_lane>& lanes,
                  const solution_stress_outcome& f) {
    std::string path, error;
    if (!save_fault(r, s, f, path, error)) {
        r.status = fail(error, code(exit_code::file_error));
        return false;
    }
    std::printf("%s: %s in round %llu (subtask %s): %s, n = %u\n%s", who.c_str(), verdict_text(f.v),
                static_cast<unsigned long long>(f.fault_round), lanes[f.lane].subtask.c_str(),
                f.command.c_str(), f.n, f.lines.c_str());
    std::printf("  saved: %s\n  reproduce: %s\n", display_name(path).c_str(),
                judge_line(r, s).c_str());
    std::printf("%s: %s\n", who.c_str(), f.summary.c_str());
    r.failed.push_back(display_name(s.name));
    if (r.status == code(exit_code::ok)) r.status = code(exit_code::not_ok);
    return true;
}

// One solution's stress and its lines; false when the run cannot go on (status set).
bool stress_solution(folder_run& r, const program& s) {
    std::string who = display_name(s.name), notes;
    const std::string why = reason_not_stressed(s, r.status);
    const std::vector<stress_lane> lanes =
        why.empty() ? lanes_of(r, s, notes) : std::vector<stress_lane>{};
    if (!why.empty() || lanes.empty()) {
        std::printf("%s: %s\n", who.c_str(),
                    !why.empty() ? why.c_str()
                                 : "skipped: no subtask it expects to pass has a tree in range");
        ++r.skipped;
        return true;
    }
    std::printf("%s", notes.c_str());
    stress_options o = r.o;
    o.solution = s.executable;
    o.solution_shown = who;
    const solution_stress_outcome f = stress_in_lanes(o, lanes);
    ++r.stressed;
    who += " (expects " + joined(*s.expect, ", ") + ")";
    if (stop_signal) {
        std::printf("%s: stopped after %zu rounds\n", who.c_str(), f.rounds);
        return false;
    }
    if (!f.reference_error.empty()) {
        r.status =
            fail(display_name(s.name) + ": " + f.reference_error, code(exit_code::file_error));
        return false;
    }
    if (f.faulted) return report_fault(r, s, who, lanes, f);
    std::printf("%s: %s, no fault\n", who.c_str(), rounds_text(f.rounds, lanes).c_str());
    return true;
}

// The staged folder of the failing trees onto its place: a new OUT, or the cache's stress
// folder in place of the last run's.
bool put_in_place(folder_run& r, std::string& error) {
    std::error_code ec;
    std::string old;
    if (r.out.empty() && fs::exists(fs::symlink_status(r.target, ec))) {
        if (!make_staged_folder(r.target, old, error)) return false;
        if (::rename(r.target.c_str(), old.c_str()) != 0) {
            error = "cannot move " + r.target + " aside: " + error_text(errno);
            fs::remove(old, ec);
            forget_staged_folder(old);
            return false;
        }
    }
    if (::rename(r.staged.c_str(), r.target.c_str()) != 0)
        return error = "cannot rename the trees onto " + r.target + ": " + error_text(errno), false;
    forget_staged_folder(r.staged);
    if (!old.empty()) {
        fs::remove_all(old, ec);
        forget_staged_folder(old);
    }
    return true;
}

// The folder, its solutions made runnable, and where the trees go; 0 or the status after a
// message.
int prepare(folder_run& r, const std::string& dir, std::vector<program>& solutions) {
    std::string error;
    if (!read_problem(dir, r.p, error) || !own_folders_are_real(r.p, error)) return fail(error);
    r.o.time_limit = r.p.time_limit;
    r.o.wall_limit = judge_default_wall_limit(r.p.time_limit);
    r.o.memory_limit_mib = static_cast<uint64_t>(r.p.memory_limit);
    r.target = r.out.empty() ? cache_dir(r.p) + "/stress" : r.out;
    std::error_code ec;
    if (!r.out.empty() && fs::exists(fs::symlink_status(r.out, ec)))
        return fail("--save " + display_name(r.out) +
                    " exists (the failing trees go into a new folder)");
    if (r.o.require_sandbox && (!sandbox_whole(error) || !open_compile_sandbox(true, error)))
        return fail("--require-sandbox: " + error);
    const std::vector<std::string> files = solution_files(r.p, error);
    if (!error.empty()) return fail(error);
    if (files.empty()) return fail(display_name(dir) + "/solutions holds no solution");
    if (r.out.empty()) fs::create_directories(cache_dir(r.p), ec);
    std::vector<std::string> removed;
    const std::string parent = fs::path(r.target).parent_path().string();
    if (!remove_leftovers(parent.empty() ? "." : parent, removed, error)) return fail(error);
    for (const std::string& f : files) {
        solutions.push_back(prepare_program(r.p, f));
        if (solutions.back().fault)
            return fail("cannot compile " + solutions.back().name + ": " +
                        std::string(first_line(solutions.back().error)));
    }
    if (!make_staged_folder(r.target, r.staged, error)) return fail(error);
    ::chmod(r.staged.c_str(), 0755);
    return 0;
}

}  // namespace

int stress_folder(const stress_options& o,
                  const std::string& dir,
                  const std::string& out,
                  const std::string& tools_given) {
    folder_run r;
    r.o = o;
    r.out = out;
    r.tools_given = tools_given;
    std::vector<program> solutions;
    if (const int st = prepare(r, dir, solutions)) return st;
    bool whole = true;
    for (std::size_t i = 0; i < solutions.size() && whole; ++i)
        whole = stress_solution(r, solutions[i]);
    std::string error;
    if (stop_signal) {
        remove_staged_folder(r.staged);  // the stop goes on to here: nothing of this run stays
        std::printf("%s: stopped by %s; no tree saved\n", command,
                    signal_name(static_cast<int>(stop_signal)).c_str());
        finish_output(command, exit_code::ok);
        return code(stopped_by(stop_signal));
    }
    if (!whole || !put_in_place(r, error)) {
        remove_staged_folder(r.staged);
        return error.empty() ? r.status : fail(error, code(exit_code::file_error));
    }
    const std::string found = r.failed.empty() ? "no fault"
                                               : std::to_string(r.failed.size()) + " failed (" +
                                                     joined(r.failed, ", ") + ")";
    std::printf("%s: %zu of %zu solution%s stressed, %zu skipped: %s\n", command, r.stressed,
                solutions.size(), solutions.size() == 1 ? "" : "s", r.skipped, found.c_str());
    return static_cast<int>(finish_output(command, static_cast<exit_code>(r.status)));
}
