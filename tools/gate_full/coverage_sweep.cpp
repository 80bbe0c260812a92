#include "coverage_sweep.hpp"

int64_t coverage_sum_sweep() {
    static coverage_sweep sweep;
    sweep.start();
    walk(
        1, [](int32_t a, int32_t depth) { return sweep.enter(a, depth); },
        [](int32_t a, int32_t depth) { sweep.leave(a, depth); });
    return sweep.ans;
}
