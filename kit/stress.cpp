// stress [--tools DIR] [--save DIR] SEED ROUNDS [MAXN]: each round draws a tree from the
// generator (family, labelling, n <= MAXN and seed from SEED), runs the four gates and the
// height probe on it as processes and checks that exactly the gates whose subtask holds the
// tree accept it, that they print one sum, and that the probe prints its height. At the first
// fault it saves the input, prints it and the outputs, and exits 1. Cost per round: five
// process runs and O(n). Verified by kit/tests/stress_test.cpp.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gate_table.hpp"
#include "kit_args.hpp"
#include "process.hpp"
#include "tree_gen.hpp"

namespace fs = std::filesystem;

namespace {

// Printed by fail_usage after the reason for the refusal; the range and default of MAXN stated
// here have to agree with max_nodes and the initial maxn in main.
const char usage[] =
    "usage: stress [--tools DIR] [--save DIR] SEED ROUNDS [MAXN]\n"
    "  SEED   decimal unsigned 64-bit integer; ROUNDS >= 1; MAXN 1..10000000 (default 100)\n"
    "  --tools DIR  where the tools are (default: this program's own directory)\n"
    "  --save DIR   where a failing input is saved (default: the current directory)\n"
    "  Exit status: 0 no fault, 1 a fault (input saved), 2 usage or file error.\n";


// Returns the exit status instead of exiting, so main can write return fail_usage(...) for each
// bad argument.
int fail_usage(const char* why) {
    std::fprintf(stderr, "stress: %s\n%s", why, usage);
    return 2;
}

// Height and perfect-binary shape of a tree rooted at node 1, by a breadth-first walk.
void shape_of(const parents& par, int64_t& height, bool& perfect) {
    // par is indexed by node number with slot 0 unused, so a tree of n nodes has n + 1 entries. n
    // must be at least 1, since the walk puts the root in queue[0].
    const uint32_t n = static_cast<uint32_t>(par.size() - 1);
    std::vector<uint32_t> first(n + 2, 0), kids(n), depth(n + 1, 0), queue(n);
    // Children are laid out by a counting sort: the count for parent p goes in first[p + 1], and
    // after the prefix sums the children of v are kids[first[v]] up to, not including,
    // kids[first[v + 1]]. With nodes 2 and 3 under 1 and node 4 under 2, first[1..5] is 0, 2, 3,
    // 3, 3 and kids starts 2, 3, 4.
    for (uint32_t u = 2; u <= n; ++u) ++first[par[u] + 1];
    for (uint32_t v = 1; v <= n + 1; ++v) first[v] += first[v - 1];
    // fill holds the next free slot of each parent; it is a copy because first must keep the range
    // starts for the walk.
    std::vector<uint32_t> fill(first.begin(), first.end() - 1);
    for (uint32_t u = 2; u <= n; ++u) kids[fill[par[u]]++] = u;
    height = 0;
    perfect = true;
    // -1 means no leaf seen yet. The first leaf sets the depth that every later leaf must share
    // for the tree to be perfect.
    int64_t leaf_depth = -1;
    queue[0] = 1;
    uint32_t tail = 1;
    // The walk starts from the root and follows child lists, so a parent may have a larger number
    // than its child. Each node is queued once, which keeps tail within n.
    for (uint32_t head = 0; head < tail; ++head) {
        const uint32_t v = queue[head];
        const uint32_t c = first[v + 1] - first[v];
        if (c != 0 && c != 2) perfect = false;
        if (c == 0) {
            if (leaf_depth < 0) leaf_depth = depth[v];
            if (leaf_depth != depth[v]) perfect = false;
        }
        height = std::max<int64_t>(height, depth[v]);
        for (uint32_t i = first[v]; i < first[v + 1]; ++i) {
            depth[kids[i]] = depth[v] + 1;
            queue[tail++] = kids[i];
        }
    }
}

// Without a newline, find gives npos and the whole string is returned.
std::string first_line(const std::string& s) {
    return s.substr(0, s.find('\n'));
}

// The return value is true only if both the write and the close succeed.
bool save(const std::string& path, const parents& par) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = write_tree(f, par);
    // fclose comes first so that the file is closed even after a failed write; it also flushes the
    // buffer, so a full disk may show only here.
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    std::string tools = own_directory(argv[0]);
    std::string save_dir = ".";
    std::vector<std::string> pos;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option given last, without its value, fails this test and ends up as an unknown
        // option below.
        if (a == "--tools" && i + 1 < argc) {
            tools = argv[++i];
        } else if (a == "--save" && i + 1 < argc) {
            save_dir = argv[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            return fail_usage("unknown option");
        } else {
            pos.push_back(a);
        }
    }
    if (pos.size() < 2 || pos.size() > 3) return fail_usage("wrong number of arguments");
    uint64_t seed = 0, rounds = 0, maxn = 100;
    if (!parse_u64(pos[0], seed)) return fail_usage("bad SEED");
    if (!parse_u64(pos[1], rounds) || rounds < 1) return fail_usage("bad ROUNDS");
    // Without a third argument maxn keeps its default of 100. The upper bound also lets n be
    // narrowed to 32 bits further down.
    if (pos.size() == 3 && (!parse_u64(pos[2], maxn) || maxn < 1 || maxn > max_nodes))
        return fail_usage("bad MAXN");

    const char* const tool_names[] = {"gate_full", "gate_binary", "gate_500", "gate_50",
                                      "height_probe"};
    // Checked before any round, so that a missing tool ends with status 2 and is not reported as a
    // gate's fault.
    for (const char* name : tool_names) {
        if (access((tools + "/" + name).c_str(), X_OK) != 0) {
            std::fprintf(stderr, "stress: no executable %s in %s\n", name, tools.c_str());
            return 2;
        }
    }
    const std::string base = fs::temp_directory_path().string() + "/";
    std::string scratch = base + "stress-input-XXXXXX";
    // mkstemp writes the chosen name over the XXXXXX in place. Only the name is kept: save reopens
    // the path and truncates it in each round.
    const int fd = mkstemp(scratch.data());
    if (fd < 0) {
        std::fprintf(stderr, "stress: cannot create a file in %s\n", base.c_str());
        return 2;
    }
    close(fd);

    // Largest depth d of a perfect binary tree with at most maxn nodes.
    uint64_t top_depth = 0;
    while ((uint64_t(4) << top_depth) - 1 <= maxn) ++top_depth;

    // All rounds draw from this one stream, so a round depends on the draws before it; replaying
    // it takes the same SEED and MAXN and the same order of draws.
    rng r(seed);
    // The summary prints slots 0 to 3 under fixed names, so gate_table must keep the order
    // gate_full, gate_binary, gate_500, gate_50.
    uint64_t accepted[gate_count] = {0, 0, 0, 0};
    for (uint64_t round = 1; round <= rounds; ++round) {
        family_choice f;
        f.f = static_cast<family>(r.below(8));
        // Only this family uses t, from -8 to 8, and only it takes this extra draw.
        if (f.f == family::elongated) f.t = static_cast<int64_t>(r.below(17)) - 8;
        const labelling l = all_labellings[r.below(5)];
        // The binary family gets only sizes of perfect trees, 2^(d+1) - 1. With MAXN 100,
        // top_depth is 5, so n is one of 1, 3, 7, 15, 31 and 63.
        const uint32_t n = f.f == family::binary
                               ? static_cast<uint32_t>((uint64_t(2) << r.below(top_depth + 1)) - 1)
                               : static_cast<uint32_t>(1 + r.below(maxn));
        const uint64_t tree_seed = r.next();
        const parents par = make_tree(f, n, tree_seed, l);
        int64_t height = 0;
        bool perfect = false;
        shape_of(par, height, perfect);
        if (!save(scratch, par)) {
            std::fprintf(stderr, "stress: cannot write %s\n", scratch.c_str());
            return 2;
        }

        std::vector<std::string> faults;
        // One slot per gate in gate_table order, and the last for the height probe.
        run_result res[gate_count + 1];
        std::string sum;
        bool expect[gate_count];
        for (int g = 0; g < gate_count; ++g) {
            // The bound applies to all gates, the shape to gate_binary alone: a path of 3 nodes is
            // within bounds but has to be refused there.
            expect[g] = n <= gate_table[g].bound && (g != gate_binary_id || perfect);
            res[g] = run_program({tools + "/" + gate_table[g].name}, scratch);
            const run_result& x = res[g];
            const bool acc = x.signal == 0 && x.status == 0;
            if (acc) ++accepted[g];
            // A refusal is exit status 1 exactly, so a crash or another status counts as a fault
            // even where the gate should not accept. A gate that accepts wrongly is reported
            // without its sum being compared.
            if (expect[g] && !acc) {
                faults.push_back(std::string(gate_table[g].name) + " does not accept");
            } else if (!expect[g] && !(x.signal == 0 && x.status == 1)) {
                faults.push_back(std::string(gate_table[g].name) + " does not refuse");
            } else if (acc) {
                if (sum.empty()) sum = x.out;
                if (x.out != sum) faults.push_back("the sums differ");
            }
        }
        res[gate_count] = run_program({tools + "/height_probe"}, scratch);
        // The match is exact, newline included: for height 3 the probe must print 3 and one
        // newline, nothing more.
        const std::string want_height = std::to_string(height) + "\n";
        if (res[gate_count].signal != 0 || res[gate_count].status != 0 ||
            res[gate_count].out != want_height)
            faults.push_back("height_probe does not print the height " + std::to_string(height));
        if (faults.empty()) continue;

        // The tree is still in par, so the scratch file can go before the input is written again
        // under its lasting name, such as stress-7-12.txt for seed 7 and round 12.
        std::remove(scratch.c_str());
        const std::string name =
            save_dir + "/stress-" + std::to_string(seed) + "-" + std::to_string(round) + ".txt";
        if (!save(name, par)) {
            std::fprintf(stderr, "stress: cannot write %s\n", name.c_str());
            return 2;
        }
        std::printf("stress: fault in round %llu: gen_tree %s %u %llu %s\n",
                    static_cast<unsigned long long>(round), family_name(f).c_str(), n,
                    static_cast<unsigned long long>(tree_seed), labelling_name(l));
        std::printf("input saved as %s\n", name.c_str());
        for (int k = 0; k <= gate_count; ++k) {
            const bool probe = k == gate_count;
            const std::string tool = probe ? "height_probe" : gate_table[k].name;
            const std::string want = probe       ? "height " + std::to_string(height)
                                     : expect[k] ? "accept"
                                                 : "refuse";
            const std::string err = first_line(res[k].err);
            char line[512];
            // snprintf cuts an overlong line at the buffer's size; the error text is appended to
            // the string afterwards, so it is not cut with it.
            std::snprintf(line, sizeof line, "  %-12s  expected %-9s  %-7s  out: %-20s",
                          tool.c_str(), want.c_str(), how_it_ended(res[k]).c_str(),
                          first_line(res[k].out).c_str());
            std::string text = line;
            if (!err.empty()) text += "  err: " + err;
            while (!text.empty() && text.back() == ' ') text.pop_back();
            std::printf("%s\n", text.c_str());
        }
        std::string all;
        for (std::size_t i = 0; i < faults.size(); ++i) {
            // Looks for the same text among the faults before i, so "the sums differ", added once
            // per differing gate, is printed once.
            if (std::find(faults.begin(), faults.begin() + i, faults[i]) != faults.begin() + i)
                continue;
            all += (all.empty() ? "" : "; ") + faults[i];
        }
        std::printf("fault: %s\n", all.c_str());
        return 1;
    }
    std::remove(scratch.c_str());
    std::printf(
        "stress: %llu rounds (seed %llu, n <= %llu), no fault; accepted by gate_full "
        "%llu, gate_binary %llu, gate_500 %llu, gate_50 %llu\n",
        static_cast<unsigned long long>(rounds), static_cast<unsigned long long>(seed),
        static_cast<unsigned long long>(maxn), static_cast<unsigned long long>(accepted[0]),
        static_cast<unsigned long long>(accepted[1]), static_cast<unsigned long long>(accepted[2]),
        static_cast<unsigned long long>(accepted[3]));
    return 0;
}
