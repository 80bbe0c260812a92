// Coverage sum by path snapshots: at every node, the sorted path labels and their free
// intervals counted from scratch. The sorted copy is kept up to date as the walk goes down and
// up, so a node costs O(h) for height h: cheap on perfect binary trees (h <= 16).
// Verified: matches the interval-by-interval brute force on every tree with n <= 7, and the
// sweep on perfect binary trees up to 65535 nodes with shuffled labels.
#pragma once

#include <cstdint>
#include <vector>

// Intervals that meet the labels of `st` (sorted increasing).
int64_t calc(const std::vector<int32_t>& st);

// The walk's state; enter and leave are the two halves of each node's visit.
struct snapshot_count {
    std::vector<int32_t> st;  // the path labels of the node being visited, in increasing order
    int64_t ans = 0;          // the coverage sum of the nodes entered so far

    void start() {
        st.clear();
        ans = 0;
    }
    bool enter(int32_t a);
    void leave(int32_t a);
};

// Requires the child lists of a tree rooted at node 1.
int64_t coverage_sum_snapshots();
