// gate_500: checks a tree input against the subtask with n <= 500, prints its coverage sum
// counted interval by interval, then refuses anything but white space after the input.
#include "pushdown_count.hpp"
#include "tree_input.hpp"

int main() {
    const gate_constants& g = gate_table[gate_500_id];
    input_reader in;
    read_tree(g, in);
    check(assert_tree(1), g, g.tree);
    write_answer(g, coverage_sum_pushdown());
    check_trailing_input(g, in);
    return 0;
}
