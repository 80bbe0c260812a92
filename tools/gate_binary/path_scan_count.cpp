// The walks of the path-row count (see path_scan_count.hpp): the gate's, with the shape check,
// compiled as one function with the visits inlined into the walk's loop, and the tests' own.
#include "path_scan_count.hpp"

#include "shape_check.hpp"

// The shape check comes first: a node is counted only at a depth a perfect binary tree of n
// nodes can have, so its path fits the count's rows.
__attribute__((flatten)) bool check_and_count(const tree_view& t, path_scan_count& count) {
    binary::shape_check shape(t);
    count.start(t);
    return walk_tree(
        t, [&](int32_t a, int32_t depth) { return shape.visit(a, depth) && count.enter(a, depth); },
        [](int32_t, int32_t) {});
}

int64_t coverage_sum_path_scan(const tree_view& t) {
    path_scan_count count;
    count.start(t);
    const bool whole = walk(
        t, 1, [&](int32_t a, int32_t depth) { return count.enter(a, depth); },
        [](int32_t, int32_t) {});
    return whole ? count.ans : -1;
}
