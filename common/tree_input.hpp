// The shared front half of every gate: reading and checking the tree input, the child lists,
// the plain tree check, the rejection, the answer line and the trailing-input check.
// Time: O(n) apart from reading. Memory: two int32 tables of MAXN + 5 entries.
#pragma once

#include <cstdint>

#include "gate_table.hpp"
#include "input_reader.hpp"

// Exit status of a rejection, and of an answer that could not be written.
constexpr int rejection_status = 1;
constexpr int write_failure_status = 2;

// Process-wide tree tables; labels 1..n, node 1 is the root, 0 means "none".
extern int64_t n;
// The two tables p and first_child, kept side by side so that a visit touches one cache line.
struct tree_node {
    int32_t first_child;
    int32_t link;
};
extern tree_node tree_nodes[MAXN + 5];

// While reading: p[u] is the parent of node u as read (2 <= u <= n, within 1..bound once
// checked); 0 elsewhere. Once the child lists are built, each entry of a listed node is its link
// in its parent's list: the next sibling (> 0), or -parent for the last child, so the parent
// table and the lists share one table.
struct parent_table {
    int32_t& operator[](int64_t u) const { return tree_nodes[u].link; }
};
inline constexpr parent_table p{};

// The child lists G: the children of v in increasing label order are first_child[v], then the
// chain of sibling links in p. A node whose parent label lies above n is in no list.
struct first_child_table {
    int32_t& operator[](int64_t v) const { return tree_nodes[v].first_child; }
};
inline constexpr first_child_table first_child{};

// The next sibling of a listed node c, or 0 when c is the last child.
inline int32_t next_sibling(int32_t c) {
    return p[c] > 0 ? p[c] : 0;
}

// Walks the tree hanging from `root` in preorder, children in list order, with no stack: the
// way back up follows the link of each last child to its parent. enter(v, depth) runs before the
// children of v (root at depth 0), leave(v, depth) after them; a false from enter ends the walk at
// once. Returns false when enter ended it. O(size of the tree). Requires the part reached from
// root to be a tree (assert_tree(1) guarantees it for node 1 and every node below it).
template <class Enter, class Leave>
bool walk(int32_t root, Enter enter, Leave leave) {
    // As soon as a node's entry is known, the entries of the two nodes that can come next (its
    // first child, its next sibling) are fetched, ahead of the work of the node's visit.
    const auto fetch_next = [](int32_t v) {
        const tree_node r = tree_nodes[v];
        __builtin_prefetch(&tree_nodes[r.first_child]);
        __builtin_prefetch(&tree_nodes[r.link > 0 ? r.link : 0]);
    };
    int32_t v = root;
    int32_t depth = 0;
    fetch_next(v);
    if (!enter(v, depth)) return false;
    for (;;) {
        if (const int32_t c = first_child[v]) {
            v = c;
            fetch_next(v);
            if (!enter(v, ++depth)) return false;
            continue;
        }
        for (;;) {
            leave(v, depth);
            if (v == root) return true;
            const int32_t link = p[v];
            if (link > 0) {
                v = link;
                fetch_next(v);
                if (!enter(v, depth)) return false;
                break;
            }
            v = -link;
            --depth;
        }
    }
}

// walk(1, enter, leave) with the plain tree check folded in: true when enter never ended the
// walk and the walk reached all n nodes, as assert_tree(1) requires. The walk stops as soon as
// the n-th node has been entered, so the leave calls after that one are skipped.
template <class Enter, class Leave>
bool walk_tree(Enter enter, Leave leave) {
    int64_t reached = 0;
    bool refused = false;
    walk(
        1,
        [&](int32_t v, int32_t depth) {
            ++reached;
            if (!enter(v, depth)) {
                refused = true;
                return false;
            }
            return reached < n;
        },
        leave);
    return !refused && reached == n;
}

// Writes the diagnostic line of check `c` to standard error and exits with rejection_status.
[[noreturn]] void reject(const gate_constants& g, const check_site& c);

inline void check(bool ok, const gate_constants& g, const check_site& c) {
    if (!ok) reject(g, c);
}

// Reads n and the parents of nodes 2..n from `in`, checking each value as it is read against
// the bounds of gate `g` (rejecting at the first failure), and builds the child lists. Once per
// process: the lists are built on the zero-filled table as the process starts with it.
void read_tree(const gate_constants& g, input_reader& in);

// Builds the child lists from n and the parents in p.
void build_child_lists();

// Sets the tables as read_tree would for node count `nodes` and parents[u - 2] = p[u];
// every parent must lie within 1..MAXN.
template <class Parents>
void load_tree(int64_t nodes, const Parents& parents) {
    n = nodes;
    p[0] = p[1] = 0;  // entries above n are never read
    for (int64_t u = 2; u <= n; ++u) p[u] = static_cast<int32_t>(parents[u - 2]);
    build_child_lists();
}

// The plain tree check from node 1 (root must be 1): true when every node 1..n is reached
// through the child lists, that is, when the parent links join all n nodes into one tree
// rooted at node 1. O(n).
bool assert_tree(int64_t root);

// Writes `ans` and a newline to standard output; a failed write ends the run with a
// diagnostic and write_failure_status.
void write_answer(const gate_constants& g, int64_t ans);

// The trailing-input check: rejects when anything but white space follows the input.
void check_trailing_input(const gate_constants& g, input_reader& in);
