#include "tree_input.hpp"

#include "process_io.hpp"

int64_t n;
tree_node tree_nodes[MAXN + 5];

void reject(const gate_constants& g, const check_site& c) {
    (output_line() << g.name << ": " << g.source << ":" << int64_t{c.line}
                   << ": int main(): Assertion '" << c.text << "' failed.")
        .write_to(2);
    sys::exit(rejection_status);
}

// Links every node 2..n into its parent's list, taking the parents from p; the lists must start
// empty. Prepending in decreasing label order leaves every list in increasing order; p[u] is
// read once, then becomes u's link.
static void link_child_lists() {
    for (int64_t u = n; u >= 2; --u) {
        const int32_t parent = p[u];
        if (parent > n) continue;
        p[u] = first_child[parent] != 0 ? first_child[parent] : -parent;
        first_child[parent] = static_cast<int32_t>(u);
    }
}

void read_tree(const gate_constants& g, input_reader& in) {
    int64_t value = 0;
    check(in.read_i64(value), g, g.read_n);
    check(1 <= value && value <= g.bound, g, g.range_n);
    n = value;
    sys::populate(tree_nodes, tree_nodes + n + 1);
    // Many parents at a time while they come in the common form, one at a time otherwise; the
    // checks fall on each parent in input order either way.
    for (int64_t u = 2; u <= n;) {
        in.read_many(n - u + 1, [&](uint32_t parent) {
            check(1 <= parent && parent <= g.bound, g, g.range_parent);
            p[u++] = static_cast<int32_t>(parent);
        });
        if (u > n) break;
        check(in.read_i64(value), g, g.read_parent);
        check(1 <= value && value <= g.bound, g, g.range_parent);
        p[u++] = static_cast<int32_t>(value);
    }
    // Read once per process: the lists start from the zero-filled table.
    link_child_lists();
}

void build_child_lists() {
    for (int64_t v = 0; v <= n; ++v) first_child[v] = 0;
    link_child_lists();
}

bool assert_tree(int64_t /*root*/) {
    // Every node other than node 1 sits in at most one list, so the walk meets each node it
    // reaches once and ends, whatever the input; the input is a tree when it reaches all n.
    return walk_tree([](int32_t, int32_t) { return true; }, [](int32_t, int32_t) {});
}

void write_answer(const gate_constants& g, int64_t ans) {
    if (!write_number_line(ans)) {
        (output_line() << g.name << ": cannot write the answer to standard output").write_to(2);
        sys::exit(write_failure_status);
    }
}

void check_trailing_input(const gate_constants& g, input_reader& in) {
    char temp;
    check(!in.read_char(temp), g, g.trailing_input);
}
