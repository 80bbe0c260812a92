// T(m) and the arithmetic of the free-interval count: the number of intervals [l, r],
// 1 <= l <= r <= n, that contain none of a set of labels. With the labels sorted,
// s(1) < ... < s(k), and the sentinels s(0) = 0 and s(k + 1) = n + 1, it is the sum over
// i = 0..k of T(s(i + 1) - s(i) - 1). O(1) each.
// Verified: the counters built on it match the interval-by-interval brute force on every
// tree with n <= 7.
#pragma once

#include <cstdint>

// Intervals inside a run of m consecutive labels; m >= 0.
constexpr int64_t T(int64_t m) {
    return m * (m + 1) / 2;
}

// The free-interval count from the steps of a sorted run of labels with its sentinels, 0 first
// and n + 1 last (copies of n + 1 after it allowed): each step d = s(i + 1) - s(i) closes a gap
// of d - 1 labels, and T(d - 1) = (d^2 - d) / 2; the steps add up to n + 1, so the count is
// (sum of d^2 - (n + 1)) / 2. A step of 0 (between copies of n + 1) adds nothing.
constexpr int64_t free_intervals_from_squares(uint64_t sum_of_step_squares, int64_t n) {
    return static_cast<int64_t>((sum_of_step_squares - static_cast<uint64_t>(n + 1)) / 2);
}
