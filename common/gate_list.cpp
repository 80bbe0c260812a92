// gate_list: prints the gate table for the scripts (bench/run), one gate a line in table order:
// NAME SUBTASK BOUND SHAPE ("gate_binary binary 100000 perfect_binary"), then "probe NAME".
// Not installed; O(gates). Verified by bench/run, which takes its rows from it.
#include <cstdio>

#include "gate_table.hpp"

int main() {
    for (const gate_constants& g : gate_table)
        std::printf("%s %s %lld %s\n", g.name, g.subtask, static_cast<long long>(g.bound),
                    g.shape == gate_shape::perfect_binary ? "perfect_binary" : "any");
    std::printf("probe %s\n", probe_name);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 2;
}
