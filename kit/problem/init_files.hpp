// The files treekit init writes besides the plan: the sample test, an example solution and a
// statement to edit. Plain text kept here so that the installed command needs nothing else.
#pragma once

// examples/sample.txt: n = 7, a perfect binary tree, coverage sum 124.
inline constexpr const char init_sample[] = "7\n1 1 2 2 3 3\n";

// A correct solution in O(n log n): a depth-first walk keeps the labels on the path from the
// root in an ordered set and the intervals that miss all of them (the sum over the gaps between
// consecutive path labels of g(g + 1)/2); a node is covered by every other interval.
inline constexpr const char init_solution[] = R"(// expect: full, binary, 500, 50
// The coverage sum: node v lies in the subtree of some node of [l, r] exactly when [l, r] holds
// a label of v's path from the root. So v counts every interval but those that fall inside one
// gap between consecutive path labels; a walk keeps the path's labels and the gaps' sum.
#include <cstdio>
#include <iterator>
#include <set>
#include <vector>

int main() {
    long long n;
    if (std::scanf("%lld", &n) != 1) return 1;
    std::vector<std::vector<int>> children(n + 1);
    for (int v = 2; v <= n; ++v) {
        int p;
        if (std::scanf("%d", &p) != 1) return 1;
        children[p].push_back(v);
    }
    auto t = [](long long g) { return g * (g + 1) / 2; };
    const long long all = t(n);
    std::set<long long> path{0, n + 1};
    long long missed = all, sum = 0;  // intervals that miss every path label
    std::vector<std::pair<int, std::size_t>> stack{{1, 0}};
    while (!stack.empty()) {
        auto& [v, next] = stack.back();
        if (next == 0) {
            auto hi = path.insert(v).first, lo = std::prev(hi);
            ++hi;
            missed += t(v - *lo - 1) + t(*hi - v - 1) - t(*hi - *lo - 1);
            sum += all - missed;
        }
        if (next < children[v].size()) {
            const int c = children[v][next++];
            stack.push_back({c, 0});
            continue;
        }
        auto at = path.find(v), lo = std::prev(at), hi = std::next(at);
        missed -= t(v - *lo - 1) + t(*hi - v - 1) - t(*hi - *lo - 1);
        path.erase(at);
        stack.pop_back();
    }
    std::printf("%lld\n", sum);
}
)";

// The body of a statement as the Kattis problem package takes it (problem2pdf wraps it in its
// own document), opening with the problem's name.
inline constexpr const char init_statement[] = R"(\problemname{Coverage sum}

A rooted tree has $n$ nodes labelled $1, \dots, n$; node $1$ is the root. For an interval
$[l, r]$ ($1 \le l \le r \le n$) let $c(l, r)$ be the number of nodes that lie in the subtree
of at least one of the nodes $l, l + 1, \dots, r$. Print the sum of $c(l, r)$ over all
$n(n + 1)/2$ intervals.

\section*{Input}
The first line holds $n$ ($1 \le n \le 100\,000$). The second holds $p_2, \dots, p_n$, the
parent of each node $2, \dots, n$.

\section*{Output}
One integer, the sum.

\section*{Subtasks}
\begin{enumerate}
  \item $n \le 50$.
  \item $n \le 500$.
  \item The tree is a perfect binary tree.
  \item No further constraints.
\end{enumerate}

\section*{Sample}
\begin{verbatim}
7
1 1 2 2 3 3
\end{verbatim}
Output: \texttt{124}.
)";
