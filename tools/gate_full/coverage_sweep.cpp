#include "coverage_sweep.hpp"

#include "free_intervals.hpp"
#include "label_set.hpp"
#include "tree_input.hpp"

int64_t coverage_sum_sweep() {
    static label_set s;  // the path labels of the node being visited
    int64_t cur = T(n);  // free-interval count of s
    int64_t ans = 0;

    // The gap between the neighbours L < a < R of label a, against the two gaps a splits it into.
    auto split_gain = [&](int64_t a) {
        const int64_t below = s.prev(a);
        const int64_t above = s.next(a);
        const int64_t L = below < 0 ? 0 : below;
        const int64_t R = above < 0 ? n + 1 : above;
        return T(R - L - 1) - T(a - L - 1) - T(R - a - 1);
    };
    walk(
        1,
        [&](int32_t a, int32_t) {
            cur -= split_gain(a);
            s.insert(a);
            ans += T(n) - cur;
            return true;
        },
        [&](int32_t a) {
            s.erase(a);
            cur += split_gain(a);
        });
    return ans;
}
