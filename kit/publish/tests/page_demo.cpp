// publish_page_demo OUTDIR: writes report.html and judge.html, the page of a test set a setter
// might hold (chains, stars, perfect binary trees, random trees and small trees of n <= 64,
// made by the kit's tree generator) and of three solutions judged on it, 03 their sample; and
// wide.html, the judged page with six subtask columns and solution names of about 30
// characters, the widest table the page is laid out for. Each test's facts
// are worked out here from its parent table, the way the report finds them: n, height, nodes
// per depth, the subtasks whose bounds and shape it meets, and its coverage sum (the path
// labels of each node kept in an ordered set during one walk). Cost: O(N log N) per tree.
// Used by the browser test; its pages are what the README's screenshot shows.
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "gate_table.hpp"
#include "parent_tree.hpp"
#include "publish.hpp"
#include "text.hpp"
#include "tree_gen.hpp"

namespace {

int64_t tri(int64_t m) {
    return m * (m + 1) / 2;
}

// The facts of one tree, as check_test would find them when every tool agrees.
test_result facts(const std::string& name, const parents& par) {
    test_result t;
    const int64_t n = static_cast<int64_t>(par.size()) - 1;
    const std::string text = tree_text(par);
    t.name = name;
    t.path = name;
    t.bytes = text.size();
    t.hash = content_hash(text);
    t.normalised_hash = t.hash;
    t.n_known = t.height_known = true;
    t.n = n;
    const parent_tree tree(par);
    for (int64_t u = 2; u <= n; ++u) {
        t.max_parent = std::max<int64_t>(t.max_parent, par[u]);
        t.shuffled = t.shuffled || par[u] > u;
    }
    // One walk for the coverage sum, with the path labels in an ordered set; the shape facts
    // from the tree module.
    const std::vector<int64_t> count = tree.nodes_per_depth();
    std::set<int64_t> path = {0, n + 1};
    int64_t free_count = tri(n), sum = 0;
    auto enter = [&](int64_t u, int sign) {
        auto it = sign > 0 ? path.insert(u).first : path.find(u);
        int64_t a = *std::prev(it), b = *std::next(it);
        free_count -= sign * (tri(b - a - 1) - tri(u - a - 1) - tri(b - u - 1));
        if (sign < 0) path.erase(it);
    };
    std::vector<std::pair<uint32_t, std::size_t>> stack = {{1, 0}};
    enter(1, 1);
    while (!stack.empty()) {
        auto& [u, next] = stack.back();
        if (next == 0) sum += tri(n) - free_count;
        const parent_tree::child_range kids = tree.children(u);
        if (next < kids.size()) {
            const uint32_t c = kids.begin()[next++];
            enter(c, 1);
            stack.push_back({c, 0});
        } else {
            enter(u, -1);
            stack.pop_back();
        }
    }
    t.height = static_cast<int64_t>(count.size()) - 1;
    t.depths_per_bucket = (static_cast<int64_t>(count.size()) + 255) / 256;
    for (std::size_t d = 0; d < count.size(); ++d) {
        std::size_t b = d / static_cast<std::size_t>(t.depths_per_bucket);
        if (t.depth_profile.size() <= b) t.depth_profile.push_back(0);
        t.depth_profile[b] = std::max(t.depth_profile[b], count[d]);
    }
    t.perfect_binary = tree.perfect_binary();
    if (n <= 64) t.small_parents.assign(par.begin(), par.end());
    t.sum = std::to_string(sum);
    t.gates.resize(gate_count);
    for (int g = 0; g < gate_count; ++g) {
        const gate_constants& c = gate_table[g];
        bool fits = n <= c.bound && t.max_parent <= c.bound &&
                    (c.shape != gate_shape::perfect_binary || t.perfect_binary);
        t.gates[g].accepted = fits;
        t.gates[g].refused = !fits;
        t.gates[g].sum = fits ? t.sum : "";
        if (!fits) t.gates[g].condition = n > c.bound ? c.range_n.text : c.tree.text;
    }
    return t;
}

test_result made(const std::string& name,
                 const char* fam,
                 uint32_t n,
                 uint64_t seed,
                 labelling l = labelling::natural) {
    family_choice f;
    parse_family(fam, f);
    test_result t = facts(name, make_tree(f, n, seed, l));
    t.notes = std::string("treekit gen ") + fam + " " + std::to_string(n) + " " +
              std::to_string(seed) +
              (l == labelling::natural ? "" : std::string(" ") + labelling_name(l));
    return t;
}

bool write(const std::string& path, const std::string& s) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << s;
    f.close();
    return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: publish_page_demo OUTDIR\n");
        return 2;
    }
    report_data r;
    r.dir = "tests/";
    r.tests = {
        made("01", "chain", 50, 1, labelling::reverse),
        made("02", "star", 16, 2, labelling::random),
        made("03", "binary", 15, 3),
        made("04", "random", 40, 4, labelling::random),
        made("05", "caterpillar", 50, 5),
        made("06", "binary", 63, 6, labelling::bfs),
        made("07", "broom", 500, 7),
        made("08", "random", 500, 8, labelling::reverse),
        made("09", "chain", 100000, 9),
        made("10", "star", 100000, 10),
        made("11", "binary", 65535, 11, labelling::random),
        made("12", "random", 100000, 12, labelling::random),
        made("13", "elongated:-3", 100000, 13),
    };
    // A test every gate refuses: a parent label above n.
    test_result bad;
    bad.name = "14";
    bad.status = test_status::rejected;
    bad.n_known = true;
    bad.n = 3;
    bad.notes = "refused by every gate: assert_tree(1)";
    bad.warnings = {"trailing blank after the last parent"};
    bad.gates.resize(gate_count);
    r.tests.push_back(bad);
    r.subtasks = summarise_subtasks(r.tests);
    r.skipped = {{"notes.txt~", "a backup file"}, {"old", "a directory"}};
    r.stale_answers = {"15.out"};
    r.summary = "14 tests: 13 ok, 1 REJECTED";

    judge_data j;
    j.time_limit = 1;
    j.memory_limit_mib = 256;
    j.stack_limit_mib = 256;
    j.memory_limit_by = "cgroup v2 (memory.max)";
    j.solutions = {"model.cpp", "brute_n2.cpp", "wrong_binary.cpp"};
    j.has_points = true;
    j.subtask_points = {40, 20, 25, 15};
    // [solution][gate]: full, binary, 500, 50.
    auto cell = [](verdict v, double t, const char* slow, const char* worst, double pts) {
        judge_cell c;
        c.has_tests = true;
        c.passed = v == verdict::AC;
        c.worst = v;
        c.slowest_cpu = t;
        c.slowest_test = slow;
        c.worst_test = worst;
        c.points = c.passed ? pts : 0;
        return c;
    };
    j.cells = {
        {cell(verdict::AC, 0.21, "12", "", 40), cell(verdict::AC, 0.12, "11", "", 20),
         cell(verdict::AC, 0.004, "08", "", 25), cell(verdict::AC, 0.001, "06", "", 15)},
        {cell(verdict::TLE, 1.5, "09", "09", 40), cell(verdict::TLE, 1.5, "11", "11", 20),
         cell(verdict::AC, 0.31, "07", "", 25), cell(verdict::AC, 0.002, "05", "", 15)},
        {cell(verdict::WA, 0.18, "12", "09", 40), cell(verdict::AC, 0.1, "11", "", 20),
         cell(verdict::WA, 0.003, "08", "01", 25), cell(verdict::WA, 0.001, "05", "01", 15)},
    };
    j.total_points = {100, 40, 20};
    j.samples = {"03"};
    j.sample_cells = {cell(verdict::AC, 0.001, "03", "", 0), cell(verdict::AC, 0.001, "03", "", 0),
                      cell(verdict::WA, 0.001, "03", "03", 0)};
    for (std::size_t s = 0; s < j.solutions.size(); ++s)
        for (const test_result& t : r.tests) {
            if (!t.ok()) continue;
            solution_run run;
            run.solution = j.solutions[s];
            run.test = t.name;
            run.cpu_seconds = run.wall_seconds = 0.001 * static_cast<double>(t.n) / 500;
            j.runs.push_back(run);
        }
    expectation e1{"model.cpp", {gate_full_id, gate_binary_id, gate_500_id, gate_50_id}, true, ""};
    expectation e2{"brute_n2.cpp", {gate_500_id, gate_50_id}, true, ""};
    expectation e3{
        "wrong_binary.cpp", {gate_binary_id}, false, "wrong_binary.cpp passes nothing else"};
    j.expectations = {e1, e2, e3};
    for (int g = 0; g < gate_count; ++g) {
        time_margin m;
        m.gate = g;
        m.has_pass = true;
        m.slowest_pass = j.cells[0][g].slowest_cpu;
        m.slowest_pass_run = "model.cpp on " + j.cells[0][g].slowest_test;
        m.has_tle = g <= gate_binary_id;
        m.fastest_tle = 1.5;
        m.fastest_tle_run = "brute_n2.cpp on " + j.cells[1][g].slowest_test;
        j.margins.push_back(m);
    }
    // Six columns of subtasks: the page has one per subtask it is given, here two of them twice.
    report_data wide_r = r;
    wide_r.subtasks.push_back(r.subtasks[gate_500_id]);
    wide_r.subtasks.push_back(r.subtasks[gate_50_id]);
    judge_data wide_j = j;
    wide_j.solutions = {"model_with_fenwick_tree_v2.cpp", "brute_force_quadratic_dfs.cpp",
                        "wrong-on-perfect-binary-trees.py"};
    const std::string out = argv[1];
    if (!write(out + "/report.html", report_page(r)) ||
        !write(out + "/judge.html", report_page(r, &j)) ||
        !write(out + "/wide.html", report_page(wide_r, &wide_j))) {
        std::fprintf(stderr, "publish_page_demo: cannot write into %s\n", out.c_str());
        return 1;
    }
    return 0;
}
