// Wrong at large n: the right walk, but the sum is kept in 32 bits, so it wraps once it
// passes 2^32 (never for n <= 500, where the sum stays below n * T(n) < 2^26).
#include <cstdlib>
#include <iterator>
#include <set>

#include "coverage.hpp"

int main() {
    const std::vector<int> par = read_parents();
    const std::vector<std::vector<int>> kids = children(par);
    const int64_t n = static_cast<int64_t>(par.size()) - 1;
    std::set<int64_t> path = {0, n + 1};
    int64_t free_count = tri(n);
    uint32_t sum = 0;
    std::vector<std::pair<int, bool>> stack = {{1, false}};
    while (!stack.empty()) {
        auto [v, entered] = stack.back();
        stack.pop_back();
        const auto it = entered ? path.find(v) : path.insert(v).first;
        const int64_t a = *std::prev(it), b = *std::next(it);
        const int64_t split = tri(v - a - 1) + tri(b - v - 1), whole = tri(b - a - 1);
        if (entered) {
            free_count += whole - split;
            path.erase(it);
            continue;
        }
        free_count += split - whole;
        sum += static_cast<uint32_t>(tri(n) - free_count);
        stack.push_back({v, true});
        for (int c : kids[static_cast<std::size_t>(v)]) stack.push_back({c, false});
    }
    std::printf("%u\n", sum);
}
