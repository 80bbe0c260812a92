// height_probe: prints the height of a tree input, the largest number of edges on a path from
// node 1 down. Checks nothing and never rejects. Time O(input); memory O(parents read).
// Verified: matches the height computed from parent chains on every tree with n <= 7 and on
// seeded random trees.
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>

#include <vector>

#include "int32_reader.hpp"

namespace {

// Height of the part reached from node 1. q[i] is the parent read for node i (2 <= i <= m, m =
// the last node whose parent was read); a parent outside 1..m attaches nothing (a label above m
// belongs to a node whose own parent was never read, so it hangs nowhere).
int32_t height(const std::vector<int32_t>& q, int32_t m) {
    // Child lists G, flat, by counting sort on the parent; labels 1..m.
    std::vector<int32_t> begin(static_cast<std::size_t>(m) + 2, 0);
    for (int32_t i = 2; i <= m; ++i)
        if (q[i] >= 1 && q[i] <= m) ++begin[q[i] + 1];
    for (int32_t v = 1; v <= m + 1; ++v) begin[v] += begin[v - 1];
    std::vector<int32_t> G(static_cast<std::size_t>(begin[m + 1]));
    std::vector<int32_t> next(begin.begin(), begin.end() - 1);
    for (int32_t i = 2; i <= m; ++i)
        if (q[i] >= 1 && q[i] <= m) G[next[q[i]]++] = i;

    struct item {
        int32_t a;
        int32_t d;
    };
    std::vector<item> stack{{1, 0}};
    int32_t r = 0;
    while (!stack.empty()) {
        const item it = stack.back();
        stack.pop_back();
        if (it.d > r) r = it.d;
        for (int32_t k = begin[it.a]; k < begin[it.a + 1]; ++k) stack.push_back({G[k], it.d + 1});
    }
    return r;
}

}  // namespace

int main() {
    int32_reader in;
    int32_t n = 0;
    int32_t r = 0;
    if (in.read(n) && n >= 1) {
        std::vector<int32_t> q(2, 0);  // q[i]: parent of node i; grows with what is read
        int32_t parent;
        for (int32_t i = 2; i <= n && in.read(parent); ++i) q.push_back(parent);
        r = height(q, static_cast<int32_t>(q.size()) - 1);
    }
    char line[16];
    const int len = std::snprintf(line, sizeof line, "%d\n", r);
    std::signal(SIGPIPE, SIG_IGN);
    for (int put = 0; put < len;) {
        const ssize_t w = ::write(1, line + put, static_cast<std::size_t>(len - put));
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) {
            std::fprintf(stderr, "height_probe: cannot write the height to standard output\n");
            return 2;
        }
        put += static_cast<int>(w);
    }
    return 0;
}
