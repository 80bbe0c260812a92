#include "coverage_sweep.hpp"

#include <vector>

#include "free_intervals.hpp"
#include "label_set.hpp"
#include "tree_input.hpp"

int64_t coverage_sum_sweep() {
    static label_set s;  // the path labels of the node being visited
    int64_t cur = T(n);  // free-interval count of s
    int64_t ans = 0;

    struct frame {
        int32_t a;          // the node
        int32_t next;       // index in G_list of its next child to visit
        int64_t saved_cur;  // cur before a entered s
    };
    std::vector<frame> st;

    auto enter = [&](int32_t a) {
        const int64_t below = s.prev(a);
        const int64_t above = s.next(a);
        const int64_t L = below < 0 ? 0 : below;
        const int64_t R = above < 0 ? n + 1 : above;
        s.insert(a);
        st.push_back({a, G_begin[a], cur});
        cur += T(a - L - 1) + T(R - a - 1) - T(R - L - 1);
        ans += T(n) - cur;
    };

    enter(1);
    while (!st.empty()) {
        frame& f = st.back();
        if (f.next < G_begin[f.a + 1]) {
            enter(G_list[f.next++]);
        } else {
            cur = f.saved_cur;
            s.erase(f.a);
            st.pop_back();
        }
    }
    return ans;
}
