// gate_binary: checks a tree input against the perfect-binary-tree subtask (n <= 100000) and
// prints its coverage sum from scans of its paths.
#include "path_scan_count.hpp"
#include "shape_check.hpp"
#include "tree.hpp"

namespace {

// One walk checks the shape and counts. The shape check comes first: a node is counted only
// at a depth a perfect binary tree of n nodes can have, so its path fits the count's rows.
__attribute__((flatten)) bool check_and_count(const tree_view& t, path_scan_count& count) {
    binary::shape_check shape(t);
    count.start(t);
    return walk_tree(
        t, [&](int32_t a, int32_t depth) { return shape.visit(a, depth) && count.enter(a, depth); },
        [](int32_t, int32_t) {});
}

}  // namespace

int main() {
    const gate_constants& g = gate_table[gate_binary_id];
    static input_reader in;
    const tree_view t = read_tree(g, in);
    // Nothing is written before the check has passed.
    static path_scan_count count;
    check(check_and_count(t, count), g, g.tree);
    write_answer(g, count.ans);
    return 0;
}
