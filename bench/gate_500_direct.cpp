// gate_500_direct: the baseline gate_500 is measured against. A direct rendering of gate_500's
// counting steps with the plainest means: iostream reading, a vector of vectors for the child
// lists, and a recursive push-down of the marks for every interval. No checks: it expects a
// tree rooted at node 1 with n <= 500. O(n^3) time, O(n) memory besides the fixed mark table.
// Verified: the bench aborts unless it prints what gate_500 and gate_full print on every input.
#include <iostream>
#include <vector>

namespace {

long long mark[100005];
std::vector<std::vector<long long>> G;

// Pushes the flag b down the subtree of v. The recursion nests as deep as the tree, which is
// harmless here only because this program is run on trees of at most 500 nodes.
void dfs(long long v, long long b) {
    b |= mark[v];
    mark[v] = b;
    for (long long c : G[v]) dfs(c, b);
}

}  // namespace

int main() {
    long long n = 0;
    std::cin >> n;
    G.assign(n + 1, {});
    for (long long u = 2; u <= n; ++u) {
        long long p = 0;
        std::cin >> p;
        G[p].push_back(u);
    }
    long long total = 0;
    for (long long j = 1; j <= n; ++j) {
        for (long long k = j; k <= n; ++k) {
            for (long long l = j; l <= k; ++l) mark[l] = 1;
            dfs(1, 0);
            for (long long v = 1; v <= n; ++v) {
                total += mark[v];
                mark[v] = 0;
            }
        }
    }
    std::cout << total << '\n';
    return 0;
}
