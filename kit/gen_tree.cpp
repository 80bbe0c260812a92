// gen_tree FAMILY N SEED [LABELS]: writes one seeded tree input to standard output. Arguments
// on CLI11; every bad one is named with what is accepted (status 2), output that cannot be
// written is status 1. O(N) time and memory (elongated:T O(N * |T|) time); 10^7 nodes in 0.2
// to 1.8 s. Verified by kit/tree/tests/gen_tree_test.cpp.
#include <cstdio>
#include <string>

#include "cli.hpp"
#include "file_write.hpp"
#include "process_runner.hpp"
#include "text.hpp"
#include "tree_gen.hpp"

namespace {

const char footer[] =
    "FAMILY  chain | star | random | elongated:T | caterpillar | broom | binary | uniform\n"
    "        (elongated:T: each parent the latest (T > 0) or earliest (T < 0) of |T| + 1\n"
    "        uniform picks among the earlier nodes, |T| <= 1000000; binary: N = 2^(d+1) - 1)\n"
    "N       node count, 1..10000000\n"
    "SEED    decimal unsigned 64-bit integer\n"
    "LABELS  natural (default) | random | bfs | dfs | reverse";

// Beyond this many steps (|T| times N) elongated:T runs for minutes.
constexpr double slow_steps = 2e9;

int usage_error(const std::string& what) {
    return report_usage_error("gen_tree", what);
}

// Why `s` is no family, naming what is accepted.
std::string family_error(const std::string& s) {
    const std::string prefix = "elongated";
    if (s == prefix || s == prefix + ":")
        return "elongated:T needs T, an integer with |T| <= 1000000 (such as elongated:3)";
    if (s.compare(0, prefix.size() + 1, prefix + ":") == 0)
        return "T in '" + s + "' must be an integer with |T| <= 1000000, such as elongated:3 " +
               "or elongated:-3";
    return "unknown family '" + s + "'; the families are " + family_list();
}

// "N must be 2^(d+1) - 1, such as 63 or 127": the sizes of perfect binary trees nearest to n
// within 1..max_nodes.
std::string binary_error(uint64_t n) {
    uint64_t below = 1, above = 1;
    while (above < n) above = 2 * above + 1;
    while (2 * below + 1 < n) below = 2 * below + 1;
    if (above > max_nodes) {
        above = below;
        below = (below - 1) / 2;
    }
    return "N must be 2^(d+1) - 1 for binary, such as " + std::to_string(below) + " or " +
           std::to_string(above) + " (not " + std::to_string(n) + ")";
}

}  // namespace

int gen_tree_command(int argc, char** argv) {
    start_command();
    CLI::App app("Writes one seeded tree input to standard output.", "gen_tree");
    std::string family_arg, n_arg, seed_arg, labels_arg = "natural";
    app.add_option("FAMILY", family_arg, "the shape of the tree")->required();
    app.add_option("N", n_arg, "node count, 1..10000000")->required();
    app.add_option("SEED", seed_arg, "decimal unsigned 64-bit integer")->required();
    app.add_option("LABELS", labels_arg, "how nodes are numbered (default natural)");
    app.footer(footer);
    int status = 0;
    if (!parse_options(app, argc, argv, status)) return status;

    family_choice f;
    if (!parse_family(family_arg, f)) return usage_error(family_error(family_arg));
    uint64_t n = 0, seed = 0;
    if (!parse_decimal_u64(n_arg, n) || n < 1 || n > max_nodes)
        return usage_error("N must be a whole number from 1 to 10000000, not '" + n_arg + "'");
    if (!fits(f, static_cast<uint32_t>(n))) return usage_error(binary_error(n));
    if (!parse_decimal_u64(seed_arg, seed))
        return usage_error("SEED must be a whole number from 0 to 18446744073709551615, not '" +
                           seed_arg + "'");
    labelling l = labelling::natural;
    if (!parse_labelling(labels_arg, l))
        return usage_error("unknown labelling '" + labels_arg + "'; the labellings are " +
                           labelling_list());
    const double steps = static_cast<double>(f.t < 0 ? -f.t : f.t) * static_cast<double>(n);
    if (f.f == family::elongated && steps > slow_steps)
        std::fprintf(stderr,
                     "gen_tree: warning: %s on %llu nodes takes about %.0e steps; this will "
                     "take minutes\n",
                     family_name(f).c_str(), static_cast<unsigned long long>(n), steps);

    const parents par = make_tree(f, static_cast<uint32_t>(n), seed, l);
    const bool written = write_tree(stdout, par);
    std::string error;
    if (!flush_standard_output(error) || !written) {
        if (error.empty()) error = "cannot write standard output";
        std::fprintf(stderr, "gen_tree: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
