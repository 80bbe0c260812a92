#include "snapshot_count.hpp"

#include <algorithm>

#include "free_intervals.hpp"
#include "tree_input.hpp"

int64_t calc(const std::vector<int32_t>& st) {
    static std::vector<int32_t> sorted;
    sorted.assign(st.begin(), st.end());
    std::sort(sorted.begin(), sorted.end());
    return T(n) - free_interval_count(sorted.begin(), sorted.end(), n);
}

int64_t coverage_sum_snapshots() {
    std::vector<int32_t> st;  // path labels from node 1 down to the node being visited
    int64_t ans = 0;
    walk(
        1,
        [&](int32_t a, int32_t) {
            st.push_back(a);
            ans += calc(st);
            return true;
        },
        [&](int32_t) { st.pop_back(); });
    return ans;
}
