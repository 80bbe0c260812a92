// CMS's case numbers in GEN order (see cms_cases.hpp).
#include "cms_cases.hpp"

#include <algorithm>
#include <string>

// Sorts the indices by their zero-padded names, so 1001 cases give 0 to 100, then 1000, then 101.
std::vector<std::size_t> cms_case_numbers(std::size_t count) {
    std::vector<std::size_t> order(count);
    std::vector<std::string> name(count);
    for (std::size_t i = 0; i < count; ++i) {
        order[i] = i;
        name[i] = std::to_string(i);
        // Padding makes 7 "007", which sorts before "010".
        if (name[i].size() < 3) name[i].insert(0, 3 - name[i].size(), '0');
    }
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return name[a] < name[b]; });
    return order;
}
