// The five tools as processes on inputs of hostile size or setting: ten million bytes of white
// space or leading zeros before a number, numbers of a million digits, 100000-node chains and
// two-child spines on the default 8 MiB stack, n = 2147483647 in the probe, standard output
// full, closed or a broken pipe, standard input closed, and 3000-node inputs broken past the
// first thousand parents (in the probe and every gate whose bound takes them). Outside the
// sanitizer build it also bounds each run's peak memory: by the input's n, never by its bytes.
// This is the one home of three behaviours of every tool: deep trees on the default stack, an
// answer that cannot be written, and a closed standard input.
// Cost: some 800 runs, a few seconds in all.
#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "gate_model.hpp"
#include "output.hpp"
#include "process_run.hpp"
#include "spine_trees.hpp"
#include "trees.hpp"

namespace {

const std::vector<std::string> tool_names = all_tools();

// The gate table's row of a tool; nullptr for the probe.
const gate_constants* find_gate(const std::string& name) {
    for (const gate_constants& g : gate_table)
        if (name == g.name) return &g;
    return nullptr;
}

const gate_constants& gate(const std::string& name) {
    const gate_constants* g = find_gate(name);
    if (!g) throw std::invalid_argument(name);
    return *g;
}

// Peak memory allowed for a run whose input has n nodes, whatever its bytes. The sanitizers'
// shadow memory, or an emulator around the tool, makes the figure meaningless, so it is checked
// in a plain native build only.
void expect_memory_bound(const process_result& r, long limit_kib, const std::string& what) {
#if !defined(TREE_TOOLS_SANITIZED) && !defined(TREE_TOOLS_EMULATED)
    EXPECT_LT(r.max_rss_kib, limit_kib) << what;
#else
    (void)r, (void)limit_kib, (void)what;
#endif
}

void expect_clean_exit(const process_result& r, const std::string& what) {
    EXPECT_EQ(r.signal, 0) << what;
    EXPECT_NE(r.status, sanitizer_status) << what << "\n" << r.err;
}

void expect_accepted(const process_result& r, const std::string& out, const std::string& what) {
    expect_clean_exit(r, what);
    EXPECT_EQ(r.status, 0) << what << "\n" << r.err;
    EXPECT_EQ(r.out, out) << what;
    EXPECT_EQ(r.err, "") << what;
}

void expect_rejected(const process_result& r,
                     const std::string& gate_name,
                     const check_site& c,
                     const std::string& what) {
    expect_clean_exit(r, what);
    EXPECT_EQ(r.status, 1) << what;
    EXPECT_EQ(r.out, "") << what;
    EXPECT_EQ(r.err, diagnostic_line(gate(gate_name), c)) << what;
}

// A long input made of pieces: `head`, then `fill` repeated until `fill_bytes` bytes, then
// `tail`. Written to a memory file piece by piece.
struct long_input {
    std::string name;
    std::string head;
    std::string fill;
    std::size_t fill_bytes;
    std::string tail;
    std::string gate_out;                // every gate's answer line, when they accept
    check_site gate_constants::*failed;  // else the check at which every gate refuses
    std::string probe_out;               // the probe's line
};

int write_long_input(const long_input& c) {
    const int fd = memory_file(c.head);
    std::string block;
    while (block.size() < (1 << 16)) block += c.fill;
    std::size_t left = c.fill_bytes;
    for (; left >= block.size(); left -= block.size()) append(fd, block);
    append(fd, block.substr(0, left));
    append(fd, c.tail);
    return fd;
}

TEST(HostileSizes, LongRunsOfWhiteSpaceZerosAndDigits) {
    const std::size_t ten_million = 10'000'000, million = 1'000'000;
    const long_input cases[] = {
        {"white space before n", "", " \t\n\r\v\f", ten_million, "1", "1\n", nullptr, "0\n"},
        {"white space before a parent", "3", "\n \t", ten_million, "1 1\n", "13\n", nullptr, "1\n"},
        {"white space after the input", "3 1 1", " \n", ten_million, "", "13\n", nullptr, "1\n"},
        {"leading zeros of n", "", "0", ten_million, "3 1 1", "13\n", nullptr, "1\n"},
        {"leading zeros of a parent", "3 1 +", "0", ten_million, "1", "13\n", nullptr, "1\n"},
        {"a zero of a million digits", "", "0", million, "\n", "", &gate_constants::range_n, "0\n"},
        {"n of a million digits", "1", "0", million, " 1", "", &gate_constants::read_n, "0\n"},
        {"negative n of a million digits", "-", "9", million, "", "", &gate_constants::read_n,
         "0\n"},
        {"parent of a million digits", "3\n1 1", "0", million, "\n", "",
         &gate_constants::read_parent, "1\n"},
    };
    for (const long_input& c : cases) {
        const int fd = write_long_input(c);
        for (const std::string& name : tool_names) {
            const std::string what = name + ", " + c.name;
            const process_result r = run_process_on_file(tool_path(name), fd);
            if (!find_gate(name)) {
                expect_accepted(r, c.probe_out, what);
            } else if (c.failed) {
                expect_rejected(r, name, gate(name).*c.failed, what);
            } else {
                expect_accepted(r, c.gate_out, what);
            }
            expect_memory_bound(r, 8 << 10, what);
        }
        close(fd);
    }
}

std::string to_text(const spine_tree& t) {
    std::string s = std::to_string(t.n) + "\n";
    for (int64_t q : t.parents) s += std::to_string(q) + "\n";
    return s;
}

TEST(HostileSizes, DeepTreesOnTheDefaultStackInEveryTool) {
    EXPECT_EQ(spine_sum(chain(100000, false)), 333338333350000);  // n(n + 1)(2n + 1)/6
    const std::function<spine_tree()> makers[] = {
        [] { return chain(100000, false); },
        [] { return chain(100000, true); },
        [] {
            return chain_of("shuffled chain, seed 99",
                            generated_tree("chain", 100000, 99, labelling::random));
        },
        [] {
            return chain_of("shuffled chain, seed 3",
                            generated_tree("chain", 100000, 3, labelling::random));
        },
        [] { return two_child_spine(49999, true); },
        [] { return two_child_spine(49999, false); }};
    for (const auto& make : makers) {
        // Only the input file and the expected lines outlive the tree: what the test process
        // holds when it forks counts in a child's peak memory.
        std::string name_of_tree, sum, height;
        int64_t n_of_tree;
        int fd;
        {
            const spine_tree t = make();
            name_of_tree = t.name;
            n_of_tree = t.n;
            sum = std::to_string(spine_sum(t)) + "\n";
            height = std::to_string(t.spine.size() - 1) + "\n";
            fd = memory_file(to_text(t));
        }
        malloc_trim(0);  // hand the freed heap back
        for (const std::string& name : tool_names) {
            const std::string what = name + ", " + name_of_tree;
            const process_result r = run_process_on_file(tool_path(name), fd);
            const gate_constants* g = find_gate(name);
            if (!g) {
                expect_accepted(r, height, what);
            } else if (n_of_tree > g->bound) {
                expect_rejected(r, name, g->range_n, what);
            } else if (g->shape == gate_shape::perfect_binary) {
                expect_rejected(r, name, g->tree, what);
            } else {
                expect_accepted(r, sum, what);
            }
            expect_memory_bound(r, 32 << 10, what);
        }
        close(fd);
    }
}

TEST(HostileSizes, ProbeWithTheLargestN) {
    // Memory follows the parents read, not n; a parent that names a node never read, or no
    // node, attaches nothing.
    const std::pair<std::string, std::string> cases[] = {
        {"2147483647", "0\n"},
        {"2147483647\n1\n1\n2\n", "2\n"},
        {"2147483647 2147483647 1", "1\n"},
        {"2147483647 3 1 1", "2\n"},
        {"2147483648 1", "0\n"},
        {"-2147483648 1", "0\n"},
        {"0", "0\n"},
        {"-1 1 1", "0\n"},
    };
    for (const auto& [input, height] : cases) {
        const process_result r = run_process(tool_path(probe_name), input);
        expect_accepted(r, height, input);
        expect_memory_bound(r, 8 << 10, input);
    }
    // The gates refuse the same n at its range check.
    for (const gate_constants& g : gate_table)
        expect_rejected(run_process(tool_path(g.name), "2147483647 1 1"), g.name, g.range_n,
                        g.name);
}

TEST(HostileSizes, InputsBrokenPastTheFirstThousandParents) {
    // The probe reads the first thousand parents or so one way and, when their labels are
    // shuffled, the rest another. Each break of the input, placed well past that point, must
    // give the model's outcome with natural and shuffled labels: the probe's height, and the answer
    // or exact rejection of every gate whose bound n = 3000 is within (the others refuse it before
    // any parent).
    const int64_t n = 3000;
    uint64_t seed = 29;
    const std::function<void(std::vector<std::string>&)> breaks[] = {
        [](std::vector<std::string>&) {},
        [](std::vector<std::string>& tok) { tok[1700] = "0"; },
        [](std::vector<std::string>& tok) { tok[1700] = std::to_string(n + 1); },
        [](std::vector<std::string>& tok) { tok[1701] = "100001"; },  // above gate_full's bound
        [](std::vector<std::string>& tok) { tok[1702] = "9999999"; },
        [](std::vector<std::string>& tok) { tok[1703] = "0000007"; },
        [](std::vector<std::string>& tok) { tok[1704] = "00000007"; },  // 8 digits, value 7
        [](std::vector<std::string>& tok) { tok[1705] = "+7"; },
        [](std::vector<std::string>& tok) { tok[2100] = "-3"; },
        [](std::vector<std::string>& tok) { tok[1999] = "2000"; },  // node 2000 its own parent
        [](std::vector<std::string>& tok) {                         // nodes 1800 and 2600
            tok[1799] = "2600";
            tok[2599] = "1800";
        },
        [](std::vector<std::string>& tok) { tok.resize(2000); },  // cut short
        [](std::vector<std::string>& tok) { tok[2000] = "x"; },
        [](std::vector<std::string>& tok) { tok[2000] = "2147483648"; },
    };
    for (const std::string& family : test_families) {
        for (labelling labels : {labelling::natural, labelling::random}) {
            const tree t = generated_tree(family, n, ++seed, labels);
            if (t.n < 2700) continue;  // the binary tree of 2047 nodes is too small to break
            for (std::size_t b = 0; b < std::size(breaks); ++b) {
                std::vector<std::string> tok = {std::to_string(t.n)};
                for (int64_t q : t.parents) tok.push_back(std::to_string(q));
                breaks[b](tok);
                std::string input;
                for (const std::string& x : tok) input += x + "\n";
                const std::string what = family + ", n " + tok[0] + ", labels " +
                                         labelling_name(labels) + ", break " + std::to_string(b);
                expect_accepted(run_process(tool_path(probe_name), input),
                                std::to_string(expected_height(input)) + "\n", what);
                for (const gate_constants& g : gate_table) {
                    if (g.bound < n) continue;
                    const gate_verdict want = expected_gate(g, input);
                    const process_result r = run_process(tool_path(g.name), input);
                    expect_clean_exit(r, what);
                    EXPECT_EQ(r.status, want.status) << g.name << ", " << what;
                    EXPECT_EQ(r.out, want.out) << g.name << ", " << what;
                    EXPECT_EQ(r.err, want.err) << g.name << ", " << what;
                }
            }
        }
    }
}

TEST(HostileSizes, AnAnswerThatCannotBeWrittenIsNeverASuccess) {
    const stdout_mode modes[] = {stdout_mode::dev_full, stdout_mode::closed,
                                 stdout_mode::broken_pipe};
    const char* const mode_names[] = {"/dev/full", "closed", "broken pipe"};
    for (int m = 0; m < 3; ++m) {
        process_options opt;
        opt.out = modes[m];
        for (const std::string& name : tool_names) {
            for (const char* input : {"3\n1\n1\n", "3 1 1"}) {
                const std::string what = name + ", standard output " + mode_names[m];
                const process_result r = run_process(tool_path(name), input, opt);
                expect_clean_exit(r, what);
                EXPECT_EQ(r.status, write_failure_status) << what;
                EXPECT_NE(r.err, "") << what;
            }
        }
    }
}

TEST(HostileSizes, ClosedStandardInput) {
    process_options opt;
    opt.in = stdin_mode::closed;
    for (const gate_constants& g : gate_table)
        expect_rejected(run_process(tool_path(g.name), "", opt), g.name, g.read_n, g.name);
    expect_accepted(run_process(tool_path(probe_name), "", opt), "0\n", probe_name);
}

}  // namespace
