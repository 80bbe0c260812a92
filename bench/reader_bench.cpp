// reader_bench: in-process benchmark of the reader over tree inputs of 100000 nodes held in
// memory, drawn by the kit's generator (random parents, a chain, a star; natural and shuffled
// labels), in its 64-bit form (the gates') and its 32-bit form (the probe's), so that a slower
// reader shows here before it shows in the tools. Each iteration reads the whole input; reports
// bytes and integers per second. Verified: each iteration checks the count and the sum of what
// it read against the generated parent table.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "input_reader.hpp"
#include "tree_gen.hpp"

namespace {

constexpr uint32_t nodes = 100000;

struct tree_input {
    std::string text;
    int64_t sum = 0;  // of n and every parent
};

tree_input make_input(family f, labelling l) {
    family_choice choice;
    choice.f = f;
    const parents par = make_tree(choice, nodes, 12345, l);
    tree_input t;
    t.text = tree_text(par);
    t.sum = nodes;
    for (uint32_t u = 2; u <= nodes; ++u) t.sum += par[u];
    return t;
}

// Times reading the whole input of family f and labelling l with a Reader of values Int.
template <class Reader, class Int>
void read_tree(benchmark::State& state, family f, labelling l) {
    const tree_input t = make_input(f, l);
    for (auto _ : state) {
        Reader in(t.text.data(), t.text.size());
        int64_t sum = 0, count = 0;
        for (Int x = 0; in.read(x); ++count) sum += x;
        if (count != nodes || sum != t.sum) {
            state.SkipWithError("the reader read something else than was written");
            break;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(t.text.size()));
    state.SetItemsProcessed(state.iterations() * nodes);
}

void read64(benchmark::State& state, family f, labelling l) {
    read_tree<input_reader, int64_t>(state, f, l);
}

void read32(benchmark::State& state, family f, labelling l) {
    read_tree<int32_reader, int32_t>(state, f, l);
}

BENCHMARK_CAPTURE(read64, random_natural, family::random, labelling::natural);
BENCHMARK_CAPTURE(read64, random_shuffled, family::random, labelling::random);
BENCHMARK_CAPTURE(read64, chain, family::chain, labelling::natural);
BENCHMARK_CAPTURE(read64, star, family::star, labelling::natural);
BENCHMARK_CAPTURE(read32, random_shuffled, family::random, labelling::random);
BENCHMARK_CAPTURE(read32, chain, family::chain, labelling::natural);

}  // namespace

BENCHMARK_MAIN();
