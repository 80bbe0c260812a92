// gate_50: checks a tree input against the subtask with n <= 50, prints its coverage sum
// counted by marking subtrees, then refuses anything but white space after the input.
#include "subtree_mark_count.hpp"
#include "tree_input.hpp"

int main() {
    const gate_constants& g = gate_table[gate_50_id];
    input_reader in;
    read_tree(g, in);
    check(assert_tree(1), g, g.tree);
    write_answer(g, coverage_sum_subtree_marking());
    check_trailing_input(g, in);
    return 0;
}
