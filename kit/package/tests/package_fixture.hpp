// The package tests' problem: a handful of trees of different subtasks, each test's membership
// and answer taken from the real gates (bin/), solutions with every kind of result, a
// statement folder; and the small text helpers the tests share. Verified by its use in
// package_test.cpp and validator_test.cpp.
#pragma once

#include <string>
#include <vector>

#include "gate_table.hpp"
#include "kit_test_util.hpp"
#include "package.hpp"

namespace package_test {

// The kit's test helpers both package tests use, through `using namespace package_test`.
using kit_test::bin;
using kit_test::has;
using kit_test::scratch_dir;
using kit_test::slurp;
using kit_test::spit;
using package::judged;

// A tree input in canonical form from par[u] for u = 2..n (par[0], par[1] unused).
inline std::string tree_text(const std::vector<int64_t>& par) {
    const std::size_t n = par.size() - 1;
    std::string s = std::to_string(n) + "\n";
    for (std::size_t u = 2; u <= n; ++u) s += std::to_string(par[u]) + (u == n ? "\n" : " ");
    return s;
}

inline std::vector<int64_t> star(int64_t n) {
    return std::vector<int64_t>(static_cast<std::size_t>(n) + 1, 1);
}
inline std::vector<int64_t> chain(int64_t n) {
    std::vector<int64_t> p(static_cast<std::size_t>(n) + 1, 1);
    for (int64_t u = 2; u <= n; ++u) p[u] = u - 1;
    return p;
}
inline std::vector<int64_t> perfect_binary(int64_t n) {
    std::vector<int64_t> p(static_cast<std::size_t>(n) + 1, 1);
    for (int64_t u = 2; u <= n; ++u) p[u] = u / 2;
    return p;
}
// A random recursive tree, each parent before its child, from a fixed linear congruence.
inline std::vector<int64_t> random_tree(int64_t n, uint64_t seed) {
    std::vector<int64_t> p(static_cast<std::size_t>(n) + 1, 1);
    for (int64_t u = 2; u <= n; ++u) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        p[u] = 1 + static_cast<int64_t>((seed >> 33) % static_cast<uint64_t>(u - 1));
    }
    return p;
}

// A test with the subtasks whose gates accept it and gate_full's answer, from the real gates.
inline package::test_case gated(const std::string& name, const std::string& text) {
    package::test_case t{name, text, "", {}};
    for (int g = 0; g < gate_count; ++g) {
        const run_outcome r = kit_test::run({bin(gate_table[g].name)}, text);
        if (r.exit_status != 0) continue;
        t.subtasks.push_back(g);
        if (g == gate_full_id) t.answer = r.out;
    }
    return t;
}

// Results per gate (gate_table order: full, binary, 500, 50).
inline std::vector<judged> results(judged full, judged binary, judged b500, judged b50) {
    return {full, binary, b500, b50};
}

// The problem: one sample, six tests over the four subtasks (a test of the binary subtask
// lies in all four, one of 50 in three), seven solutions with each kind of result.
struct problem_fixture {
    scratch_dir dir;  // the statement folder lives here
    package::package_input in;

    problem_fixture() {
        in.name = "treecover";
        in.title = "Tree coverage: \"sums\" over intervals";
        in.time_limit = 1.5;
        in.memory_limit = 256;
        in.points = {30, 20, 30, 20};
        in.source = "Setters' Cup 2026";
        in.license = "cc by-sa";
        in.uuid = "5f0c6a1e-2b3d-4c5e-8f90-a1b2c3d4e5f6";
        in.statement_dir = dir / "statement";
        fs_make_statement();
        in.samples = {gated("sample-1", tree_text(perfect_binary(7)))};
        in.tests = {gated("01-star-40", tree_text(star(40))),
                    gated("02-chain-300", tree_text(chain(300))),
                    gated("03-binary-15", tree_text(perfect_binary(15))),
                    gated("04-random-1000", tree_text(random_tree(1000, 7))),
                    gated("05-binary-1023", tree_text(perfect_binary(1023))),
                    gated("06-random-50", tree_text(random_tree(50, 3)))};
        const judged AC = judged::AC, WA = judged::WA, TLE = judged::TLE, RTE = judged::RTE,
                     MLE = judged::MLE, CE = judged::CE;
        in.solutions = {
            {"solutions/model.cpp", "// expect: full, binary, 500, 50\nint main() {}\n",
             results(AC, AC, AC, AC)},
            {"solutions/brute.cpp", "// expect: 500, 50\nint main() {}\n",
             results(TLE, TLE, AC, AC)},
            {"solutions/wrong.py", "print(0)\n", results(WA, WA, WA, WA)},
            {"solutions/slow.cpp", "int main() { for (;;) {} }\n", results(TLE, WA, TLE, WA)},
            {"solutions/crash.c", "int main(void) { return 1; }\n", results(TLE, RTE, WA, WA)},
            {"solutions/hungry.cpp", "int main() {}\n", results(MLE, WA, WA, WA)},
            {"solutions/broken.cpp", "int main( {\n", results(CE, CE, CE, CE)},
        };
    }

    void fs_make_statement() {
        std::filesystem::create_directories(dir / "statement/img");
        spit(dir / "statement/problem.en.tex", "\\problemname{Tree coverage}\nCount.\n");
        spit(dir / "statement/img/tree.png", std::string("\x89PNG\r\n\x1a\n", 8));
        spit(dir / "statement/.problem.en.tex.swp", "an editor's");
    }
};

}  // namespace package_test
