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
    struct item {
        int32_t a;
        int32_t depth;
    };
    std::vector<item> stack{{1, 0}};
    while (!stack.empty()) {
        const item it = stack.back();
        stack.pop_back();
        st.resize(static_cast<std::size_t>(it.depth));
        st.push_back(it.a);
        ans += calc(st);
        const label_span c = G(it.a);
        for (const int32_t* ch = c.last; ch != c.first;) stack.push_back({*--ch, it.depth + 1});
    }
    return ans;
}
