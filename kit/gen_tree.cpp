// gen_tree FAMILY N SEED [LABELS]: writes one seeded tree input to standard output. O(N) time
// and memory (elongated:T O(N * |T|) time); 10^7 nodes in 0.2 to 1.8 s. Verified by
// kit/tests/gen_tree_test.cpp.
#include <cstdio>
#include <string>

#include "kit_args.hpp"
#include "tree_gen.hpp"

namespace {

const char usage[] =
    "usage: gen_tree FAMILY N SEED [LABELS]\n"
    "  FAMILY  chain | star | random | elongated:T | caterpillar | broom | binary | uniform\n"
    "          (elongated:T: each parent the latest (T > 0) or earliest (T < 0) of |T| + 1\n"
    "          uniform picks among the earlier nodes, |T| <= 1000000; binary: N = 2^(d+1) - 1)\n"
    "  N       node count, 1..10000000\n"
    "  SEED    decimal unsigned 64-bit integer\n"
    "  LABELS  natural (default) | random | bfs | dfs | reverse\n";

int fail_usage(const char* why) {
    std::fprintf(stderr, "gen_tree: %s\n%s", why, usage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc > 5) return fail_usage("wrong number of arguments");
    family_choice f;
    if (!parse_family(argv[1], f)) return fail_usage("unknown family");
    uint64_t n = 0, seed = 0;
    if (!parse_u64(argv[2], n) || n < 1 || n > max_nodes) return fail_usage("bad N");
    if (!fits(f, static_cast<uint32_t>(n))) return fail_usage("N does not fit the family");
    if (!parse_u64(argv[3], seed)) return fail_usage("bad SEED");
    labelling l = labelling::natural;
    if (argc == 5 && !parse_labelling(argv[4], l)) return fail_usage("unknown labelling");
    const parents par = make_tree(f, static_cast<uint32_t>(n), seed, l);
    if (!write_tree(stdout, par)) {
        std::fprintf(stderr, "gen_tree: cannot write the output\n");
        return 1;
    }
    return 0;
}
