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
    // Each gap of g labels adds T(g) = g(g + 1) / 2; the halving is done once, at the end.
    uint64_t twice = 0;
    uint64_t prev = 0;  // sentinel s(0) = 0
    for (; first != last; ++first) {
        const uint64_t b = static_cast<uint64_t>(*first);
        const uint64_t g = b - prev - 1;
        twice += g * (g + 1);
        prev = b;
    }
    const uint64_t g = static_cast<uint64_t>(n) - prev;  // sentinel s(k + 1) = n + 1
    return static_cast<int64_t>((twice + g * (g + 1)) / 2);
}
