// gate_binary: checks a tree input against the perfect-binary-tree subtask (n <= 100000) and
// prints its coverage sum from sorted rows of its paths.
#include "path_scan_count.hpp"
#include "tree.hpp"

int main() {
    ignore_write_signals();
    const gate_constants& g = gate_table[gate_binary_id];
    static input_reader in;
    static tree_table table;
    const tree_view t = read_tree(g, in, table);
    // Nothing is written before the check has passed.
    static path_scan_count count;
    check(check_and_count(t, count), g, g.tree);
    write_answer(g, count.ans);
    return 0;
}
