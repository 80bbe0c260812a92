// reader_bench: in-process benchmark of input_reader over tree inputs of 100000 nodes held in
// memory (random parents, a chain, a star), one read_i64 at a time and as the gates read them
// (read_many while the numbers are plain, read_i64 otherwise), so a slower reader shows here
// before it shows in the tools. Each iteration reads the whole input; reports bytes and integers
// per second. Verified: each iteration checks the count and the sum of what it read.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

#include "input_reader.hpp"

namespace {

constexpr int64_t nodes = 100000;

enum class shape { random, chain, star };

// A tree input as the generator writes it: n on one line, then the parents separated by blanks.
std::string tree_text(shape s, int64_t& sum) {
    std::mt19937_64 rng(12345);
    std::string text = std::to_string(nodes) + "\n";
    sum = nodes;
    for (int64_t u = 2; u <= nodes; ++u) {
        int64_t p = 1;
        if (s == shape::chain) p = u - 1;
        if (s == shape::random) p = 1 + static_cast<int64_t>(rng() % static_cast<uint64_t>(u - 1));
        text += std::to_string(p);
        text += u == nodes ? '\n' : ' ';
        sum += p;
    }
    return text;
}

// Times read_all(in, sum, count) over the whole input of shape s, which must count and sum
// every number it reads.
template <class ReadAll>
void time_reading(benchmark::State& state, shape s, ReadAll read_all) {
    int64_t expected_sum = 0;
    const std::string text = tree_text(s, expected_sum);
    for (auto _ : state) {
        input_reader in(text.data(), text.size());
        int64_t sum = 0, count = 0;
        read_all(in, sum, count);
        if (count != nodes || sum != expected_sum) {
            state.SkipWithError("the reader read something else than was written");
            break;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    state.SetItemsProcessed(state.iterations() * nodes);
}

void read_tree(benchmark::State& state, shape s) {
    time_reading(state, s, [](input_reader& in, int64_t& sum, int64_t& count) {
        for (int64_t x = 0; in.read_i64(x); ++count) sum += x;
    });
}

void read_tree_many(benchmark::State& state, shape s) {
    time_reading(state, s, [](input_reader& in, int64_t& sum, int64_t& count) {
        for (int64_t x = 0;; ++count) {
            count += in.read_many(nodes - count, [&](uint32_t v) { sum += v; });
            if (!in.read_i64(x)) break;
            sum += x;
        }
    });
}

BENCHMARK_CAPTURE(read_tree, random_parents, shape::random);
BENCHMARK_CAPTURE(read_tree, chain, shape::chain);
BENCHMARK_CAPTURE(read_tree, star, shape::star);
BENCHMARK_CAPTURE(read_tree_many, random_parents, shape::random);
BENCHMARK_CAPTURE(read_tree_many, chain, shape::chain);
BENCHMARK_CAPTURE(read_tree_many, star, shape::star);

}  // namespace

BENCHMARK_MAIN();
