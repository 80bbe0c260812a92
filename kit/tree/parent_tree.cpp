// The child lists, orders and shape facts of a parent array (see parent_tree.hpp). O(n) time
// and memory, no recursion. Verified by kit/tree/tests/parent_tree_test.cpp.
#include "parent_tree.hpp"

parent_tree::parent_tree(const std::vector<uint32_t>& par)
    : n_(par.empty() ? 0 : static_cast<uint32_t>(par.size() - 1)) {
    build(par.data());
}

void parent_tree::build(const uint32_t* par) {
    const auto attaches = [&](uint32_t u) { return par[u] >= 1 && par[u] <= n_ && par[u] != u; };
    // Counting sort of the nodes by parent: start_[p + 1] counts p's children first, then the
    // prefix sums turn counts into starts; filling in increasing u keeps each list sorted (the
    // fill positions are kept in start_[p], which then ends as the start of p + 1's list, and
    // is moved back).
    start_.assign(static_cast<std::size_t>(n_) + 2, 0);
    for (uint32_t u = 2; u <= n_; ++u)
        if (attaches(u)) ++start_[par[u] + 1];
    for (uint32_t v = 1; v <= n_ + 1; ++v) start_[v] += start_[v - 1];
    kids_.assign(start_[n_ + 1], 0);
    for (uint32_t u = 2; u <= n_; ++u)
        if (attaches(u)) kids_[start_[par[u]]++] = u;
    for (uint32_t v = n_ + 1; v >= 1; --v) start_[v] = start_[v - 1];
    start_[0] = 0;

    depth_.assign(static_cast<std::size_t>(n_) + 1, -1);
    bfs_.clear();
    if (n_ == 0) return;
    bfs_.reserve(n_);
    bfs_.push_back(1);
    depth_[1] = 0;
    for (std::size_t head = 0; head < bfs_.size(); ++head) {
        const uint32_t v = bfs_[head];
        for (uint32_t w : children(v)) {
            // A node is in one list at most, and node 1 in none, so each is reached once.
            depth_[w] = depth_[v] + 1;
            bfs_.push_back(w);
        }
    }
    height_ = depth_[bfs_.back()];
}

std::vector<uint32_t> parent_tree::preorder() const {
    std::vector<uint32_t> order, stack;
    if (n_ == 0) return order;
    order.reserve(bfs_.size());
    stack.push_back(1);
    while (!stack.empty()) {
        const uint32_t v = stack.back();
        stack.pop_back();
        order.push_back(v);
        // Pushed in decreasing order, so that the smallest child comes off first.
        const child_range c = children(v);
        for (const uint32_t* k = c.end(); k != c.begin();) stack.push_back(*--k);
    }
    return order;
}

bool parent_tree::perfect_binary() const {
    if (!reaches_root()) return false;
    for (uint32_t v : bfs_) {
        const std::size_t c = children(v).size();
        if (c != 0 && c != 2) return false;
        if (c == 0 && depth_[v] != height_) return false;
    }
    return true;
}

std::vector<int64_t> parent_tree::nodes_per_depth() const {
    std::vector<int64_t> count(bfs_.empty() ? 0 : static_cast<std::size_t>(height_) + 1, 0);
    for (uint32_t v : bfs_) ++count[static_cast<std::size_t>(depth_[v])];
    return count;
}
