#include "tree_input.hpp"

#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

int64_t n;
int32_t p[MAXN + 5];
std::vector<int32_t> G_begin;
std::vector<int32_t> G_list;
std::vector<int32_t> order;

namespace {

// Counting sort on the parent: node u goes to list p[u] in increasing u.
void build_child_lists() {
    G_begin.assign(static_cast<std::size_t>(n) + 2, 0);
    for (int64_t u = 2; u <= n; ++u)
        if (p[u] <= n) ++G_begin[p[u] + 1];
    for (int64_t v = 1; v <= n + 1; ++v) G_begin[v] += G_begin[v - 1];
    G_list.assign(static_cast<std::size_t>(G_begin[n + 1]), 0);
    std::vector<int32_t> next(G_begin.begin(), G_begin.end() - 1);
    for (int64_t u = 2; u <= n; ++u)
        if (p[u] <= n) G_list[next[p[u]]++] = static_cast<int32_t>(u);
}

bool write_all(const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t put = ::write(1, data, size);
        if (put < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

}  // namespace

void reject(const gate_constants& g, const check_site& c) {
    std::fprintf(stderr, "%s: %s:%d: int main(): Assertion '%s' failed.\n", g.name, g.source,
                 c.line, c.text);
    std::fflush(stderr);
    std::_Exit(rejection_status);
}

void read_tree(const gate_constants& g, input_reader& in) {
    int64_t value = 0;
    check(in.read_i64(value), g, g.read_n);
    check(1 <= value && value <= g.bound, g, g.range_n);
    n = value;
    for (int64_t u = 2; u <= n; ++u) {
        check(in.read_i64(value), g, g.read_parent);
        check(1 <= value && value <= g.bound, g, g.range_parent);
        p[u] = static_cast<int32_t>(value);
    }
    build_child_lists();
}

void load_tree(int64_t nodes, const std::vector<int64_t>& parents) {
    n = nodes;
    for (int64_t u = 0; u <= MAXN + 4; ++u) p[u] = 0;
    for (int64_t u = 2; u <= n; ++u) p[u] = static_cast<int32_t>(parents[u - 2]);
    build_child_lists();
}

bool assert_tree(int64_t root) {
    order.clear();
    order.reserve(static_cast<std::size_t>(n));
    // Every node other than the root sits in at most one list, so no node is reached twice.
    std::vector<int32_t> stack{static_cast<int32_t>(root)};
    while (!stack.empty()) {
        const int32_t v = stack.back();
        stack.pop_back();
        order.push_back(v);
        const label_span c = G(v);
        for (const int32_t* it = c.last; it != c.first;) stack.push_back(*--it);
    }
    return static_cast<int64_t>(order.size()) == n;
}

void write_answer(const gate_constants& g, int64_t ans) {
    char line[32];
    const int len = std::snprintf(line, sizeof line, "%lld\n", static_cast<long long>(ans));
    // A reader that went away must show as a failed write, not as a signal.
    std::signal(SIGPIPE, SIG_IGN);
    if (!write_all(line, static_cast<std::size_t>(len))) {
        std::fprintf(stderr, "%s: cannot write the answer to standard output\n", g.name);
        std::fflush(stderr);
        std::_Exit(write_failure_status);
    }
}

void check_trailing_input(const gate_constants& g, input_reader& in) {
    char temp;
    check(!in.read_char(temp), g, g.trailing_input);
}
