// The estimate of a slow generation (tree_gen_cost.hpp). Verified by
// kit/tree/tests/gen_tree_test.cpp.
#include "tree_gen_cost.hpp"

#include <chrono>

namespace {

// Below this many picks ((|T| + 1) times (N - 1)) elongated:T is over in seconds on any machine,
// and its cost is not measured.
constexpr double measured_from = 1e9;
// A run estimated beyond this many seconds is warned of.
constexpr double slow_seconds = 60;

// The seconds one pick of elongated:T takes here: the generator itself timed on a small tree of
// the same T until at least 20 ms have passed (the picks of a large tree cost the same: one
// draw and one range reduction each, no memory beyond the parent table's one write a node).
double seconds_per_pick(const family_choice& f) {
    using clock = std::chrono::steady_clock;
    const double picks_each = static_cast<double>(f.t < 0 ? -f.t : f.t) + 1;
    // Nodes for about 10^6 picks a tree, at least 2.
    const uint32_t nodes = static_cast<uint32_t>(2 + 1e6 / picks_each);
    const clock::time_point start = clock::now();
    double picks = 0, elapsed = 0;
    volatile uint32_t kept = 0;  // a parent of each tree used, so that no tree is skipped
    for (uint64_t seed = 1; elapsed < 0.02; ++seed) {
        kept = make_tree(f, nodes, seed, labelling::natural)[nodes];
        picks += picks_each * (nodes - 1);
        elapsed = std::chrono::duration<double>(clock::now() - start).count();
    }
    static_cast<void>(kept);
    return elapsed / picks;
}

}  // namespace

bool slow_generation(const family_choice& f, uint64_t n, generation_cost& c) {
    c.picks = (static_cast<double>(f.t < 0 ? -f.t : f.t) + 1) * static_cast<double>(n - 1);
    if (f.f != family::elongated || c.picks < measured_from) return false;
    c.seconds_per_pick = seconds_per_pick(f);
    c.seconds = c.picks * c.seconds_per_pick;
    return c.seconds >= slow_seconds;
}
