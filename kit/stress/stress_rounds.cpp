// The draw of stress rounds (see stress_rounds.hpp): each round seeds a generator of its own
// from SEED and the round number mixed together, so any round can be drawn alone, on any thread.
// O(log MAXN + number of gates) per draw. Verified by kit/stress/tests/stress_test.cpp (rounds
// identical for every --jobs, the small subtasks' share at a large MAXN, --families/--labels).
#include "stress_rounds.hpp"

#include <algorithm>

#include "gate_table.hpp"

namespace {

// A 64-bit mix of SEED and the round (splitmix64's finaliser over both), so that neighbouring
// rounds and neighbouring seeds give unrelated generators.
uint64_t round_seed(uint64_t seed, uint64_t round) {
    uint64_t z = seed ^ (round * 0xd1b54a32d192ed03ULL + 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// The perfect binary sizes 2^(d+1) - 1 in lo..hi.
std::vector<uint32_t> perfect_sizes(uint32_t lo, uint32_t hi) {
    std::vector<uint32_t> v;
    for (uint64_t m = 1; m <= hi; m = 2 * m + 1)
        if (m >= lo) v.push_back(static_cast<uint32_t>(m));
    return v;
}

}  // namespace

std::string stress_round::command() const {
    return "treekit gen " + family_name(family) + " " + std::to_string(n) + " " +
           std::to_string(tree_seed) + " " + labelling_name(labels);
}

stress_round draw_round(const round_space& space, uint64_t round) {
    rng r(round_seed(space.seed, round));
    stress_round s;
    s.round = round;
    const uint32_t lo = std::max<uint32_t>(1, space.min_n);
    const uint32_t hi = std::max(lo, space.max_n);

    // The size cap: every gate bound inside lo..hi-1 gets one share, the full range two, so at
    // MAXN 100000 a quarter of the rounds stay within 50 and a quarter within 500.
    std::vector<uint32_t> caps;
    for (const gate_constants& g : gate_table)
        if (g.bound >= lo && g.bound < hi) caps.push_back(static_cast<uint32_t>(g.bound));
    std::sort(caps.begin(), caps.end());
    caps.erase(std::unique(caps.begin(), caps.end()), caps.end());
    const uint64_t slot = r.below(caps.size() + 2);
    const uint32_t cap = slot < caps.size() ? caps[slot] : hi;

    if (space.families.empty()) {
        s.family.f = static_cast<family>(r.below(8));
        if (s.family.f == family::elongated) s.family.t = static_cast<int64_t>(r.below(17)) - 8;
    } else {
        s.family = space.families[r.below(space.families.size())];
    }
    s.labels = space.labellings.empty() ? all_labellings[r.below(5)]
                                        : space.labellings[r.below(space.labellings.size())];
    if (s.family.f == family::binary) {
        std::vector<uint32_t> sizes = perfect_sizes(lo, cap);
        if (sizes.empty()) sizes = perfect_sizes(lo, hi);
        if (sizes.empty()) {
            // No perfect size in range: a random tree instead (stress refuses a family list
            // that holds binary alone in such a range).
            s.family = {family::random, 0};
        } else {
            s.n = sizes[r.below(sizes.size())];
        }
    }
    if (s.family.f != family::binary) s.n = lo + static_cast<uint32_t>(r.below(cap - lo + 1));
    s.tree_seed = r.next();
    return s;
}
