// The tree table, reading it, the plain tree check and the gates' output (see tree.hpp).
#include "tree.hpp"

#include <cstdlib>

#include "output.hpp"

void reject(const gate_constants& g, const check_site& c) {
    (output_line() << g.name << ": " << g.source << ":" << int64_t{c.line}
                   << ": int main(): Assertion '" << c.text << "' failed.")
        .write_to(2);
    std::exit(rejection_status);
}

void build_child_lists(const tree_view& t) {
    // Prepending in decreasing label order leaves every list in increasing order; the parent in
    // a node's link is read once, then replaced by the node's own link in the list.
    tree_node* const node = t.node;
    for (int64_t u = t.n; u >= 2; --u) {
        const int32_t parent = node[u].link;
        if (parent > t.n) continue;
        const int32_t first = node[parent].first_child;
        node[u].link = first != 0 ? first : -parent;
        node[parent].first_child = static_cast<int32_t>(u);
    }
}

tree_view read_tree(const gate_constants& g, input_reader& in, tree_table& table) {
    int64_t value = 0;
    check(in.read(value), g, g.read_n);
    check(1 <= value && value <= g.bound, g, g.range_n);
    const tree_view t{value, table.node};
    t.node[0] = t.node[1] = {0, 0};
    for (int64_t u = 2; u <= t.n; ++u) {
        check(in.read(value), g, g.read_parent);
        check(1 <= value && value <= g.bound, g, g.range_parent);
        // Each entry set whole as it is read: the lists start empty whatever the table held.
        t.node[u] = {0, static_cast<int32_t>(value)};
    }
    build_child_lists(t);
    return t;
}

bool assert_tree(const tree_view& t) {
    return walk_tree(
        t, [](int32_t, int32_t) { return true; }, [](int32_t, int32_t) {});
}

void write_answer(const gate_constants& g, int64_t ans) {
    if (!write_number_line(ans)) {
        (output_line() << g.name << ": cannot write the answer to standard output").write_to(2);
        std::exit(write_failure_status);
    }
}

void check_trailing_input(const gate_constants& g, input_reader& in) {
    check(in.only_space_left(), g, g.trailing_input);
}
