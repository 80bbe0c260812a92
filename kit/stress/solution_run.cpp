// A solution's run and its verdict in stress --solution (see solution_run.hpp): every run goes
// through the kit's sandbox, as judge's do (kit/sandbox: namespaces, a cgroup per run, the
// limits), opened at the first run; where the sandbox cannot be opened at all (no run guard),
// the run falls back to the process runner's rlimits and standard error says so once. Cost: one
// sandboxed run. Verified by kit/stress/tests/solution_stress_test.cpp (the verdict table; a
// memory hog under the limit; a stop that kills the solution).
#include "solution_run.hpp"

#include <cstdio>
#include <mutex>
#include <vector>

#include "sandbox.hpp"
#include "text.hpp"

namespace {

// The solution's limits as the runner's run_options or the sandbox's sandbox_limits (the same
// four fields): the time limit is also the wall deadline, the stack at most the memory.
template <class limits>
limits limits_of(const solution_limits& l) {
    limits o;
    o.wall_seconds = l.time_limit;
    o.cpu_seconds = l.time_limit;
    o.memory_bytes = l.memory_mib << 20;
    o.stack_bytes = (l.stack_mib < l.memory_mib ? l.stack_mib : l.memory_mib) << 20;
    return o;
}

bool says_out_of_memory(const std::string& err) {
    for (const char* s : {"bad_alloc", "Cannot allocate memory", "out of memory", "MemoryError"})
        if (err.find(s) != std::string::npos) return true;
    return false;
}

bool is_integer(const std::string& s) {
    std::size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size()) return false;
    for (; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// The one sandbox of this process, opened at the first run; null when it cannot be opened (the
// reason and every missing part are said once on standard error).
sandbox* solution_sandbox() {
    static sandbox box;
    static bool opened = false;
    static std::once_flag once;
    std::call_once(once, [] {
        std::string error;
        opened = box.open({sandbox_mode::full, ""}, error);
        if (!opened)
            std::fprintf(stderr,
                         "treekit stress: no sandbox (%s): the solution runs under rlimits only\n",
                         error.c_str());
        else
            for (const std::string& m : box.missing())
                std::fprintf(stderr, "treekit stress: sandbox: %s\n", m.c_str());
    });
    return opened ? &box : nullptr;
}

std::string ended_with_err(const run_outcome& r, const run_options& o) {
    return how_it_ended(r, o) + (r.err.empty() ? "" : ": " + shortened(first_line(r.err), 100));
}

}  // namespace

bool sandbox_whole(std::string& missing) {
    // A sandbox of its own, closed again: the runs' one is opened in each worker, after the fork
    // (a sandbox's cgroups are its process's own).
    sandbox box;
    if (!box.open({sandbox_mode::full, ""}, missing)) return false;
    if (box.missing().empty()) return true;
    missing = box.missing()[0];
    return false;
}

const char* fault_text(fault_kind k) {
    switch (k) {
        case fault_kind::none:
            return "none";
        case fault_kind::wrong_answer:
            return "wrong answer";
        case fault_kind::crash:
            return "crash";
        case fault_kind::not_a_number:
            return "not a number";
        case fault_kind::time_out:
            return "time-out";
        case fault_kind::memory:
            return "memory";
    }
    return "?";
}

solution_run run_solution_once(const std::string& solution,
                               const std::string& input,
                               const solution_limits& limits) {
    solution_run s;
    if (sandbox* box = solution_sandbox()) {
        const sandboxed_outcome o = box->run({solution}, input, limits_of<sandbox_limits>(limits));
        s.run = o.run;
        if (!o.setup_error.empty()) {
            s.run.started = false;
            s.run.start_error = o.setup_error;
        }
        s.memory_limit_hit =
            o.oom_kills > 0 || (o.memory_limit_reached && s.run.started && !s.run.exited_ok());
    } else {
        s.run = run_program({solution}, input, limits_of<run_options>(limits));
    }
    const run_outcome& r = s.run;
    s.memory_limit_hit =
        s.memory_limit_hit ||
        (r.started && (r.signal != 0 || r.exit_status != 0) && says_out_of_memory(r.err));
    return s;
}

solution_verdict classify_solution_run(const solution_run& s,
                                       const solution_limits& limits,
                                       const std::string& expected) {
    const run_outcome& r = s.run;
    const run_options o = limits_of<run_options>(limits);
    solution_verdict v;
    const std::vector<std::string> w = words_of(r.out);
    if (r.started && (r.timed_out || r.cpu_seconds > limits.time_limit)) {
        v.kind = fault_kind::time_out;
        v.actual = r.timed_out ? how_it_ended(r, o) : "CPU " + fixed_point(r.cpu_seconds, 2) + " s";
    } else if (s.memory_limit_hit) {
        v.kind = fault_kind::memory;
        v.actual = "failed at the memory limit of " + std::to_string(limits.memory_mib) + " MiB (" +
                   ended_with_err(r, o) + ")";
    } else if (!r.started || r.signal || r.exit_status != 0) {
        v.kind = fault_kind::crash;
        v.actual = ended_with_err(r, o);
    } else if (r.out_cut() || w.size() != 1 || !is_integer(w[0])) {
        v.kind = fault_kind::not_a_number;
        v.actual = r.out.empty() ? "no output" : shortened(r.out, 80);
    } else {
        v.kind = w[0] == expected ? fault_kind::none : fault_kind::wrong_answer;
        v.actual = w[0];
    }
    return v;
}
