// A flaky solution: the right walk, but on one run in FLAKY_ONE_IN (at random, from
// /dev/urandom) it adds one to the answer; on trees of STEADY_FROM nodes or more it always
// does. stress --solution must call its fault flaky, and not shrink it.
#include <cstdio>

#include "coverage.hpp"

int main() {
    const std::vector<int> par = read_parents();
    const bool steady = par.size() - 1 >= STEADY_FROM;
    int64_t sum = 0;
    walk_covered(children(par), [&](int, int64_t covered) { sum += covered; });
    uint32_t r = 0;
    if (std::FILE* f = std::fopen("/dev/urandom", "rb")) {
        if (std::fread(&r, sizeof r, 1, f) != 1) r = 0;
        std::fclose(f);
    }
    std::printf("%lld\n", static_cast<long long>(sum + (steady || r % FLAKY_ONE_IN == 0 ? 1 : 0)));
}
