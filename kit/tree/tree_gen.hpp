// The tree generator behind gen_tree and stress: a fixed pseudo-random generator with its own
// range reduction, the tree families and the labellings. Everything is O(N) time (elongated:T
// costs O(N * |T|)), with no recursion; the same arguments give the same tree on every machine
// and compiler. Memory while a tree is written: 4 bytes a node for natural labels, 8 for the
// uniform family, at most 11 for the other labellings (one table of three-byte labels beside
// two of 32-bit words; 8 for bfs and dfs of a shallow tree whose parents come first, made level
// by level); make_tree's table adds 4. Verified by kit/tree/tests/gen_tree_test.cpp,
// the labellings against a plain renaming through the tree module's walks (parent_tree.hpp).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// xoshiro256** (Blackman and Vigna), its four words seeded by four outputs of splitmix64 run
// from SEED. below(k) is uniform on 0..k-1 by rejection: a draw x is kept when
// x >= (2^64 - k) mod k, and then x mod k is returned, so no residue is favoured.
struct rng {
    uint64_t s[4];
    explicit rng(uint64_t seed);
    uint64_t next();
    uint64_t below(uint64_t k);  // k >= 1
};

enum class family { chain, star, random, elongated, caterpillar, broom, binary, uniform };
enum class labelling { natural, random, bfs, dfs, reverse };

struct family_choice {
    family f = family::random;
    int64_t t = 0;  // elongated:T only
};

constexpr uint32_t max_nodes = 10000000;
constexpr int64_t max_elongation = 1000000;  // bound on |T| in elongated:T

// Parses "chain", "elongated:-3", ...; false for an unknown name or a bad T.
bool parse_family(const std::string& s, family_choice& f);
bool parse_labelling(const std::string& s, labelling& l);
std::string family_name(const family_choice& f);
const char* labelling_name(labelling l);
extern const labelling all_labellings[5];
// The accepted names for messages: "chain, star, random, elongated:T, caterpillar, broom,
// binary, uniform" and "natural, random, bfs, dfs, reverse".
std::string family_list();
std::string labelling_list();

// True when a tree of family f can have n nodes (binary: n = 2^(d+1) - 1).
bool fits(const family_choice& f, uint32_t n);

// A tree as its parent table: par[u] for u = 2..n, par[0] = par[1] = 0; node 1 is the root.
using parents = std::vector<uint32_t>;

// The tree of family f on n nodes (fits(f, n) must hold) drawn from `seed`, then relabelled
// by l. The labelling only renames nodes: the same f, n and seed give the same shape under
// every labelling.
parents make_tree(const family_choice& f, uint32_t n, uint64_t seed, labelling l);

// Writes the tree input of make_tree(f, n, seed, l): n on one line, then the parents of nodes
// 2..n on one line separated by single blanks (nothing after n = 1), written as it is made: at
// most 8 bytes a node, where make_tree's table beside the labelling's work takes 12. False when
// the write fails.
bool write_tree(std::FILE* out, const family_choice& f, uint32_t n, uint64_t seed, labelling l);
std::string tree_text(const parents& par);
