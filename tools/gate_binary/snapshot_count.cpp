#include "snapshot_count.hpp"

#include <algorithm>

#include "free_intervals.hpp"
#include "tree_input.hpp"

int64_t calc(const std::vector<int32_t>& st) {
    return T(n) - free_interval_count(st.begin(), st.end(), n);
}

bool snapshot_count::enter(int32_t a) {
    st.insert(std::upper_bound(st.begin(), st.end(), a), a);
    ans += calc(st);
    return true;
}

void snapshot_count::leave(int32_t a) {
    st.erase(std::lower_bound(st.begin(), st.end(), a));
}

int64_t coverage_sum_snapshots() {
    static snapshot_count count;
    count.start();
    walk(
        1, [](int32_t a, int32_t) { return count.enter(a); }, [](int32_t a) { count.leave(a); });
    return count.ans;
}
