// A stand-in gate for the kit's tests: accepts every input and prints 0, so it disagrees with
// the real gates; an input that starts with "abort" makes it abort instead. O(input).
// Verified by its use in testset_report_test.cpp and stress_test.cpp.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>

int main() {
    const std::string in{std::istreambuf_iterator<char>(std::cin),
                         std::istreambuf_iterator<char>()};
    if (in.compare(0, 5, "abort") == 0) std::abort();
    std::printf("0\n");
    return 0;
}
