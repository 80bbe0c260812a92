// The path-scan count over a whole tree, for the tests (see path_scan_count.hpp).
#include "path_scan_count.hpp"

int64_t coverage_sum_path_scan(const tree_view& t) {
    path_scan_count count;
    count.start(t);
    const bool whole = walk(
        t, 1, [&](int32_t a, int32_t depth) { return count.enter(a, depth); },
        [](int32_t, int32_t) {});
    return whole ? count.ans : -1;
}
