#include "coverage_sweep.hpp"

#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#define COVERAGE_SWEEP_LZCNT 1
#endif

namespace {

__attribute__((always_inline)) inline bool walk_and_count(coverage_sweep& sweep) {
    sweep.start();
    return walk_tree([&](int32_t a, int32_t depth) { return sweep.enter(a, depth); },
                     [&](int32_t a, int32_t depth) { sweep.leave(a, depth); });
}

#if COVERAGE_SWEEP_LZCNT
__attribute__((flatten, target("lzcnt,bmi"))) bool sweep_tree_lzcnt(coverage_sweep& sweep) {
    return walk_and_count(sweep);
}

bool has_lzcnt_and_bmi() {
    unsigned a, b, c, d;
    const bool lzcnt = __get_cpuid(0x80000001, &a, &b, &c, &d) && (c >> 5 & 1);
    const bool bmi = __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b >> 3 & 1);
    return lzcnt && bmi;
}
#endif

}  // namespace

__attribute__((flatten)) bool sweep_tree_plain(coverage_sweep& sweep) {
    return walk_and_count(sweep);
}

bool sweep_tree_fastest(coverage_sweep& sweep) {
#if COVERAGE_SWEEP_LZCNT
    if (has_lzcnt_and_bmi()) return sweep_tree_lzcnt(sweep);
#endif
    return sweep_tree_plain(sweep);
}

bool sweep_tree(coverage_sweep& sweep) {
    // Asking the processor costs some microseconds in a virtual machine, as much as the walk of a
    // few thousand nodes saves.
    return n >= 4096 ? sweep_tree_fastest(sweep) : sweep_tree_plain(sweep);
}

// A new sweep each time: walk_tree ends at the n-th node, leaving the labels of its path in s.
int64_t coverage_sum_sweep() {
    coverage_sweep sweep{};
    sweep_tree_fastest(sweep);
    return sweep.ans;
}

int64_t coverage_sum_sweep_plain() {
    coverage_sweep sweep{};
    sweep_tree_plain(sweep);
    return sweep.ans;
}
