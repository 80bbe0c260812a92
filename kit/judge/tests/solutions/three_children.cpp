// Off by one: the right walk, but a node with exactly three children adds one interval too
// many.
#include "coverage.hpp"

int main() {
    const std::vector<std::vector<int>> kids = children(read_parents());
    int64_t sum = 0;
    walk_covered(kids, [&](int v, int64_t covered) {
        sum += covered + (kids[static_cast<std::size_t>(v)].size() == 3 ? 1 : 0);
    });
    std::printf("%lld\n", static_cast<long long>(sum));
}
