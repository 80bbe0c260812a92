// gate_full: checks a tree input against the full subtask (n <= 100000) and prints its
// coverage sum by the ordered-set sweep.
#include "coverage_sweep.hpp"
#include "tree_input.hpp"

int main() {
    const gate_constants& g = gate_table[gate_full_id];
    input_reader in;
    read_tree(g, in);
    check(assert_tree(1), g, g.tree);
    write_answer(g, coverage_sum_sweep());
    return 0;
}
