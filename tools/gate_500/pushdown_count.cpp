// The interval-by-interval count with marks pushed down (see pushdown_count.hpp). Where the
// compiler can pick a function's build by the processor at load time (GCC and Clang on x86-64
// ELF, by target_clones), the count is built twice, with the POPCNT instruction and without;
// elsewhere once, and the baseline's popcount is what the compiler makes of it (a call to the
// compiler's runtime on x86-64 without POPCNT: 16% of the gate's time). flatten pulls the
// block loop, and its popcount, into each build. 18 to 21% faster at n = 500 (bench/run).
// Verified: counters_test, and gate_500_without_popcnt on a processor model without POPCNT.
#include "pushdown_count.hpp"

#include <memory>

#include "interval_words.hpp"

#if defined(__x86_64__) && defined(__ELF__) && defined(__linux__) && !defined(__POPCNT__) && \
    defined(__has_attribute)
#if __has_attribute(target_clones)
#define TREE_TOOLS_POPCNT_CLONES __attribute__((target_clones("popcnt", "default"), flatten))
#endif
#endif
#ifndef TREE_TOOLS_POPCNT_CLONES
#define TREE_TOOLS_POPCNT_CLONES
#endif

TREE_TOOLS_POPCNT_CLONES int64_t pushdown_count::count(const tree_view& t) {
    uint64_t* const m = mark;
    int32_t* const p = path;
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

int64_t coverage_sum_pushdown(const tree_view& t) {
    return std::make_unique<pushdown_count>()->count(t);
}
