// gate_binary: checks a tree input against the perfect-binary-tree subtask (n <= 100000) and
// prints its coverage sum from sorted path snapshots.
#include "shape_check.hpp"
#include "snapshot_count.hpp"
#include "tree_input.hpp"

int main() {
    const gate_constants& g = gate_table[gate_binary_id];
    input_reader in;
    read_tree(g, in);
    check(binary::assert_tree(1), g, g.tree);
    write_answer(g, coverage_sum_snapshots());
    return 0;
}
