// gate_full: checks a tree input against the full subtask (n <= 100000) and prints its
// coverage sum by the ordered-set sweep.
#include "coverage_sweep.hpp"
#include "tree.hpp"

int main() {
    ignore_write_signals();
    const gate_constants& g = gate_table[gate_full_id];
    static input_reader in;
    static tree_table table;
    const tree_view t = read_tree(g, in, table);
    // One walk checks the tree and counts; nothing is written before the check has passed.
    static coverage_sweep sweep;
    check(sweep_tree(t, sweep), g, g.tree);
    write_answer(g, sweep.ans);
    return 0;
}
