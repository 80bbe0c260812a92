// gate_full: checks a tree input against the full subtask (n <= 100000) and prints its
// coverage sum by the ordered-set sweep.
#include "coverage_sweep.hpp"
#include "tree_input.hpp"

int main() {
    const gate_constants& g = gate_table[gate_full_id];
    input_reader in;
    read_tree(g, in);
    // One walk checks the tree and counts; nothing is written before the check has passed.
    static coverage_sweep sweep;
    sweep.start();
    const bool tree = walk_tree([](int32_t a, int32_t depth) { return sweep.enter(a, depth); },
                                [](int32_t a, int32_t depth) { sweep.leave(a, depth); });
    check(tree, g, g.tree);
    write_answer(g, sweep.ans);
    return 0;
}
