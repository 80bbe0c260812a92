// The walk of the ordered-set sweep (see coverage_sweep.hpp), compiled as one function with the
// visits inlined into the walk's loop.
#include "coverage_sweep.hpp"

#include <memory>

__attribute__((flatten)) bool sweep_tree(const tree_view& t, coverage_sweep& sweep) {
    sweep.start(t);
    return walk_tree(
        t, [&](int32_t a, int32_t depth) { return sweep.enter(a, depth); },
        [&](int32_t a, int32_t depth) { sweep.leave(a, depth); });
}

int64_t coverage_sum_sweep(const tree_view& t) {
    const auto sweep = std::make_unique<coverage_sweep>();
    sweep_tree(t, *sweep);
    return sweep->ans;
}
