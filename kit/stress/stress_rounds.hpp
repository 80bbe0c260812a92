// The trees stress draws, one per round: each round's family, labelling, node count and tree
// seed follow from SEED and the round number alone, so rounds can run in any order and on any
// number of jobs and still be the same trees. The draw can be narrowed (--min-n, --families,
// --labels), and at a large MAXN a fair share of rounds stays within the small subtasks' bounds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tree_gen.hpp"

struct stress_round {
    uint64_t round = 0;  // 1-based
    family_choice family;
    labelling labels = labelling::natural;
    uint32_t n = 1;
    uint64_t tree_seed = 0;
    // "treekit gen FAMILY N SEED LABELS", the command that rebuilds the tree.
    std::string command() const;
};

struct round_space {
    uint64_t seed = 0;
    uint32_t min_n = 1;
    uint32_t max_n = 100;
    std::vector<family_choice> families;  // empty: every family (elongated:T, T in -8..8)
    std::vector<labelling> labellings;    // empty: every labelling
};

// The tree of round `round` (1-based) of `space`.
stress_round draw_round(const round_space& space, uint64_t round);
