// The interval-by-interval count with marks pushed down (see pushdown_count.hpp). With GCC on
// x86-64 ELF, where the baseline instruction set has no POPCNT and GCC makes each popcount a
// call to its runtime (a quarter of the gate's time), the count is built twice by
// target_clones, with POPCNT and without, and the loader picks one by the processor; flatten
// pulls the block loop, and its popcounts, into each build. Elsewhere it is built once: Clang
// makes the baseline's popcount inline, and refuses flatten beside target_clones. 18 to 34%
// less CPU time at n <= 500 (bench/run).
// Verified: counters_test, and gate_500_without_popcnt on a processor model without POPCNT.
#include "pushdown_count.hpp"

#include <memory>

#include "interval_words.hpp"

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__ELF__) && \
    defined(__linux__) && !defined(__POPCNT__)
#define TREE_TOOLS_POPCNT_CLONES __attribute__((target_clones("popcnt", "default"), flatten))
#endif
#ifndef TREE_TOOLS_POPCNT_CLONES
#define TREE_TOOLS_POPCNT_CLONES
#endif

namespace {

// The count of pushdown_count::count, in a function of this file alone: a function built twice
// must be so in every declaration, and the class's member is declared in the header.
TREE_TOOLS_POPCNT_CLONES int64_t count_pushed_marks(const tree_view& t, uint64_t* m, int32_t* p) {
    return count_interval_marks(t.n, m, [&t, m, p](const interval_block& b) {
        for (int64_t l = b.j; l <= b.last; ++l) m[l] = b.holding(l);
        // A parent is entered before its children, so its marks are final by then.
        walk(
            t, 1,
            [m, p](int32_t v, int32_t depth) {
                p[depth] = v;
                if (depth > 0) m[v] |= m[p[depth - 1]];
                return true;
            },
            [](int32_t, int32_t) {});
    });
}

}  // namespace

int64_t pushdown_count::count(const tree_view& t) {
    return count_pushed_marks(t, mark, path);
}

int64_t coverage_sum_pushdown(const tree_view& t) {
    return std::make_unique<pushdown_count>()->count(t);
}
