#include "snapshot_count.hpp"

#include <utility>

#include "free_intervals.hpp"
#include "tree_input.hpp"

int64_t calc(const std::vector<int32_t>& st) {
    return T(n) - free_interval_count(st.begin(), st.end(), n);
}

bool snapshot_count::enter(int32_t a) {
    // One step of insertion sort: the labels above a move up by one.
    st.push_back(a);
    std::size_t i = st.size() - 1;
    for (; i > 0 && st[i - 1] > a; --i) st[i] = st[i - 1];
    st[i] = a;
    ans += calc(st);
    return true;
}

void snapshot_count::leave(int32_t a) {
    // The labels above a move down by one.
    std::size_t i = st.size() - 1;
    int32_t carried = st[i];
    while (carried != a) std::swap(carried, st[--i]);
    st.pop_back();
}

int64_t coverage_sum_snapshots() {
    static snapshot_count count;
    count.start();
    walk(
        1, [](int32_t a, int32_t) { return count.enter(a); },
        [](int32_t a, int32_t) { count.leave(a); });
    return count.ans;
}
