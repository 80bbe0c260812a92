// The shared front half of every gate: reading and checking the tree input, the child lists,
// the plain tree check, the rejection, the answer line and the trailing-input check.
// Time: O(n) apart from reading; every walk keeps its own stack.
#pragma once

#include <cstdint>
#include <vector>

#include "gate_constants.hpp"
#include "input_reader.hpp"

// Exit status of a rejection, and of an answer that could not be written.
constexpr int rejection_status = 1;
constexpr int write_failure_status = 2;

// Process-wide tree tables; labels 1..n, node 1 is the root.
extern int64_t n;
// Parent of node u as read (2 <= u <= n, always within 1..bound once checked); 0 elsewhere.
extern int32_t p[MAXN + 5];
// Child lists G(v), v = 0..n, each in increasing label order, stored flat: the children of v
// are G_list[G_begin[v]] .. G_list[G_begin[v + 1] - 1]. A node whose parent label lies above n
// is in no list.
extern std::vector<int32_t> G_begin;
extern std::vector<int32_t> G_list;
// The nodes reached from node 1, in preorder (children in list order); set by assert_tree.
extern std::vector<int32_t> order;

struct label_span {
    const int32_t* first;
    const int32_t* last;
    const int32_t* begin() const { return first; }
    const int32_t* end() const { return last; }
    std::size_t size() const { return static_cast<std::size_t>(last - first); }
};

inline label_span G(int64_t v) {
    return {G_list.data() + G_begin[v], G_list.data() + G_begin[v + 1]};
}

// Writes the diagnostic line of check `c` to standard error and exits with rejection_status.
[[noreturn]] void reject(const gate_constants& g, const check_site& c);

inline void check(bool ok, const gate_constants& g, const check_site& c) {
    if (!ok) reject(g, c);
}

// Reads n and the parents of nodes 2..n from `in`, checking each value as it is read against
// the bounds of gate `g` (rejecting at the first failure), and builds the child lists.
void read_tree(const gate_constants& g, input_reader& in);

// Sets the tables as read_tree would for node count `nodes` and parents[u - 2] = p[u];
// every parent must lie within 1..MAXN.
void load_tree(int64_t nodes, const std::vector<int64_t>& parents);

// The plain tree check: true when every node 1..n is reached from `root` through the child
// lists, that is, when the parent links join all n nodes into one tree rooted there.
// Fills `order` with the reached nodes in preorder. O(n).
bool assert_tree(int64_t root);

// Writes `ans` and a newline to standard output and flushes it; a failed write ends the run
// with a diagnostic and write_failure_status.
void write_answer(const gate_constants& g, int64_t ans);

// The trailing-input check: rejects when anything but white space follows the input.
void check_trailing_input(const gate_constants& g, input_reader& in);
