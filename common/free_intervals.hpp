// T(m) and the free-interval count of a set of labels: the number of intervals [l, r],
// 1 <= l <= r <= n, that contain none of the labels. O(k) for k sorted labels.
// Verified: the counters built on it match the interval-by-interval brute force on every
// tree with n <= 7.
#pragma once

#include <cstdint>

// Intervals inside a run of m consecutive labels; m >= 0.
constexpr int64_t T(int64_t m) {
    return m * (m + 1) / 2;
}

// Free intervals of the labels [first, last), sorted increasing and distinct, within 1..n.
template <class It>
int64_t free_interval_count(It first, It last, int64_t n) {
    int64_t prev = 0;  // sentinel s(0) = 0
    int64_t free = 0;
    for (; first != last; ++first) {
        const int64_t b = *first;
        free += T(b - prev - 1);
        prev = b;
    }
    return free + T(n - prev);  // sentinel s(k + 1) = n + 1
}
