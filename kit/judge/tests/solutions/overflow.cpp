// Wrong at large n: the right walk, but the sum is kept in 32 bits, so it wraps once it
// passes 2^32 (never for n <= 500, where the sum stays below n * T(n) < 2^26).
#include "coverage.hpp"

int main() {
    uint32_t sum = 0;
    walk_covered(children(read_parents()),
                 [&](int, int64_t covered) { sum += static_cast<uint32_t>(covered); });
    std::printf("%u\n", sum);
}
