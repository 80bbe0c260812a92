// A planted fault for the sanitizer build's own check: `sanitizer_fault heap` reads one element
// past a heap block, `sanitizer_fault overflow` overflows a signed addition. Each must end with
// the sanitizers' status 86, never with 0 or 1. The values come from the arguments, so the
// compiler cannot see the fault coming.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const int n = argc + 2;
    if (std::strcmp(argv[1], "heap") == 0) {
        std::vector<int> v(static_cast<size_t>(n), 1);
        volatile int* data = v.data();
        std::printf("%d\n", data[n]);
        return 0;
    }
    if (std::strcmp(argv[1], "overflow") == 0) {
        volatile int big = 2147483647 - n + 3;
        const int sum = big + n;
        std::printf("%d\n", sum);
        return 0;
    }
    return 2;
}
