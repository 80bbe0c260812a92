// The shape facts of tree_facts.hpp: depths by climbing from each node not placed yet up to one
// that is, marking the nodes on the way so that a cycle is met as a node already on the path,
// and counting the nodes at each depth as they are placed; then the children (counted before the
// climb, which overwrites the parents) for the perfect-binary check. O(n), no recursion. Verified
// by kit/testset/tests/tree_facts_test.cpp.
#include "tree_facts.hpp"

#include <algorithm>

namespace {

// A node's word: with `placed` set, its depth in the bits below; `on_path` while the climb
// under way passes through it; otherwise its parent label (0: outside 1..n).
constexpr uint32_t placed = uint32_t{1} << 31;
constexpr uint32_t on_path = placed - 1;

// The depth of every node, climbing from each one not placed yet; false at a cycle or a label
// outside 1..n. `height`: the largest depth; depth_count[d] += the nodes placed at depth d, each
// counted as the climb's way back places it (the depths along one path are consecutive, so the
// counts are written in order). The path is a plain array of n words: a climb is at most n long.
bool place_every_node(std::vector<uint32_t>& node, tree_scratch& s, int64_t& height) {
    const auto n = static_cast<uint32_t>(node.size() - 1);
    if (s.path.size() < n) s.path.resize(n);
    if (s.depth_count.size() < n) s.depth_count.resize(n, 0);
    uint32_t* const path = s.path.data();
    uint32_t* const count = s.depth_count.data();
    node[1] = placed;  // depth 0
    count[0] = 1;
    uint32_t deepest = 0;
    for (uint32_t u = 2; u <= n; ++u) {
        uint32_t v = u, word = node[u], length = 0;
        if (word & placed) continue;
        while (!(word & placed)) {
            if (word == 0 || word == on_path) {  // outside 1..n, or a cycle
                height = deepest;
                return false;
            }
            path[length++] = v;
            node[v] = on_path;
            v = word;
            word = node[v];
        }
        uint32_t d = word & ~placed;
        while (length > 0) {
            node[path[--length]] = placed | ++d;
            ++count[d];
        }
        deepest = std::max(deepest, d);
    }
    height = deepest;
    return true;
}

// How many children each node has, when n + 1 is a power of two (as in every perfect binary
// tree); else `count` is left empty.
void count_children(const std::vector<uint32_t>& parents, std::vector<uint32_t>& count) {
    const std::size_t n = parents.size() - 1;
    count.clear();
    if (((n + 1) & n) != 0) return;
    count.assign(n + 1, 0);
    for (std::size_t u = 2; u <= n; ++u) ++count[parents[u]];
}

}  // namespace

void read_tree_shape(std::vector<uint32_t>& parents, tree_scratch& scratch, tree_shape& out) {
    out.tree = false;
    out.height = 0;
    out.perfect_binary = false;
    out.per_depth.clear();
    if (parents.size() < 2) return;
    count_children(parents, scratch.children);
    int64_t deepest = 0;
    const bool tree = place_every_node(parents, scratch, deepest);
    // The counts go back to zero, for the next tree, as they are taken.
    const auto counted = scratch.depth_count.begin();
    if (tree) out.per_depth.assign(counted, counted + deepest + 1);
    std::fill(counted, counted + deepest + 1, 0);
    if (!tree) return;
    out.tree = true;
    out.height = deepest;
    // A tree is perfect binary when every node above the deepest level has two children: then
    // the deepest level holds every leaf.
    out.perfect_binary = !scratch.children.empty();
    for (std::size_t v = 1; out.perfect_binary && v < parents.size(); ++v)
        if ((parents[v] & ~placed) < out.height && scratch.children[v] != 2)
            out.perfect_binary = false;
}
