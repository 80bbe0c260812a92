// gate_binary: checks a tree input against the perfect-binary-tree subtask (n <= 100000) and
// prints its coverage sum from sorted path snapshots.
#include "shape_check.hpp"
#include "snapshot_count.hpp"
#include "tree_input.hpp"

int main() {
    const gate_constants& g = gate_table[gate_binary_id];
    input_reader in;
    read_tree(g, in);
    // One walk checks the shape and counts; nothing is written before the check has passed.
    static snapshot_count count;
    count.start();
    binary::start_shape_check();
    // The shape check comes first: a node is counted only at a depth a perfect binary tree of
    // n nodes can have, so its path fits the count's rows.
    const auto visit = [](int32_t a, int32_t depth) {
        return binary::shape_ok(a, depth) && count.enter(a, depth);
    };
    const bool shaped = walk_tree(visit, [](int32_t, int32_t) {});
    check(shaped, g, g.tree);
    write_answer(g, count.ans);
    return 0;
}
