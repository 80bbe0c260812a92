// sandbox_bench PROGRAM RUNS: the cost of the sandbox per run, beside the bare process runner.
// Runs PROGRAM (on an empty input) RUNS times directly through run_program, then through the
// sandbox in each of its modes, and prints one Markdown row per way: the median and the 90th
// percentile of a run's wall time and the median added to the direct run's; then the target's
// check: the full sandbox adds at most one plain run's cost ("ok", or "**MISS**"). bench/run
// calls it. Cost: 5 x RUNS runs of PROGRAM.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sandbox.hpp"

namespace {

using clock_type = std::chrono::steady_clock;

// The wall times of `runs` calls of `one`, in milliseconds, sorted.
template <typename F>
std::vector<double> times(int runs, F one) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = clock_type::now();
        if (!one()) {
            std::fprintf(stderr, "sandbox_bench: a run failed\n");
            std::exit(3);
        }
        ms.push_back(std::chrono::duration<double, std::milli>(clock_type::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms;
}

void row(const std::string& way, const std::vector<double>& ms, double direct) {
    const double median = ms[ms.size() / 2], p90 = ms[ms.size() * 9 / 10];
    std::printf("| %s | %.2f | %.2f | %+.2f |\n", way.c_str(), median, p90, median - direct);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: sandbox_bench PROGRAM RUNS\n");
        return 2;
    }
    const std::string program = argv[1];
    const int runs = std::max(1, std::atoi(argv[2]));
    const std::vector<double> direct =
        times(runs, [&] { return run_program({program}, "").exited_ok(); });
    std::printf("| way | median ms | 90th percentile ms | added ms |\n|---|---:|---:|---:|\n");
    const double plain = direct[direct.size() / 2];
    row("`run_program` (no sandbox)", direct, plain);
    double full_added = 0;
    for (sandbox_mode m : {sandbox_mode::none, sandbox_mode::no_cgroup, sandbox_mode::no_namespaces,
                           sandbox_mode::full}) {
        sandbox box;
        std::string error;
        if (!box.open({m, ""}, error)) {
            std::fprintf(stderr, "sandbox_bench: %s\n", error.c_str());
            return 3;
        }
        const std::vector<double> ms =
            times(runs, [&] { return box.run({program}, "", sandbox_limits{}).run.exited_ok(); });
        row(std::string("sandbox `") + sandbox_mode_text(m) + "`: " + box.description(), ms, plain);
        if (m == sandbox_mode::full) full_added = ms[ms.size() / 2] - plain;
    }
    std::printf("\ncheck: the full sandbox adds %.2f ms a run, one plain run takes %.2f ms: %s\n",
                full_added, plain, full_added <= plain ? "ok" : "**MISS**");
    return 0;
}
