// The intervals [j, k] of labels 1..n taken 64 at a time: one 64-bit word per node carries a
// mark for each of the intervals [j, k0], [j, k0 + 1], ..., [j, k0 + 63] (bit t for k = k0 + t,
// as far as k <= n). The two exhaustive counters fill such words in their own ways; this unit
// runs the blocks and adds up the marks. O(n^2 / 64) blocks, plus what filling them costs.
// Verified: the counters built on it match the interval-by-interval brute force on every tree
// with n <= 7.
#pragma once

#include <cstdint>

struct interval_block {
    int64_t j;     // the intervals' common left end
    int64_t k0;    // the right end of the interval of bit 0
    int64_t last;  // the largest right end in the block, min(k0 + 63, n)
    uint64_t all;  // the bits of the block's intervals

    // The intervals of the block that hold label l, for j <= l <= last: those with k >= l.
    uint64_t holding(int64_t l) const { return l <= k0 ? all : all << (l - k0) & all; }
};

// For every block in order, fill(b) sets mark[1..n]; the marks are then counted and cleared.
// Returns the number of marks over all blocks: the coverage sum when bit t of mark[v] says that
// node v counts as covered in interval [j, k0 + t].
template <class Fill>
int64_t count_interval_marks(int64_t n, uint64_t* mark, Fill fill) {
    int64_t total = 0;
    for (int64_t j = 1; j <= n; ++j) {
        for (int64_t k0 = j; k0 <= n; k0 += 64) {
            const int64_t width = n - k0 + 1 < 64 ? n - k0 + 1 : 64;
            const interval_block b{j, k0, k0 + width - 1,
                                   width == 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1};
            fill(b);
            for (int64_t v = 1; v <= n; ++v) {
                total += __builtin_popcountll(mark[v]);
                mark[v] = 0;
            }
        }
    }
    return total;
}
