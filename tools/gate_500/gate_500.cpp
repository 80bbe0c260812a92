// gate_500: checks a tree input against the subtask with n <= 500, prints its coverage sum
// counted interval by interval, then refuses anything but white space after the input.
#include "pushdown_count.hpp"
#include "tree.hpp"

int main() {
    ignore_write_signals();
    const gate_constants& g = gate_table[gate_500_id];
    static input_reader in;
    static tree_table table;
    const tree_view t = read_tree(g, in, table);
    check(assert_tree(t), g, g.tree);
    static pushdown_count count;
    write_answer(g, count.count(t));
    check_trailing_input(g, in);
    return 0;
}
