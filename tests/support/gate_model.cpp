// The independent model of what each tool must do (see gate_model.hpp).
#include "gate_model.hpp"

#include <algorithm>
#include <locale>
#include <sstream>
#include <vector>

#include "trees.hpp"

namespace {

// Reading and checks up to the tree check; `t` holds what was read. Returns the failed check,
// or nullptr when every value passed.
const check_site* read_checked(const gate_constants& g, std::istringstream& in, tree& t) {
    long long v;
    if (!(in >> v)) return &g.read_n;
    if (!(1 <= v && v <= g.bound)) return &g.range_n;
    t.n = v;
    for (int64_t u = 2; u <= t.n; ++u) {
        if (!(in >> v)) return &g.read_parent;
        if (!(1 <= v && v <= g.bound)) return &g.range_parent;
        t.parents.push_back(v);
    }
    return nullptr;
}

// coverage_sum_by_paths, remembering the last tree: the gates that accept one input all ask
// for the sum of the same tree.
int64_t coverage_sum_of(const tree& t) {
    static tree last;
    static int64_t sum = 0;
    if (t.n != last.n || t.parents != last.parents || sum == 0) {
        last = t;
        sum = coverage_sum_by_paths(t);
    }
    return sum;
}

}  // namespace

std::string diagnostic_line(const gate_constants& g, const check_site& c) {
    return std::string(g.name) + ": " + g.source + ":" + std::to_string(c.line) +
           ": int main(): Assertion '" + c.text + "' failed.\n";
}

gate_verdict expected_gate(const gate_constants& g, const std::string& input) {
    std::istringstream in(input);
    in.imbue(std::locale::classic());
    tree t;
    gate_verdict v;
    const check_site* failed = read_checked(g, in, t);
    if (!failed) {
        const bool binary = g.shape == gate_shape::perfect_binary;
        const bool shape_ok = is_rooted_tree(t) && (!binary || is_perfect_binary(t));
        if (!shape_ok) failed = &g.tree;
    }
    if (!failed) {
        v.out = std::to_string(coverage_sum_of(t)) + "\n";
        char c;
        if (g.checks_trailing && in >> c) failed = &g.trailing_input;
    }
    if (failed) {
        v.status = 1;
        v.err = diagnostic_line(g, *failed);
    }
    return v;
}

int64_t expected_height(const std::string& input) {
    std::istringstream in(input);
    in.imbue(std::locale::classic());
    int n;
    if (!(in >> n) || n < 1) return 0;
    // Parents up to the first failed read: nodes 2..m. A node above m has no parent, so it
    // and whatever hangs below it are never reached: a parent label above m attaches nothing.
    std::vector<int> q;
    int v;
    for (int64_t u = 2; u <= n && in >> v; ++u) q.push_back(v);
    const int64_t m = static_cast<int64_t>(q.size()) + 1;
    std::vector<std::vector<int64_t>> children(m + 1);
    for (int64_t u = 2; u <= m; ++u)
        if (1 <= q[u - 2] && q[u - 2] <= m) children[q[u - 2]].push_back(u);
    // Depth-first from node 1 with an explicit stack; a node sits in one list at most, and a
    // cycle is never entered from node 1.
    int64_t height = 0;
    std::vector<std::pair<int64_t, int64_t>> stack{{1, 0}};
    while (!stack.empty()) {
        const auto [a, d] = stack.back();
        stack.pop_back();
        height = std::max(height, d);
        for (int64_t c : children[a]) stack.push_back({c, d + 1});
    }
    return height;
}
