// The shared front half of every gate: the tree as threaded child lists, reading and checking
// the tree input into them, the stack-free walk, the plain tree check, the rejection, the answer
// line and the trailing-input check. A check or counter takes the tree_view it works on.
// Time: O(n) apart from reading. Memory: the caller's tree_table, 2 * (MAXN + 5) int32 entries
// (a gate's main makes it static; each read or load sets the entries it uses).
// Verified: the counters built on it match the brute force on every tree with n <= 7 and on
// generated trees of every family (counters_test); the gates as processes on every check of the
// table, deep chains on the default stack and a 16 KiB one (gate_full_test, tools_test).
#pragma once

#include <cstdint>

#include "gate_table.hpp"
#include "input_reader.hpp"
#include "output.hpp"

// Exit status of a rejection.
constexpr int rejection_status = 1;

// One entry of the tree table, kept side by side so that a visit touches one cache line.
// While reading, link is the parent of node u as read (2 <= u <= n); once the child lists are
// built, the link of a listed node is the next sibling (> 0), or -parent for the last child.
// first_child is the first child in increasing label order, 0 for none. A node whose parent
// label lies above n is in no list.
struct tree_node {
    int32_t first_child;
    int32_t link;
};

// The room for a tree of up to MAXN nodes: its owner (a gate's main, a test) decides where it
// lives; 800 KB, so never on the stack.
struct tree_table {
    tree_node node[MAXN + 5];
};

// A tree of n nodes, labels 1..n, node 1 the root, as child lists in `node` (n + 1 entries and
// more: entry 0 is all zero). Cheap to copy: it refers to the table, it does not hold it.
struct tree_view {
    int64_t n;
    tree_node* node;

    int32_t first_child(int32_t v) const { return node[v].first_child; }
    // The next sibling of a listed node c, or 0 when c is the last child.
    int32_t next_sibling(int32_t c) const {
        const int32_t link = node[c].link;
        return link > 0 ? link : 0;
    }
};

// Walks the part of t hanging from `root` in preorder, children in list order, with no stack:
// the way back up follows the link of each last child to its parent. enter(v, depth) runs
// before the children of v (root at depth 0), leave(v, depth) after them; a false from enter
// ends the walk at once. Returns false when enter ended it. O(size of the part walked).
// Requires the part reached from root to be a tree (it is for every input: each node but node 1
// sits in one list at most, and a cycle is never entered from above).
template <class Enter, class Leave>
bool walk(const tree_view& t, int32_t root, Enter&& enter, Leave&& leave) {
    tree_node* const node = t.node;
    // As soon as a node's entry is known, the entries of the two nodes that can come next (its
    // first child, its next sibling) are fetched, ahead of the work of the node's visit.
    const auto fetch_next = [node](int32_t v) {
        const tree_node r = node[v];
        __builtin_prefetch(&node[r.first_child]);
        __builtin_prefetch(&node[r.link > 0 ? r.link : 0]);
    };
    int32_t v = root;
    int32_t depth = 0;
    fetch_next(v);
    if (!enter(v, depth)) return false;
    for (;;) {
        if (const int32_t c = node[v].first_child) {
            v = c;
            fetch_next(v);
            if (!enter(v, ++depth)) return false;
            continue;
        }
        for (;;) {
            leave(v, depth);
            if (v == root) return true;
            const int32_t link = node[v].link;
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

// walk(t, 1, enter, leave) with the plain tree check folded in: true when enter never ended the
// walk and the walk reached all n nodes, as assert_tree requires. The walk stops as soon as the
// n-th node has been entered, so the leave calls after that one are skipped.
template <class Enter, class Leave>
bool walk_tree(const tree_view& t, Enter&& enter, Leave&& leave) {
    int64_t reached = 0;
    bool refused = false;
    walk(
        t, 1,
        [&](int32_t v, int32_t depth) {
            ++reached;
            if (!enter(v, depth)) {
                refused = true;
                return false;
            }
            return reached < t.n;
        },
        leave);
    return !refused && reached == t.n;
}

// The plain tree check from node 1: true when every node 1..n is reached through the child
// lists, that is, when the parent links join all n nodes into one tree rooted at node 1. O(n).
bool assert_tree(const tree_view& t);

// Writes the diagnostic line of check `c` of gate `g` to standard error and exits with
// rejection_status (even when the line cannot be written).
[[noreturn]] void reject(const gate_constants& g, const check_site& c);

inline void check(bool ok, const gate_constants& g, const check_site& c) {
    if (!ok) reject(g, c);
}

// Reads n and the parents of nodes 2..n from `in`, checking each value as it is read against
// the bounds of gate `g` (rejecting at the first failure), and builds the child lists in
// `table` (any tree there before is gone).
tree_view read_tree(const gate_constants& g, input_reader& in, tree_table& table);

// The tree of `nodes` nodes whose parents are parents[u - 2] for u = 2..nodes, each within
// 1..MAXN, in `table` (any tree there before is gone); for tests.
template <class Parents>
tree_view load_tree(tree_table& table, int64_t nodes, const Parents& parents);

// Links every node 2..n of t into its parent's list, taking the parents from the links; the
// lists of nodes 0..n must start empty. The one builder of the child lists.
void build_child_lists(const tree_view& t);

template <class Parents>
tree_view load_tree(tree_table& table, int64_t nodes, const Parents& parents) {
    const tree_view t{nodes, table.node};
    for (int64_t v = 0; v <= nodes; ++v) t.node[v] = {0, 0};
    for (int64_t u = 2; u <= nodes; ++u) t.node[u].link = static_cast<int32_t>(parents[u - 2]);
    build_child_lists(t);
    return t;
}

// Writes `ans` and a newline to standard output; a failed write ends the run with a
// diagnostic and write_failure_status.
void write_answer(const gate_constants& g, int64_t ans);

// The trailing-input check: rejects when anything but white space follows the input.
void check_trailing_input(const gate_constants& g, input_reader& in);
