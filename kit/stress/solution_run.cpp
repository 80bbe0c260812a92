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

#include "judge.hpp"
#include "sandbox.hpp"
#include "text.hpp"

namespace {

// The solution's limits as the runner's run_options or the sandbox's sandbox_limits (the same
// four fields): the stack at most the memory.
template <class limits>
limits limits_of(const solution_limits& l) {
    limits o;
    o.wall_seconds = l.wall_limit > 0 ? l.wall_limit : l.time_limit;
    o.cpu_seconds = l.time_limit;
    o.memory_bytes = l.memory_mib << 20;
    o.stack_bytes = (l.stack_mib < l.memory_mib ? l.stack_mib : l.memory_mib) << 20;
    return o;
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
        case fault_kind::time_out:
            return "time-out";
        case fault_kind::memory:
            return "memory";
    }
    return "?";
}

fault_kind fault_of(verdict v) {
    switch (v) {
        case verdict::AC:
            return fault_kind::none;
        case verdict::WA:
            return fault_kind::wrong_answer;
        case verdict::RTE:
            return fault_kind::crash;
        case verdict::TLE:
        case verdict::WALL:
            return fault_kind::time_out;
        case verdict::MLE:
            return fault_kind::memory;
    }
    return fault_kind::crash;
}

stress_run run_solution_once(const std::string& solution,
                             const std::string& input,
                             const solution_limits& limits) {
    stress_run s;
    if (sandbox* box = solution_sandbox()) {
        s.outcome = box->run({solution}, input, limits_of<sandbox_limits>(limits));
        s.by_rlimit = !box->has_cgroup();
        if (!s.outcome.setup_error.empty()) {
            s.outcome.run.started = false;
            s.outcome.run.start_error = s.outcome.setup_error;
        }
    } else {
        s.outcome.run = run_program({solution}, input, limits_of<run_options>(limits));
        s.by_rlimit = true;
    }
    return s;
}

solution_verdict classify_solution_run(const stress_run& s,
                                       const solution_limits& limits,
                                       const std::string& expected) {
    const run_verdict rv = classify_sandboxed_run(s.outcome, expected, limits.time_limit,
                                                  limits.memory_mib << 20, s.by_rlimit);
    solution_verdict v;
    v.v = rv.v;
    v.kind = fault_of(rv.v);
    v.actual = rv.v == verdict::AC || rv.v == verdict::WA ? answer_shown(s.outcome.run) : rv.detail;
    return v;
}
