// The control groups of the sandbox's runs: one group of the kit's own below the groups this
// process is in, and one child group per run, with its memory limit (no swap), its process limit
// and its CPU account, from which the run's peak memory, its OOM kills, whether it reached the
// limit, and its CPU time are read before whatever is left in it is killed and it is removed.
// cgroup v2 where the process's group can hand down the memory and pids controllers
// (memory.max, memory.swap.max, pids.max; memory.peak, memory.events, cpu.stat); else cgroup v1
// with the `memory` and `cpuacct` hierarchies (+ `pids` where mounted): memory.limit_in_bytes,
// memory.memsw.limit_in_bytes, memory.max_usage_in_bytes, memory.failcnt, oom_kill of
// memory.oom_control, cpuacct.usage, pids.max. open() says why neither can be had. Cost: a few
// small file writes and reads per run. Verified by kit/sandbox/tests/sandbox_test.cpp and judge's
// tests on whichever this machine offers.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class run_cgroups {
public:
    run_cgroups() = default;
    ~run_cgroups();  // removes the kit's own groups
    run_cgroups(const run_cgroups&) = delete;
    run_cgroups& operator=(const run_cgroups&) = delete;

    // Makes the kit's own groups; false with `why` when runs cannot be counted this way.
    bool open(std::string& why);
    bool is_open() const { return !bases_.empty(); }
    // "cgroup v2 (memory, pids)", "cgroup v1 (memory, cpuacct, pids)".
    const std::string& kind() const { return kind_; }
    bool limits_processes() const { return has_pids_; }

    struct group {
        std::vector<std::string> dirs;   // one per hierarchy
        std::vector<std::string> procs;  // the cgroup.procs file a run joins, one per hierarchy
    };
    // One run's groups; false with `error` when they cannot be made. Safe from several threads.
    bool make(uint64_t memory_bytes, int processes, group& g, std::string& error);

    struct usage {
        bool peak_known = false;
        uint64_t peak_bytes = 0;
        uint64_t oom_kills = 0;
        bool limit_reached = false;  // memory.failcnt or the "max" event: the limit was hit
        bool cpu_known = false;
        double cpu_seconds = 0;
    };
    // Reads a run's usage, then kills whatever is left in its groups and removes them.
    usage close(const group& g);

private:
    bool open_v2(std::string& why);
    bool open_v1(std::string& why);
    bool trial(std::string& why);

    int version_ = 0;
    std::string kind_;
    std::vector<std::string> bases_;  // v2: one; v1: memory, cpuacct[, pids]
    bool has_pids_ = false;
    std::atomic<uint64_t> next_{0};
};
