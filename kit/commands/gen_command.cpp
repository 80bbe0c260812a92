// treekit gen FAMILY N SEED [LABELS]: writes one seeded tree input to standard output. Arguments
// on CLI11; every bad one is named with what is accepted (status 2), output that cannot be
// written (standard output closed, full or a broken pipe) is status 2 with one line saying so.
// O(N) time and memory (elongated:T O(N * |T|) time, warned of when it exceeds a minute by the
// cost of a pick measured on this machine, tree_gen_cost.hpp); 10^7 nodes in 0.1 to 1.6 s, at
// most 11.5 bytes a node (the tree is written as it is labelled). Verified by
// kit/tree/tests/gen_tree_test.cpp.
#include <cstdio>
#include <string>

#include "cli.hpp"
#include "exit_status.hpp"
#include "text.hpp"
#include "tree_gen.hpp"
#include "tree_gen_cost.hpp"

namespace {

// The name the command speaks as, in its help and its messages, whichever name started it.
const char command[] = "treekit gen";

const char footer[] =
    "FAMILY  chain | star | random | elongated:T | caterpillar | broom | binary | uniform\n"
    "        (elongated:T: each parent the latest (T > 0) or earliest (T < 0) of |T| + 1\n"
    "        uniform picks among the earlier nodes, |T| <= 1000000; binary: N = 2^(d+1) - 1)\n"
    "N       node count, 1..10000000\n"
    "SEED    a whole number, 0..18446744073709551615\n"
    "LABELS  natural (default) | random | bfs | dfs | reverse";

// "about 42 hours": a duration in the largest unit that keeps it at 2 or more.
std::string duration_text(double seconds) {
    const struct {
        double size;
        const char* unit;
    } units[] = {{86400, "days"}, {3600, "hours"}, {60, "minutes"}, {1, "seconds"}};
    for (const auto& u : units)
        if (seconds >= 2 * u.size || u.size == 1)
            return "about " + std::to_string(static_cast<long long>(seconds / u.size + 0.5)) + " " +
                   u.unit;
    return "";
}

// The warning of a slow elongated:T run, on standard error, with its measured estimate.
void warn_when_slow(const family_choice& f, uint64_t n) {
    generation_cost c;
    if (!slow_generation(f, n, c)) return;
    std::fprintf(stderr,
                 "%s: warning: %s on %llu nodes takes about %.0e picks at %.1f ns each here: "
                 "%s\n",
                 command, family_name(f).c_str(), static_cast<unsigned long long>(n), c.picks,
                 c.seconds_per_pick * 1e9, duration_text(c.seconds).c_str());
}

int usage_error(const std::string& what) {
    return report_usage_error(command, what);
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
    CLI::App app("Writes one seeded tree input to standard output.", command);
    std::string family_arg, n_arg, seed_arg, labels_arg = "natural";
    app.add_option("FAMILY", family_arg, "the shape of the tree")->required();
    app.add_option("N", n_arg, "node count, 1..10000000")->required();
    app.add_option("SEED", seed_arg, "a whole number, 0..18446744073709551615")->required();
    app.add_option("LABELS", labels_arg, "how nodes are numbered (default natural)");
    app.footer(footer);
    int status = code(exit_code::ok);
    if (!parse_options(app, argc, argv, status)) return status;

    family_choice f;
    if (!parse_family(family_arg, f)) return usage_error(family_error(family_arg));
    uint64_t n = 0, seed = 0;
    std::string error;
    if (!parse_unsigned_number_in(n_arg, 1, max_nodes, "nodes", n, error))
        return usage_error("N: " + error);
    if (!fits(f, static_cast<uint32_t>(n))) return usage_error(binary_error(n));
    if (!parse_unsigned_number_in(seed_arg, 0, UINT64_MAX, "", seed, error))
        return usage_error("SEED: " + error);
    labelling l = labelling::natural;
    if (!parse_labelling(labels_arg, l))
        return usage_error("unknown labelling '" + labels_arg + "'; the labellings are " +
                           labelling_list());
    warn_when_slow(f, n);

    // A failed write leaves the error flag of stdout set, and the final flush reports it.
    write_tree(stdout, f, static_cast<uint32_t>(n), seed, l);
    return code(finish_output(command, exit_code::ok));
}
