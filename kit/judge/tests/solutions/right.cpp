// A right solution: the walk of coverage.hpp (the path's labels in an ordered set and the
// number of intervals free of them); every node adds T(n) minus that number. O(n log n), no
// recursion.
#include "coverage.hpp"

int main() {
    int64_t sum = 0;
    walk_covered(children(read_parents()), [&](int, int64_t covered) { sum += covered; });
    std::printf("%lld\n", static_cast<long long>(sum));
}
