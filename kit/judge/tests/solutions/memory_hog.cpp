// Far beyond any sane memory limit: it takes 4 GiB and writes to every page of it before it
// would count anything.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "coverage.hpp"

int main() {
    const std::vector<int> par = read_parents();
    std::vector<char> big(std::size_t{4} << 30);
    for (std::size_t i = 0; i < big.size(); i += 4096) big[i] = 1;
    std::printf("%d\n", big[static_cast<std::size_t>(par.size()) * 4096 % big.size()]);
}
