#include "coverage_sweep.hpp"

int64_t coverage_sum_sweep() {
    static coverage_sweep sweep;
    sweep.start();
    walk(
        1, [](int32_t a, int32_t) { return sweep.enter(a); }, [](int32_t a) { sweep.leave(a); });
    return sweep.ans;
}
