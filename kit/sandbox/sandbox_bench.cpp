// sandbox_bench PROGRAM RUNS [PASSES]: the cost of the sandbox per run, beside the bare process
// runner. Runs PROGRAM (on an empty input) RUNS times directly through run_program and through
// the sandbox in each of its modes, in PASSES passes (default 5) that each run every way
// RUNS / PASSES times in turn, so that a change in the machine's load reaches every way alike;
// prints one Markdown row per way: the median of the passes' median wall times, the 90th
// percentile of all its runs and the median added to the direct run's; then the target's
// check: the full sandbox adds at most one plain run's cost ("ok", or "**MISS**"). bench/run
// calls it. Cost: 5 x RUNS runs of PROGRAM.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sandbox.hpp"

namespace {

using clock_type = std::chrono::steady_clock;

// One way of running PROGRAM: its name, one run (how it failed, or empty), and the wall times
// of its runs so far.
struct way {
    std::string name;
    std::function<std::string()> run;
    std::vector<double> all_ms, pass_medians;
};

double median(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// `runs` runs of w, their wall times in milliseconds added to w's, their median to its passes'.
void pass(way& w, int runs) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = clock_type::now();
        const std::string failed = w.run();
        if (!failed.empty()) {
            std::fprintf(stderr, "sandbox_bench: a run failed (%s): %s\n", w.name.c_str(),
                         failed.c_str());
            std::exit(3);
        }
        ms.push_back(std::chrono::duration<double, std::milli>(clock_type::now() - t0).count());
    }
    w.all_ms.insert(w.all_ms.end(), ms.begin(), ms.end());
    w.pass_medians.push_back(median(ms));
}

void row(const way& w, double direct) {
    std::vector<double> all = w.all_ms;
    std::sort(all.begin(), all.end());
    const double m = median(w.pass_medians), p90 = all[all.size() * 9 / 10];
    std::printf("| %s | %.2f | %.2f | %+.2f |\n", w.name.c_str(), m, p90, m - direct);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: sandbox_bench PROGRAM RUNS [PASSES]\n");
        return 2;
    }
    const std::string program = argv[1];
    const int runs = std::max(1, std::atoi(argv[2]));
    const int passes = std::max(1, std::min(runs, argc == 4 ? std::atoi(argv[3]) : 5));
    std::vector<way> ways;
    ways.push_back({"`run_program` (no sandbox)",
                    [&]() -> std::string {
                        const run_outcome r = run_program({program}, "");
                        return r.exited_ok() ? "" : how_it_ended(r);
                    },
                    {},
                    {}});
    std::vector<std::unique_ptr<sandbox>> boxes;
    for (sandbox_mode m : {sandbox_mode::none, sandbox_mode::no_cgroup, sandbox_mode::no_namespaces,
                           sandbox_mode::full}) {
        boxes.push_back(std::make_unique<sandbox>());
        sandbox& box = *boxes.back();
        std::string error;
        if (!box.open({m, ""}, error)) {
            std::fprintf(stderr, "sandbox_bench: %s\n", error.c_str());
            return 3;
        }
        ways.push_back({std::string("sandbox `") + sandbox_mode_text(m) + "`: " + box.description(),
                        [&box, &program]() -> std::string {
                            const sandboxed_outcome o = box.run({program}, "", sandbox_limits{});
                            if (!o.setup_error.empty()) return o.setup_error;
                            return o.run.exited_ok() ? "" : how_it_ended(o.run);
                        },
                        {},
                        {}});
    }
    for (int p = 0; p < passes; ++p)
        for (way& w : ways) pass(w, (runs + passes - 1) / passes);
    std::printf("| way | median ms | 90th percentile ms | added ms |\n|---|---:|---:|---:|\n");
    const double plain = median(ways.front().pass_medians);
    for (const way& w : ways) row(w, plain);
    const double full_added = median(ways.back().pass_medians) - plain;
    std::printf(
        "\n%d passes of %d runs of each way, taken in turn; the median of the passes' "
        "medians.\n",
        passes, (runs + passes - 1) / passes);
    std::printf("\ncheck: the full sandbox adds %.2f ms a run, one plain run takes %.2f ms: %s\n",
                full_added, plain, full_added <= plain ? "ok" : "**MISS**");
    return 0;
}
