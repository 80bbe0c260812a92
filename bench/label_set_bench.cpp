// label_set_bench: in-process benchmarks of label_set over the labels 1..100000: inserting and
// erasing in label order and shuffled, neighbour queries in a dense and in a nearly empty set
// (the queries that climb all three levels), and the sweep's own pattern on a chain (query,
// insert going down; erase, query coming back). Each reports operations per second.
// Verified: each benchmark checks a checksum of its answers against a plain recount, or that
// the set ends empty.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include "label_set.hpp"

namespace {

constexpr int64_t n = 100000;

std::vector<int64_t> labels(bool shuffled, uint64_t seed) {
    std::vector<int64_t> v(n);
    std::iota(v.begin(), v.end(), int64_t{1});
    if (shuffled) std::shuffle(v.begin(), v.end(), std::mt19937_64(seed));
    return v;
}

// True when no label below the top of the universe is left in s.
bool empty(const label_set& s) {
    return s.prev(label_set::universe - 1) < 0;
}

void insert_erase(benchmark::State& state, bool shuffled) {
    const std::vector<int64_t> in = labels(shuffled, 1), out = labels(shuffled, 2);
    auto s = std::make_unique<label_set>();
    for (auto _ : state) {
        for (int64_t x : in) s->insert(x);
        benchmark::ClobberMemory();
        for (int64_t x : out) s->erase(x);
        benchmark::ClobberMemory();
    }
    if (!empty(*s)) state.SkipWithError("labels left after erasing all");
    state.SetItemsProcessed(state.iterations() * 2 * n);
}

// next and prev of every label in shuffled order, in a set holding every `step`-th label plus
// the sentinels 0 and n + 1.
void neighbours(benchmark::State& state, int64_t step) {
    auto s = std::make_unique<label_set>();
    s->insert(0);
    s->insert(n + 1);
    for (int64_t x = step; x <= n; x += step) s->insert(x);
    const std::vector<int64_t> queries = labels(true, 3);
    int64_t expected = 0;  // the sum of next(x) - prev(x) over the queries, counted plainly
    for (int64_t x : queries) {
        const int64_t below = x / step * step - (x % step == 0 ? step : 0);
        const int64_t above = std::min(n + 1, (x / step + 1) * step);
        expected += above - below;
    }
    for (auto _ : state) {
        int64_t sum = 0;
        for (int64_t x : queries) sum += s->next(x) - s->prev(x);
        if (sum != expected) {
            state.SkipWithError("a neighbour differs from the plain recount");
            break;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 2 * n);
}

// The sweep down a chain whose labels come in `order`: prev, next, insert for each label, then
// erase, prev, next for each label in reverse.
void chain_sweep(benchmark::State& state, bool shuffled) {
    const std::vector<int64_t> order = labels(shuffled, 4);
    auto s = std::make_unique<label_set>();
    for (auto _ : state) {
        int64_t sum = 0;
        for (int64_t a : order) {
            sum += s->prev(a) + s->next(a);
            s->insert(a);
        }
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            s->erase(*it);
            sum += s->prev(*it) + s->next(*it);
        }
        benchmark::DoNotOptimize(sum);
    }
    if (!empty(*s)) state.SkipWithError("labels left after the sweep");
    state.SetItemsProcessed(state.iterations() * 6 * n);
}

BENCHMARK_CAPTURE(insert_erase, sequential, false);
BENCHMARK_CAPTURE(insert_erase, shuffled, true);
BENCHMARK_CAPTURE(neighbours, dense, int64_t{2});
BENCHMARK_CAPTURE(neighbours, sparse, int64_t{40000});
BENCHMARK_CAPTURE(chain_sweep, sequential, false);
BENCHMARK_CAPTURE(chain_sweep, shuffled, true);

}  // namespace

BENCHMARK_MAIN();
