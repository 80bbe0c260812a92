// tool_sweep: runs the five tools as processes on a seeded stream of hostile inputs (the empty
// input, random bytes, and the kit generator's trees of every family, mutated) and checks every
// run: no signal, no sanitizer report, no hang; each gate gives exactly what the independent model
// says (status 0 and the answer line, or status 1 and the one diagnostic line of the check
// that must fail); the probe exits 0 with one integer line, the height the model says; and all
// gates that accept an input print the same sum.
//   tool_sweep [--inputs N] [--seed S] [--bin DIR]
// Deterministic for a given seed. Cost: five processes per input, run at the same time.
// Verified: reports a planted off-by-one in a gate's bound, a planted endless loop and a
// planted heap overflow, each within a few hundred inputs.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "gate_model.hpp"
#include "process_run.hpp"
#include "trees.hpp"

namespace {

// The tools as all_tools() lists them: the gates in the order of gate_table, then the probe.
constexpr int probe_index = gate_count;

using rng_t = std::mt19937_64;

uint64_t below(rng_t& rng, uint64_t k) {
    return rng() % k;
}
bool one_in(rng_t& rng, uint64_t k) {
    return rng() % k == 0;
}

// Sizes around every gate's bound are likely; a bound above a few thousand is met by the
// hostile-size tests instead, as the model is slow there.
int64_t pick_size(rng_t& rng) {
    const uint64_t r = below(rng, 100);
    if (r < 40) return 1 + static_cast<int64_t>(below(rng, 12));
    if (r < 93) {
        const int64_t bound = gate_table[below(rng, gate_count)].bound;
        if (bound <= 4000) {
            // up to the bound, or just above it
            const int64_t low = bound > 40 ? bound - 40 : 1;
            return low + static_cast<int64_t>(below(rng, static_cast<uint64_t>(bound - low + 11)));
        }
    }
    return 13 + static_cast<int64_t>(below(rng, r < 98 ? 200 : 4000));
}

tree seed_tree(rng_t& rng) {
    const int64_t n = pick_size(rng);
    const labelling labels = all_labellings[below(rng, std::size(all_labellings))];
    // A perfect binary tree now and then, small enough for every gate.
    if (one_in(rng, test_families.size() + 1))
        return generated_tree("binary", (int64_t{2} << below(rng, 6)) - 1, rng(), labels);
    return generated_tree(test_families[below(rng, test_families.size())], n, rng(), labels);
}

std::string special_value(rng_t& rng, int64_t n) {
    if (one_in(rng, 4)) {  // a gate's bound, or one above it
        const int64_t bound = gate_table[below(rng, gate_count)].bound;
        return std::to_string(bound + static_cast<int64_t>(below(rng, 2)));
    }
    static const char* const fixed[] = {"0",
                                        "-1",
                                        "1",
                                        "9223372036854775807",
                                        "9223372036854775808",
                                        "-9223372036854775808",
                                        "-9223372036854775809",
                                        "2147483647",
                                        "2147483648",
                                        "-2147483648",
                                        "-2147483649",
                                        "18446744073709551616",
                                        "-0",
                                        "+1"};
    if (one_in(rng, 4)) return std::to_string(one_in(rng, 2) ? n : n + 1);
    return fixed[below(rng, std::size(fixed))];
}

// Mutations on the tokens of a tree input: tok[0] is n, tok[u - 1] the parent of node u.
void mutate_tokens(std::vector<std::string>& tok, int64_t n, rng_t& rng) {
    auto any = [&] { return static_cast<std::size_t>(below(rng, tok.size())); };
    auto node = [&] { return 2 + static_cast<int64_t>(below(rng, n - 1)); };  // needs n >= 2
    // Earlier mutations may have dropped tokens: a parent not there any more is left alone.
    auto set_parent = [&](int64_t u, int64_t q) {
        if (static_cast<std::size_t>(u - 1) < tok.size()) tok[u - 1] = std::to_string(q);
    };
    switch (below(rng, 11)) {
        case 0:  // a token dropped
            if (!tok.empty()) tok.erase(tok.begin() + static_cast<long>(any()));
            break;
        case 1:  // a token doubled
            if (!tok.empty()) {
                const std::size_t i = any();
                tok.insert(tok.begin() + static_cast<long>(i), tok[i]);
            }
            break;
        case 2:  // a special value: 0, -1, a bound, a bound + 1, 2^63, ...
            if (!tok.empty()) tok[any()] = special_value(rng, n);
            break;
        case 3:  // digits appended
            if (!tok.empty()) tok[any()] += std::string(1 + below(rng, 3), '0' + below(rng, 10));
            break;
        case 4: {  // a sign or leading zeros in front
            static const char* const prefix[] = {"+", "-", "0", "000000", "+0", "-0", "--", "+-"};
            if (!tok.empty()) tok[any()].insert(0, prefix[below(rng, std::size(prefix))]);
            break;
        }
        case 5:  // two nodes made each other's parent
            if (n >= 3) {
                const int64_t u = node();
                int64_t v = node();
                if (v == u) v = u == n ? 2 : u + 1;
                set_parent(u, v);
                set_parent(v, u);
            }
            break;
        case 6:  // a node its own parent
            if (n >= 2) {
                const int64_t u = node();
                set_parent(u, u);
            }
            break;
        case 7:  // a parent above n, within some gate's bound or not
            if (n >= 2) {
                const int64_t b = gate_table[below(rng, gate_count)].bound;
                const int64_t q = n < b ? n + 1 + static_cast<int64_t>(below(rng, b - n)) : n + 1;
                set_parent(node(), q);
            }
            break;
        case 8: {  // n off by a little
            const int64_t d = static_cast<int64_t>(below(rng, 5)) - 2;
            if (!tok.empty()) tok[0] = std::to_string(n + (d == 0 ? 1 : d));
            break;
        }
        case 9:  // extra integers at the end
            for (uint64_t k = 1 + below(rng, 3); k > 0; --k)
                tok.push_back(std::to_string(below(rng, 2) ? 1 : below(rng, 200)));
            break;
        case 10: {  // junk in place of a token
            static const char* const junk[] = {"x",   ".",   "-",    "+",    "1.5", "0x10", "1e3",
                                               "abc", "1,2", "\xff", "\x80", "#",   "1x"};
            if (!tok.empty()) tok[any()] = junk[below(rng, std::size(junk))];
            break;
        }
    }
}

std::string render(const std::vector<std::string>& tok, rng_t& rng) {
    static const char* const spaces[] = {" ", "\t", "\v", "\f", "\r", "\n", "  \n"};
    const uint64_t style = below(rng, 4);  // one per line, one line, CRLF, mixed white space
    std::string s;
    for (std::size_t i = 0; i < tok.size(); ++i) {
        s += tok[i];
        if (style == 0 || (style == 1 && i == 0)) {
            s += "\n";
        } else if (style == 1) {
            s += i + 1 < tok.size() ? " " : "\n";
        } else if (style == 2) {
            s += "\r\n";
        } else {
            s += spaces[below(rng, std::size(spaces))];
        }
    }
    return s;
}

// Byte-level mutations of a rendered input.
void mutate_bytes(std::string& s, rng_t& rng) {
    auto at = [&] { return static_cast<std::size_t>(below(rng, s.size() + 1)); };
    switch (below(rng, 6)) {
        case 0:  // a NUL byte
            s.insert(at(), 1, '\0');
            break;
        case 1: {  // junk at the end
            static const char* const tails[] = {"x",  " x", " 1",   " 1 2 3", "\n\n\t ", " .",
                                                " -", " +", "\xff", " 0x1",   "\n7\n"};
            s += tails[below(rng, std::size(tails))];
            if (one_in(rng, 3)) s.push_back('\0');
            break;
        }
        case 2:  // cut short
            s.resize(at());
            break;
        case 3:  // one byte replaced by any byte
            if (!s.empty()) s[below(rng, s.size())] = static_cast<char>(below(rng, 256));
            break;
        case 4:  // leading white space
            s.insert(0, std::string(1 + below(rng, 40), " \n\t\r\v\f"[below(rng, 6)]));
            break;
        case 5:  // CRLF line ends
            for (std::size_t i = 0; i < s.size(); ++i)
                if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) s.insert(i++, 1, '\r');
            break;
    }
}

std::string random_bytes(rng_t& rng) {
    static const std::string alphabet("0123456789+- \t\n\r\v\f.x\0", 21);
    std::string s(below(rng, 48), ' ');
    const bool any_byte = one_in(rng, 3);
    for (char& c : s)
        c = any_byte ? static_cast<char>(below(rng, 256)) : alphabet[below(rng, alphabet.size())];
    return s;
}

std::string next_input(uint64_t index, rng_t& rng) {
    if (index == 0) return "";
    if (one_in(rng, 8)) return random_bytes(rng);
    const tree t = seed_tree(rng);
    std::vector<std::string> tok{std::to_string(t.n)};
    for (int64_t q : t.parents) tok.push_back(std::to_string(q));
    const uint64_t token_mutations = one_in(rng, 4) ? 0 : below(rng, 3) + one_in(rng, 2);
    for (uint64_t k = 0; k < token_mutations; ++k) mutate_tokens(tok, t.n, rng);
    std::string s = render(tok, rng);
    const uint64_t byte_mutations = one_in(rng, 2) ? 0 : 1 + below(rng, 2);
    for (uint64_t k = 0; k < byte_mutations; ++k) mutate_bytes(s, rng);
    return s;
}

struct sweep_stats {
    uint64_t inputs = 0;
    uint64_t runs = 0;
    uint64_t failures = 0;
    uint64_t agreements = 0;                   // inputs that two or more gates accepted
    std::map<std::string, uint64_t> outcomes;  // "gate_full accepted", "gate_50 line 35", ...
};

bool sanitizer_report(const process_result& r) {
    return r.status == sanitizer_status || r.err.find("Sanitizer") != std::string::npos ||
           r.err.find("runtime error") != std::string::npos;
}

// The first problem of one run, or "" when it is right.
std::string judge(int tool, const process_result& r, const std::string& input) {
    if (r.signal == SIGALRM) return "no exit within the time limit";
    if (r.signal != 0) return "ended by signal " + std::to_string(r.signal);
    if (sanitizer_report(r)) return "sanitizer report";
    if (tool == probe_index) {
        if (r.status != 0 || !is_integer_line(r.out) || !r.err.empty())
            return "probe did not exit 0 with one integer line";
        const int64_t h = expected_height(input);
        if (r.out != std::to_string(h) + "\n")
            return "probe height " + std::to_string(h) + " expected";
        return "";
    }
    const gate_verdict want = expected_gate(gate_table[tool], input);
    if (r.status != want.status || r.out != want.out || r.err != want.err)
        return "expected status " + std::to_string(want.status) + ", out \"" +
               escape_bytes(want.out) + "\", err \"" + escape_bytes(want.err) + "\"";
    return "";
}

void report_failure(sweep_stats& st,
                    uint64_t index,
                    const char* tool,
                    const std::string& what,
                    const std::string& input,
                    const process_result& r) {
    ++st.failures;
    if (st.failures > 10) return;
    std::fprintf(stderr,
                 "FAIL input %llu, %s: %s\n  input:  \"%s\"\n  got:    status %d signal %d, "
                 "out \"%s\", err \"%s\"\n",
                 static_cast<unsigned long long>(index), tool, what.c_str(),
                 escape_bytes(input, 400).c_str(), r.status, r.signal, escape_bytes(r.out).c_str(),
                 escape_bytes(r.err, 600).c_str());
}

void sweep_one(sweep_stats& st,
               uint64_t index,
               const std::string& input,
               const std::vector<std::string>& paths) {
    static const std::vector<std::string> names = all_tools();
    const std::vector<process_result> results = run_processes(paths, input);
    ++st.inputs;
    st.runs += results.size();
    std::vector<int> accepted;
    for (int tool = 0; tool <= probe_index; ++tool) {
        const process_result& r = results[tool];
        const std::string what = judge(tool, r, input);
        if (!what.empty()) report_failure(st, index, names[tool].c_str(), what, input, r);
        if (tool == probe_index) continue;
        if (r.status == 0) {
            accepted.push_back(tool);
            ++st.outcomes[names[tool] + " accepted"];
        } else {
            // The condition text between the quotes of the diagnostic line.
            const std::size_t opening = r.err.find('\'');
            const std::size_t closing = r.err.find('\'', opening + 1);
            const std::string text = closing != std::string::npos
                                         ? r.err.substr(opening + 1, closing - opening - 1)
                                         : std::string("other");
            ++st.outcomes[names[tool] + " refused: " + text];
        }
    }
    for (int tool : accepted)
        if (results[tool].out != results[accepted[0]].out)
            report_failure(st, index, names[tool].c_str(),
                           "sum differs from " + names[accepted[0]] + "'s " +
                               escape_bytes(results[accepted[0]].out),
                           input, results[tool]);
    if (accepted.size() >= 2) ++st.agreements;
}

[[noreturn]] void usage() {
    std::fprintf(stderr, "usage: tool_sweep [--inputs N] [--seed S] [--bin DIR]\n");
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t inputs = 2000;
    uint64_t seed = 1;
    std::string bin = TOOLS_BIN_DIR;
    for (int i = 1; i < argc; ++i) {
        if (i + 1 >= argc) usage();
        if (!std::strcmp(argv[i], "--inputs")) {
            inputs = std::strtoull(argv[++i], nullptr, 10);
        } else if (!std::strcmp(argv[i], "--seed")) {
            seed = std::strtoull(argv[++i], nullptr, 10);
        } else if (!std::strcmp(argv[i], "--bin")) {
            bin = argv[++i];
        } else {
            usage();
        }
    }
    std::vector<std::string> paths;
    for (const std::string& name : all_tools()) paths.push_back(bin + "/" + name);

    rng_t rng(seed);
    sweep_stats st;
    for (uint64_t index = 0; index < inputs; ++index)
        sweep_one(st, index, next_input(index, rng), paths);

    std::printf(
        "tool_sweep: seed %llu: %llu inputs, %llu runs, %llu failures; %llu inputs "
        "accepted by two or more gates\n",
        static_cast<unsigned long long>(seed), static_cast<unsigned long long>(st.inputs),
        static_cast<unsigned long long>(st.runs), static_cast<unsigned long long>(st.failures),
        static_cast<unsigned long long>(st.agreements));
    for (const auto& [what, count] : st.outcomes)
        std::printf("  %-40s %llu\n", what.c_str(), static_cast<unsigned long long>(count));
    return st.failures == 0 ? 0 : 1;
}
