#include "shape_check.hpp"

#include "tree_input.hpp"

namespace binary {

int64_t D = -1;

bool assert_tree(int64_t root) {
    D = -1;
    int64_t reached = 0;
    // Leaves are met left to right, so the first leaf fixes D.
    const bool shaped = walk(
        static_cast<int32_t>(root),
        [&](int32_t v, int32_t depth) {
            ++reached;
            const int32_t c1 = first_child[v];
            if (c1 == 0) {
                if (D < 0) D = depth;
                return depth == D;
            }
            const int32_t c2 = next_sibling(c1);
            return c2 != 0 && next_sibling(c2) == 0;  // exactly two children
        },
        [](int32_t) {});
    return shaped && reached == n;
}

}  // namespace binary
