// testset_report [--tools DIR] [--answers[=SUFFIX]] DIR: runs the four gates and the height
// probe on every test in DIR and prints one row per test, a summary of each subtask's limits,
// and the duplicate inputs; exits 1 when some test is refused by every gate, gets different
// sums, or breaks a tool. Cost: five process runs per test plus O(size) per file. Verified by
// kit/tests/testset_report_test.cpp on the fixture in kit/tests/report_fixture.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gate_table.hpp"
#include "kit_args.hpp"
#include "process.hpp"

namespace fs = std::filesystem;

namespace {

const char usage[] =
    "usage: testset_report [--tools DIR] [--answers[=SUFFIX]] TESTDIR\n"
    "  Runs gate_full, gate_binary, gate_500, gate_50 and height_probe on every test in\n"
    "  TESTDIR (hidden files, subdirectories and names ending in .out, .ans or SUFFIX are\n"
    "  skipped) and reports rows, subtask limits and duplicates.\n"
    "  --tools DIR         where the tools are (default: this program's own directory)\n"
    "  --answers[=SUFFIX]  write gate_full's answer of each test to NAME.out (or NAME SUFFIX)\n"
    "  Exit status: 0 all tests checked, 1 a test is refused by every gate or the gates\n"
    "  disagree or a tool failed, 2 usage or file error.\n";

// Gates in column order, with their subtask names; index = gate_id of gate_table.
const char* const subtask_name[gate_count] = {"full", "binary", "500", "50"};

enum class verdict { ok, differ, rejected, invalid, failed };

struct gate_run {
    bool accepted = false;
    bool refused = false;   // exit 1: a rejection
    std::string sum;        // accepted: the answer line without its newline
    std::string condition;  // refused: the condition text of the diagnostic
    run_result r;
};

struct test_info {
    std::string name;
    std::string path;
    bool n_known = false;
    int64_t n = 0;
    int64_t max_parent = 0;
    bool shuffled = false;  // some node's parent has a larger label than the node
    gate_run gate[gate_count];
    bool height_known = false;
    int64_t height = 0;
    std::string sum;
    verdict v = verdict::ok;
    std::string notes;
};

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// One integer as formatted extraction of a 64-bit signed number takes it.
bool read_int(const std::string& s, std::size_t& i, int64_t& v) {
    while (i < s.size() && is_space(s[i])) ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
    uint64_t a = 0;
    const uint64_t limit = neg ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
    bool over = false;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        const uint64_t d = uint64_t(s[i] - '0');
        if (a > (limit - d) / 10) over = true;
        if (!over) a = a * 10 + d;
    }
    if (over) return false;
    v = neg ? static_cast<int64_t>(0 - a) : static_cast<int64_t>(a);
    return true;
}

// A decimal integer and a newline, nothing else.
bool is_answer_line(const std::string& s) {
    if (s.size() < 2 || s.back() != '\n') return false;
    std::size_t i = s[0] == '-' ? 1 : 0;
    if (i + 1 >= s.size()) return false;
    for (; i + 1 < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// The condition text of "gate: file:line: int main(): Assertion 'TEXT' failed.", or the first
// line of the diagnostic when it has another form.
std::string condition_of(const std::string& err) {
    const std::string open = "Assertion '", close = "' failed.";
    const std::size_t a = err.find(open);
    const std::size_t b = err.rfind(close);
    if (a != std::string::npos && b != std::string::npos && b >= a + open.size())
        return err.substr(a + open.size(), b - a - open.size());
    const std::string line = err.substr(0, err.find('\n'));
    return line.empty() ? "(no diagnostic)" : line;
}

std::string normalised(const std::string& s) {
    std::string t;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && is_space(s[i])) ++i;
        if (i == s.size()) break;
        if (!t.empty()) t += ' ';
        while (i < s.size() && !is_space(s[i])) t += s[i++];
    }
    return t;
}

bool read_file(const std::string& path, std::string& s) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream b;
    b << f.rdbuf();
    s = b.str();
    return !f.bad();
}

// Natural order: runs of digits compare by value, everything else byte by byte.
bool natural_less(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool da = std::isdigit(static_cast<unsigned char>(a[i])) != 0;
        const bool db = std::isdigit(static_cast<unsigned char>(b[j])) != 0;
        if (da && db) {
            std::size_t i2 = i, j2 = j;
            while (i2 < a.size() && a[i2] == '0') ++i2;
            while (j2 < b.size() && b[j2] == '0') ++j2;
            std::size_t ie = i2, je = j2;
            while (ie < a.size() && std::isdigit(static_cast<unsigned char>(a[ie]))) ++ie;
            while (je < b.size() && std::isdigit(static_cast<unsigned char>(b[je]))) ++je;
            if (ie - i2 != je - j2) return ie - i2 < je - j2;
            const int c = a.compare(i2, ie - i2, b, j2, je - j2);
            if (c != 0) return c < 0;
            i = ie;
            j = je;
        } else {
            if (a[i] != b[j])
                return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
            ++i;
            ++j;
        }
    }
    if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
    return a < b;
}

bool ends_with(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

bool executable(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// A refusal that says nothing about the test: the small gates' bound on n, and gate_binary's
// shape check. Any other refusal of a test gate_full accepts goes into the notes.
bool expected_refusal(int g, const std::string& cond) {
    const gate_constants& c = gate_table[g];
    if (g == gate_binary_id) return cond == c.tree.text;
    if (g == gate_500_id || g == gate_50_id) return cond == c.range_n.text;
    return false;
}

void check_test(test_info& t, const std::string& tools) {
    std::string content;
    read_file(t.path, content);
    std::size_t pos = 0;
    t.n_known = read_int(content, pos, t.n);

    bool any_accepted = false, any_failed = false;
    std::string failures;
    for (int g = 0; g < gate_count; ++g) {
        gate_run& gr = t.gate[g];
        gr.r = run_program({tools + "/" + gate_table[g].name}, t.path);
        if (gr.r.status == 0 && gr.r.signal == 0 && is_answer_line(gr.r.out) && gr.r.err.empty()) {
            gr.accepted = true;
            gr.sum = gr.r.out.substr(0, gr.r.out.size() - 1);
            any_accepted = true;
        } else if (gr.r.status == 1 && gr.r.signal == 0) {
            gr.refused = true;
            gr.condition = condition_of(gr.r.err);
        } else {
            any_failed = true;
            failures += std::string(failures.empty() ? "" : "; ") + gate_table[g].name + " " +
                        how_it_ended(gr.r) + (gr.r.status == 0 ? " with a malformed answer" : "");
        }
    }
    if (any_accepted) {
        const run_result probe = run_program({tools + "/height_probe"}, t.path);
        if (probe.status == 0 && probe.signal == 0 && is_answer_line(probe.out)) {
            std::size_t i = 0;
            t.height_known = read_int(probe.out, i, t.height);
        } else {
            any_failed = true;
            failures +=
                std::string(failures.empty() ? "" : "; ") + "height_probe " + how_it_ended(probe);
        }
        // Parents, for the label limits; the accepting gate has vouched for the format.
        std::size_t i = pos;
        for (int64_t u = 2; u <= t.n; ++u) {
            int64_t p = 0;
            if (!read_int(content, i, p)) break;
            t.max_parent = std::max(t.max_parent, p);
            if (p > u) t.shuffled = true;
        }
    }

    std::string first_sum;
    bool differ = false;
    for (const gate_run& gr : t.gate) {
        if (!gr.accepted) continue;
        if (first_sum.empty()) first_sum = gr.sum;
        if (gr.sum != first_sum) differ = true;
    }
    t.sum = t.gate[gate_full_id].accepted ? t.gate[gate_full_id].sum : first_sum;

    if (any_failed) {
        t.v = verdict::failed;
        t.notes = failures;
    } else if (!any_accepted) {
        t.v = verdict::rejected;
        t.notes = t.gate[gate_full_id].condition;
    } else if (differ) {
        t.v = verdict::differ;
        for (int g = 0; g < gate_count; ++g) {
            if (!t.gate[g].accepted) continue;
            t.notes +=
                std::string(t.notes.empty() ? "" : ", ") + gate_table[g].name + " " + t.gate[g].sum;
        }
    } else if (!t.gate[gate_full_id].accepted) {
        t.v = verdict::invalid;
        t.notes = "gate_full refuses: " + t.gate[gate_full_id].condition;
    } else {
        // Unexpected refusals, grouped by condition text.
        std::vector<std::pair<std::string, std::string>> groups;  // condition, gate names
        for (int g = 0; g < gate_count; ++g) {
            const gate_run& gr = t.gate[g];
            if (!gr.refused || expected_refusal(g, gr.condition)) continue;
            auto it = std::find_if(groups.begin(), groups.end(),
                                   [&](const auto& e) { return e.first == gr.condition; });
            if (it == groups.end()) {
                groups.push_back({gr.condition, gate_table[g].name});
            } else {
                it->second += std::string(", ") + gate_table[g].name;
            }
        }
        for (const auto& e : groups)
            t.notes += std::string(t.notes.empty() ? "" : "; ") + e.second + " refuse" +
                       (e.second.find(',') == std::string::npos ? "s" : "") + ": " + e.first;
    }
}

const char* verdict_text(verdict v) {
    switch (v) {
        case verdict::ok:
            return "ok";
        case verdict::differ:
            return "DIFFER";
        case verdict::rejected:
            return "REJECTED";
        case verdict::invalid:
            return "INVALID";
        case verdict::failed:
            return "FAILED";
    }
    return "";
}

void print_table(const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::size_t> w;
    for (const auto& r : rows) {
        if (w.size() < r.size()) w.resize(r.size(), 0);
        for (std::size_t c = 0; c < r.size(); ++c) w[c] = std::max(w[c], r[c].size());
    }
    for (const auto& r : rows) {
        std::string line;
        for (std::size_t c = 0; c < r.size(); ++c) {
            line += r[c];
            if (c + 1 < r.size()) line += std::string(w[c] - r[c].size() + 2, ' ');
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        std::printf("%s\n", line.c_str());
    }
}

int64_t largest_perfect_binary(int64_t bound) {
    int64_t m = 1;
    while (2 * m + 1 <= bound) m = 2 * m + 1;
    return m;
}

// One limit of a subtask: the tests with property `has`, measured by `measure`; reached when
// some such test measures `target`.
struct limit {
    std::string label;
    bool (*has)(const test_info&);
    int64_t (*measure)(const test_info&);
    const char* unit;  // what the measure is, for the largest one shown when missing
    int64_t target;
};

bool any_test(const test_info&) {
    return true;
}
bool is_chain(const test_info& t) {
    return t.height == t.n - 1;
}
bool is_star(const test_info& t) {
    return t.n >= 2 && t.height == 1;
}
bool is_binary(const test_info& t) {
    return t.gate[gate_binary_id].accepted;
}
bool is_shuffled(const test_info& t) {
    return t.shuffled;
}
int64_t n_of(const test_info& t) {
    return t.n;
}
int64_t parent_of(const test_info& t) {
    return t.max_parent;
}

void print_subtask(int g, const std::vector<test_info>& tests) {
    std::vector<const test_info*> in;
    for (const test_info& t : tests)
        if (t.gate[g].accepted) in.push_back(&t);
    const int64_t bound = gate_table[g].bound;
    const int64_t top_binary = largest_perfect_binary(bound);
    const std::string b = std::to_string(bound), tb = std::to_string(top_binary);
    std::vector<limit> limits;
    if (g == gate_binary_id) {
        std::printf("subtask binary (gate_binary, perfect binary trees, n <= %s): ", b.c_str());
        limits = {
            {"largest perfect binary tree, n = " + tb, is_binary, n_of, "n", top_binary},
            {"parent label at the largest n, " + tb, any_test, parent_of, "parent label",
             top_binary},
            {"shuffled labels, n = " + tb, is_shuffled, n_of, "n", top_binary},
        };
    } else {
        std::printf("subtask %s (%s, n <= %s): ", subtask_name[g], gate_table[g].name, b.c_str());
        limits = {
            {"n at the bound, n = " + b, any_test, n_of, "n", bound},
            {"chain (height n - 1), n = " + b, is_chain, n_of, "n", bound},
            {"star (height 1), n = " + b, is_star, n_of, "n", bound},
            {"largest perfect binary tree, n = " + tb, is_binary, n_of, "n", top_binary},
            {"parent label at the bound, " + b, any_test, parent_of, "parent label", bound},
            {"shuffled labels, n = " + b, is_shuffled, n_of, "n", bound},
        };
    }
    std::printf("%zu test%s\n", in.size(), in.size() == 1 ? "" : "s");
    std::vector<std::vector<std::string>> rows;
    for (const limit& l : limits) {
        const test_info* hit = nullptr;
        const test_info* best = nullptr;
        int hits = 0;
        for (const test_info* t : in) {
            if (!l.has(*t)) continue;
            const int64_t m = l.measure(*t);
            if (m == l.target) {
                if (!hit) hit = t;
                ++hits;
            }
            if (!best || m > l.measure(*best)) best = t;
        }
        std::string what;
        if (hit) {
            what = hit->name;
            if (hits > 1) what += " and " + std::to_string(hits - 1) + " more";
        } else if (best) {
            what = "largest: " + best->name + " (" + l.unit + " = " +
                   std::to_string(l.measure(*best)) + ")";
        } else {
            what = "no such test";
        }
        rows.push_back({"  " + l.label, hit ? "yes" : "MISSING", what});
    }
    print_table(rows);
}

void print_duplicates(const std::vector<test_info>& tests) {
    std::map<std::string, std::vector<std::size_t>> by_form;  // normalised text -> tests
    std::vector<std::string> raw(tests.size());
    for (std::size_t i = 0; i < tests.size(); ++i) {
        read_file(tests[i].path, raw[i]);
        by_form[normalised(raw[i])].push_back(i);
    }
    std::vector<std::vector<std::size_t>> groups;
    for (auto& e : by_form)
        if (e.second.size() > 1) groups.push_back(e.second);
    std::sort(groups.begin(), groups.end());
    std::printf("duplicates:");
    if (groups.empty()) std::printf(" none");
    std::printf("\n");
    for (const auto& grp : groups) {
        std::string names;
        bool same_bytes = true;
        for (std::size_t i : grp) {
            names += (names.empty() ? "" : ", ") + tests[i].name;
            if (raw[i] != raw[grp[0]]) same_bytes = false;
        }
        std::printf("  %s: %s\n", names.c_str(),
                    same_bytes ? "byte for byte" : "same after normalising white space");
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string tools = own_directory(argv[0]);
    std::string suffix = ".out";
    bool answers = false;
    std::vector<std::string> dirs;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (options && a == "--") {
            options = false;
        } else if (options && a == "--tools" && i + 1 < argc) {
            tools = argv[++i];
        } else if (options && a.compare(0, 8, "--tools=") == 0) {
            tools = a.substr(8);
        } else if (options && a == "--answers") {
            answers = true;
        } else if (options && a.compare(0, 10, "--answers=") == 0) {
            answers = true;
            suffix = a.substr(10);
            if (suffix.empty() || suffix.find('/') != std::string::npos) {
                std::fprintf(stderr, "testset_report: bad answer suffix '%s'\n%s", suffix.c_str(),
                             usage);
                return 2;
            }
        } else if (options && a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "testset_report: unknown option %s\n%s", a.c_str(), usage);
            return 2;
        } else {
            dirs.push_back(a);
        }
    }
    if (dirs.size() != 1) {
        std::fprintf(stderr, "testset_report: give one test directory\n%s", usage);
        return 2;
    }
    const std::string dir = dirs[0];
    const char* const tool_names[] = {"gate_full", "gate_binary", "gate_500", "gate_50",
                                      "height_probe"};
    for (const char* name : tool_names) {
        if (!executable(tools + "/" + name)) {
            std::fprintf(stderr, "testset_report: no executable %s in %s\n", name, tools.c_str());
            return 2;
        }
    }

    std::vector<test_info> tests;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) {
        std::fprintf(stderr, "testset_report: cannot read %s: %s\n", dir.c_str(),
                     ec.message().c_str());
        return 2;
    }
    for (const fs::directory_entry& e : it) {
        const std::string name = e.path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        if (ends_with(name, ".out") || ends_with(name, ".ans") || ends_with(name, suffix)) continue;
        std::error_code ec2;
        if (!fs::is_regular_file(e.path(), ec2)) continue;
        test_info t;
        t.name = name;
        t.path = e.path().string();
        tests.push_back(t);
    }
    std::sort(tests.begin(), tests.end(),
              [](const test_info& a, const test_info& b) { return natural_less(a.name, b.name); });

    std::vector<std::vector<std::string>> rows = {
        {"test", "n", "height", "subtasks", "sum", "check", "notes"}};
    int count[5] = {0, 0, 0, 0, 0};
    for (test_info& t : tests) {
        check_test(t, tools);
        ++count[static_cast<int>(t.v)];
        std::string subtasks;
        for (int g = 0; g < gate_count; ++g)
            if (t.gate[g].accepted)
                subtasks += std::string(subtasks.empty() ? "" : " ") + subtask_name[g];
        const bool shown = t.v == verdict::ok || t.v == verdict::invalid;
        rows.push_back({t.name, t.n_known ? std::to_string(t.n) : "-",
                        t.height_known ? std::to_string(t.height) : "-",
                        subtasks.empty() ? "none" : subtasks, shown && !t.sum.empty() ? t.sum : "-",
                        verdict_text(t.v), t.notes});
        if (answers && t.gate[gate_full_id].accepted) {
            const std::string out = t.path + suffix;
            std::ofstream f(out, std::ios::binary | std::ios::trunc);
            f << t.gate[gate_full_id].r.out;
            f.close();
            if (!f) {
                std::fprintf(stderr, "testset_report: cannot write %s\n", out.c_str());
                return 2;
            }
        }
    }
    if (tests.empty()) {
        std::printf("no tests in %s\n", dir.c_str());
    } else {
        print_table(rows);
    }
    for (int g = 0; g < gate_count; ++g) {
        std::printf("\n");
        print_subtask(g, tests);
    }
    std::printf("\n");
    print_duplicates(tests);
    const char* const problem[] = {"", "with different sums", "refused by every gate",
                                   "refused by gate_full but accepted by another gate",
                                   "with a failed tool run"};
    std::printf("\n%zu test%s: %d ok", tests.size(), tests.size() == 1 ? "" : "s", count[0]);
    for (int v = 1; v < 5; ++v)
        if (count[v] > 0) std::printf(", %d %s", count[v], problem[v]);
    std::printf("\n");
    if (answers) {
        std::printf("answers: %d written (%s)\n",
                    static_cast<int>(std::count_if(
                        tests.begin(), tests.end(),
                        [](const test_info& t) { return t.gate[gate_full_id].accepted; })),
                    ("NAME" + suffix).c_str());
    }
    return count[0] == static_cast<int>(tests.size()) ? 0 : 1;
}
