// What a tree of elongated:T costs to make on this machine, for treekit gen's warning: its
// (|T| + 1) times (N - 1) picks at the cost of one pick, measured by timing the generator on a
// small tree of the same T for about 20 ms. Only a run of 10^9 picks or more is measured; below
// that it is over in seconds on any machine.
#pragma once

#include <cstdint>

#include "tree_gen.hpp"

struct generation_cost {
    double picks = 0;             // (|T| + 1) times (N - 1)
    double seconds_per_pick = 0;  // as measured here
    double seconds = 0;           // the estimate of the whole run
};

// True with `c` filled when making `n` nodes of `f` is estimated at a minute or more (only
// elongated:T can be); false without a measurement for a run too small to be measured.
bool slow_generation(const family_choice& f, uint64_t n, generation_cost& c);
