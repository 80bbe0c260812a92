// The files treekit init writes besides the plan: the sample test, an example solution and a
// statement to edit. Plain text kept here so that the installed command needs nothing else.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "gate_table.hpp"
#include "statement_pdf.hpp"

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

// The title and the points per subtask (gate table order) of a new folder's problem.yaml; the
// statement follows them.
inline constexpr const char init_title[] = "Coverage sum";
inline constexpr int init_points[] = {30, 20, 30, 20};
static_assert(sizeof init_points / sizeof init_points[0] == gate_count, "a point value a subtask");

// The body of a statement as the Kattis problem package takes it: the format's rendering wraps
// it in its own document and shows the samples after it (and so does the PDF of treekit build),
// so it holds no sample itself. \problemname is the title; the subtasks, smallest first as
// the packages number them, each with its points and its constraint.
inline std::string init_statement(const std::string& title,
                                  const std::vector<std::pair<std::string, int>>& points) {
    std::string s = "\\problemname{" + latex_text(title) + "}\n" + R"(
A rooted tree has $n$ nodes labelled $1, \dots, n$; node $1$ is the root. For an interval
$[l, r]$ ($1 \le l \le r \le n$) let $c(l, r)$ be the number of nodes that lie in the subtree
of at least one of the nodes $l, l + 1, \dots, r$. Print the sum of $c(l, r)$ over all
$n(n + 1)/2$ intervals.

\section*{Input}
The first line holds $n$ ($1 \le n \le 100\,000$). The second holds $p_2, \dots, p_n$, the
parent of each node $2, \dots, n$.

\section*{Output}
One integer, the sum.

\section*{Scoring}
Your solution is tested on groups of test cases; a group's points are given when every test
case of it is solved.

\begin{tabular}{|l|l|l|}
\hline
Group & Points & Constraints \\ \hline
)";
    int group = 0;
    for (int g = gate_count - 1; g >= 0; --g) {
        const gate_constants& gate = gate_table[g];
        int p = 0;
        for (const auto& sp : points)
            if (sp.first == gate.subtask) p = sp.second;
        const std::string constraint =
            gate.shape == gate_shape::perfect_binary ? "the tree is a perfect binary tree"
            : gate.bound < gate_table[0].bound       ? "$n \\le " + std::to_string(gate.bound) + "$"
                                                     : "no further constraints";
        s += std::to_string(++group) + " & " + std::to_string(p) + " & " + constraint +
             " \\\\ \\hline\n";
    }
    return s + "\\end{tabular}\n";
}
