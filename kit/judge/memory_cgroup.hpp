// The memory limit of judge's runs by a cgroup v2 where one can be made: a group of judge's
// own below the cgroup this process is in, with the memory controller enabled for its
// children, and one child group per run with memory.max set (and no swap), from which the
// run's peak (memory.peak) and its OOM kills (memory.events) are read before it is removed.
// Where that cannot be made (no cgroup v2, no memory controller there, no permission, the
// process's own group not allowed to hand the controller down), open() says why and judge
// falls back to setrlimit(RLIMIT_AS). Cost: a few small file writes per run. Verified by
// kit/judge/tests/judge_test.cpp, which runs judge on whichever this machine offers.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

class memory_cgroups {
public:
    memory_cgroups() = default;
    ~memory_cgroups();  // removes judge's own group
    memory_cgroups(const memory_cgroups&) = delete;
    memory_cgroups& operator=(const memory_cgroups&) = delete;

    // Makes judge's own group; false with `why` ("no cgroup v2 memory controller in
    // /sys/fs/cgroup/...") when runs cannot be limited this way.
    bool open(std::string& why);
    bool is_open() const { return !base_.empty(); }

    // One run's group with memory.max = limit_bytes; "" with `error` when it cannot be made.
    // Safe from several threads at once.
    std::string make_run_group(uint64_t limit_bytes, std::string& error);

    struct run_usage {
        bool peak_known = false;
        uint64_t peak_bytes = 0;  // memory.peak
        uint64_t oom_kills = 0;   // oom_kill of memory.events
    };
    // Reads a run's usage, then kills whatever is left in the group and removes it.
    run_usage close_run_group(const std::string& dir);

private:
    std::string base_;  // judge's own group, "" when not open
    std::mutex mutex_;
    uint64_t next_ = 0;
};
