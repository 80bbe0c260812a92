#include "shape_check.hpp"

#include "tree_input.hpp"

namespace binary {

int64_t D = -1;

void start_shape_check() {
    D = -1;
}

bool shape_ok(int32_t v, int32_t depth) {
    // A perfect binary tree with a node at this depth has at least 2^(depth+1) - 1 nodes.
    if (depth >= 62 || (int64_t{2} << depth) - 1 > n) return false;
    const int32_t c1 = first_child[v];
    if (c1 == 0) {
        // Leaves are met left to right, so the first leaf fixes D.
        if (D < 0) D = depth;
        return depth == D;
    }
    const int32_t c2 = next_sibling(c1);
    return c2 != 0 && next_sibling(c2) == 0;  // exactly two children
}

bool assert_tree(int64_t /*root*/) {
    start_shape_check();
    return walk_tree(shape_ok, [](int32_t, int32_t) {});
}

}  // namespace binary
