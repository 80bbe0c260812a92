#include "shape_check.hpp"

#include <vector>

#include "tree_input.hpp"

namespace binary {

int64_t D = -1;

bool assert_tree(int64_t root) {
    D = -1;
    struct item {
        int32_t v;
        int64_t depth;
    };
    std::vector<item> stack{{static_cast<int32_t>(root), 0}};
    int64_t reached = 0;
    while (!stack.empty()) {
        const item it = stack.back();
        stack.pop_back();
        ++reached;
        const label_span c = G(it.v);
        if (c.size() == 0) {
            if (D < 0) D = it.depth;
            if (it.depth != D) return false;
        } else if (c.size() == 2) {
            // The first child goes on top, so leaves are met left to right.
            stack.push_back({c.first[1], it.depth + 1});
            stack.push_back({c.first[0], it.depth + 1});
        } else {
            return false;
        }
    }
    return reached == n;
}

}  // namespace binary
