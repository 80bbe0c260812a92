#include "snapshot_count.hpp"

#include "free_intervals.hpp"
#include "tree_input.hpp"

int64_t calc(const int64_t* in, int64_t a, int64_t* out) {
    // Slot j of the result is max(min(in[j], a), in[j - 1]), with in[-1] = 0: the labels below
    // a stay, a takes the first slot above them, the rest move up by one. The steps between
    // slots, from 0 on, end at the first n + 1; the copies after it step by 0.
    uint64_t squares = 0;
    int64_t in_below = 0, out_below = 0;
    for (int32_t j = 0; j < snapshot_count::slots; ++j) {
        const int64_t x = in[j];
        const int64_t low = x < a ? x : a;
        const int64_t y = low > in_below ? low : in_below;
        out[j] = y;
        const uint64_t d = static_cast<uint64_t>(y - out_below);
        squares += d * d;
        in_below = x;
        out_below = y;
    }
    return T(n) - free_intervals_from_squares(squares, n);
}

void snapshot_count::start() {
    for (int64_t* row : st)
        for (int32_t j = 0; j < slots; ++j) row[j] = n + 1;
    ans = 0;
}

bool snapshot_count::enter(int32_t a, int32_t depth) {
    if (depth >= max_path) return false;
    ans += calc(st[depth], a, st[depth + 1]);
    return true;
}

int64_t coverage_sum_snapshots() {
    static snapshot_count count;
    count.start();
    const bool whole = walk(
        1, [](int32_t a, int32_t depth) { return count.enter(a, depth); }, [](int32_t, int32_t) {});
    return whole ? count.ans : -1;
}
