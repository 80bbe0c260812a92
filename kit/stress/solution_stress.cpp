// stress --solution (see solution_stress.hpp): rounds drawn by draw_round run on up to --jobs
// threads with their outcomes taken in round order, so the first fault is the same for every
// number of jobs; that fault's tree is then shrunk one step at a time (tree_shrink) while the
// fault keeps its kind, and the round, the shrunk tree, the two outputs and the steps are
// printed (as text or one JSON document) and both trees saved with --save. Cost per round:
// two process runs and O(n); per shrink try the same on the smaller tree. Verified by
// kit/stress/tests/solution_stress_test.cpp.
#include "solution_stress.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>

#include "cli.hpp"
#include "file_write.hpp"
#include "gate_table.hpp"
#include "jobs.hpp"
#include "process_runner.hpp"
#include "progress.hpp"
#include "text.hpp"
#include "tree_shrink.hpp"

namespace {

enum class fault_kind { none, wrong_answer, crash, not_a_number, time_out };

const char* fault_text(fault_kind k) {
    switch (k) {
        case fault_kind::none:
            return "none";
        case fault_kind::wrong_answer:
            return "wrong answer";
        case fault_kind::crash:
            return "crash";
        case fault_kind::not_a_number:
            return "not a number";
        case fault_kind::time_out:
            return "time-out";
    }
    return "?";
}

// One tree judged: the reference's answer and how the solution's run compares with it.
struct tree_check {
    bool reference_ok = false;
    std::string reference_error;  // not ok: how the reference failed
    std::string expected;         // the reference's answer line
    fault_kind kind = fault_kind::none;
    std::string actual;  // the solution's output, shortened, or how it ended
};

struct stress_context {
    std::string solution, reference, reference_name;
    double time_limit = 2;
};

bool is_integer(const std::string& s) {
    std::size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size()) return false;
    for (; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// Runs the reference and the solution on `input` and compares them.
tree_check check_input(const stress_context& c, const std::string& input) {
    tree_check k;
    run_options ref_limits;
    ref_limits.wall_seconds = 120;
    const run_outcome ref = run_program({c.reference}, input, ref_limits);
    const std::vector<std::string> rw = words_of(ref.out);
    if (!ref.started || ref.timed_out || ref.signal || ref.exit_status != 0 || rw.size() != 1) {
        k.reference_error = how_it_ended(ref, ref_limits) +
                            (ref.err.empty() ? "" : ": " + shortened(first_line(ref.err), 100));
        return k;
    }
    k.reference_ok = true;
    k.expected = rw[0];

    run_options limits;
    limits.wall_seconds = c.time_limit;
    limits.cpu_seconds = c.time_limit;
    const run_outcome r = run_program({c.solution}, input, limits);
    const std::vector<std::string> w = words_of(r.out);
    if (r.timed_out || r.cpu_seconds > c.time_limit) {
        k.kind = fault_kind::time_out;
        k.actual =
            r.timed_out ? how_it_ended(r, limits) : "CPU " + fixed_point(r.cpu_seconds, 2) + " s";
    } else if (!r.started || r.signal || r.exit_status != 0) {
        k.kind = fault_kind::crash;
        k.actual = how_it_ended(r, limits) +
                   (r.err.empty() ? "" : ": " + shortened(first_line(r.err), 100));
    } else if (r.out_cut() || w.size() != 1 || !is_integer(w[0])) {
        k.kind = fault_kind::not_a_number;
        k.actual = r.out.empty() ? "no output" : shortened(r.out, 80);
    } else if (w[0] != k.expected) {
        k.kind = fault_kind::wrong_answer;
        k.actual = w[0];
    }
    if (k.kind == fault_kind::none) k.actual = w[0];
    return k;
}

// The reference's path and the name it is shown by; false with `error`.
bool pick_reference(const solution_stress_options& o,
                    std::string& path,
                    std::string& name,
                    std::string& error) {
    name = o.reference;
    if (name.empty()) {
        // The gate of no shape whose bound fits MAXN most tightly.
        int best = gate_full_id;
        for (int g = 0; g < gate_count; ++g)
            if (gate_table[g].shape == gate_shape::any && o.space.max_n <= gate_table[g].bound &&
                gate_table[g].bound < gate_table[best].bound)
                best = g;
        name = gate_table[best].name;
    }
    path = name;
    for (int g = 0; g < gate_count; ++g)
        if (name == gate_table[g].name) path = o.tools_dir + "/" + name;
    if (!is_executable_file(path)) {
        error = "--reference " + name + ": " + path +
                " is not an executable file (a gate's name, or a path)";
        return false;
    }
    return true;
}

std::string indented(const std::string& text) {
    std::string s = "    ";
    for (std::size_t i = 0; i < text.size(); ++i) {
        s += text[i];
        if (text[i] == '\n' && i + 1 < text.size()) s += "    ";
    }
    return s;
}

// "wrong answer: expected 12 (gate_full), got 13"; "crash: SIGSEGV (gate_full: 12)".
std::string fault_line(const tree_check& k, const std::string& reference) {
    if (k.kind == fault_kind::wrong_answer || k.kind == fault_kind::not_a_number)
        return std::string(fault_text(k.kind)) + ": expected " + k.expected + " (" + reference +
               "), got " + k.actual;
    return std::string(fault_text(k.kind)) + ": " + k.actual + " (" + reference + ": " +
           k.expected + ")";
}

constexpr std::size_t print_in_full = 2000;  // bytes of a shrunk input printed in full

}  // namespace

int run_solution_stress(const solution_stress_options& o) {
    stress_context c;
    c.solution = o.solution;
    c.time_limit = o.time_limit;
    std::string error;
    if (!is_executable_file(o.solution)) {
        std::fprintf(stderr, "stress: --solution %s is not an executable file\n",
                     o.solution.c_str());
        return 2;
    }
    if (!pick_reference(o, c.reference, c.reference_name, error)) {
        std::fprintf(stderr, "stress: %s\n", error.c_str());
        return 2;
    }
    if (!o.save_dir.empty()) {
        struct stat st {};
        if (::stat(o.save_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            std::fprintf(stderr, "stress: --save %s is not a directory\n", o.save_dir.c_str());
            return 2;
        }
    }

    // The rounds, their outcomes taken in order until the first fault.
    std::mutex done_mutex;
    std::map<std::size_t, tree_check> done;
    bool faulted = false;
    std::size_t fault_at = 0;
    tree_check first;
    std::size_t taken = 0;
    {
        std::unique_ptr<progress_line> bar;
        if (!o.json) bar = std::make_unique<progress_line>("rounds", o.rounds);
        run_in_order(
            o.rounds, std::max(1, o.jobs),
            [&](std::size_t i) {
                const stress_round r = draw_round(o.space, i + 1);
                tree_check k =
                    check_input(c, tree_text(make_tree(r.family, r.n, r.tree_seed, r.labels)));
                std::lock_guard<std::mutex> lock(done_mutex);
                done[i] = std::move(k);
            },
            [&](std::size_t i) {
                if (bar) bar->advance();
                tree_check k;
                {
                    std::lock_guard<std::mutex> lock(done_mutex);
                    k = std::move(done[i]);
                    done.erase(i);
                }
                ++taken;
                if (!k.reference_ok || k.kind != fault_kind::none) {
                    faulted = true;
                    fault_at = i;
                    first = std::move(k);
                    return false;
                }
                return true;
            });
    }
    const std::string space_text = "seed " + std::to_string(o.space.seed) + ", n " +
                                   std::to_string(o.space.min_n) + ".." +
                                   std::to_string(o.space.max_n);
    if (faulted && !first.reference_ok) {
        const stress_round r = draw_round(o.space, fault_at + 1);
        std::fprintf(stderr, "stress: the reference %s failed in round %zu (%s): %s\n",
                     c.reference_name.c_str(), fault_at + 1, r.command().c_str(),
                     first.reference_error.c_str());
        return 2;
    }
    if (!faulted) {
        if (o.json) {
            nlohmann::json j = {{"rounds", taken},        {"seed", o.space.seed},
                                {"min_n", o.space.min_n}, {"max_n", o.space.max_n},
                                {"solution", o.solution}, {"reference", c.reference_name},
                                {"fault", nullptr}};
            std::printf("%s\n", j.dump(2).c_str());
        } else {
            std::printf("stress: %zu rounds (%s), no fault: %s agrees with %s\n", taken,
                        space_text.c_str(), o.solution.c_str(), c.reference_name.c_str());
        }
        if (!flush_standard_output(error)) {
            std::fprintf(stderr, "stress: %s\n", error.c_str());
            return 2;
        }
        return 0;
    }

    // The fault's tree, shrunk while the fault keeps its kind.
    const stress_round round = draw_round(o.space, fault_at + 1);
    const parents original = make_tree(round.family, round.n, round.tree_seed, round.labels);
    shrink_budget budget;
    budget.seconds = o.shrink_seconds;
    tree_check last = first;
    const shrink_result s = shrink_tree(
        original,
        [&](const parents& candidate) {
            tree_check k = check_input(c, tree_text(candidate));
            if (!k.reference_ok || k.kind != first.kind) return false;
            last = std::move(k);
            return true;
        },
        budget);
    const std::string shrunk_text = tree_text(s.tree);
    const tree_check& shrunk = s.steps ? last : first;

    std::string saved_original, saved_shrunk;
    if (!o.save_dir.empty()) {
        const std::string stem = o.save_dir + "/stress-" + std::to_string(o.space.seed) + "-" +
                                 std::to_string(fault_at + 1);
        saved_original = stem + ".txt";
        saved_shrunk = stem + "-shrunk.txt";
        staged_files files;
        if (!files.stage(saved_original, tree_text(original), error) ||
            !files.stage(saved_shrunk, shrunk_text, error) || !files.commit(error)) {
            std::fprintf(stderr, "stress: %s\n", error.c_str());
            return 2;
        }
    }

    const uint32_t m = static_cast<uint32_t>(s.tree.size() - 1);
    const std::string how = std::to_string(s.steps) + " steps, " + std::to_string(s.tries) +
                            " tries, " +
                            (s.minimal ? "one-minimal" : "budget spent, not one-minimal");
    if (o.json) {
        nlohmann::json j = {
            {"rounds", taken},
            {"seed", o.space.seed},
            {"min_n", o.space.min_n},
            {"max_n", o.space.max_n},
            {"solution", o.solution},
            {"reference", c.reference_name},
            {"fault",
             {{"round", fault_at + 1},
              {"command", round.command()},
              {"n", round.n},
              {"kind", fault_text(first.kind)},
              {"expected", first.expected},
              {"actual", first.actual},
              {"shrunk",
               {{"n", m},
                {"input", shrunk_text},
                {"expected", shrunk.expected},
                {"actual", shrunk.actual},
                {"steps", s.steps},
                {"tries", s.tries},
                {"minimal", s.minimal}}},
              {"saved", saved_original.empty()
                            ? nlohmann::json(nullptr)
                            : nlohmann::json::array({saved_original, saved_shrunk})}}}};
        std::printf("%s\n", j.dump(2).c_str());
    } else {
        std::printf("stress: fault in round %zu (%s): %s, n = %u\n", fault_at + 1,
                    space_text.c_str(), round.command().c_str(), round.n);
        std::printf("  fault: %s\n", fault_line(first, c.reference_name).c_str());
        std::printf("  shrunk to n = %u (%s):\n", m, how.c_str());
        if (shrunk_text.size() <= print_in_full)
            std::printf("%s", indented(shrunk_text).c_str());
        else
            std::printf("    (%zu bytes, not printed%s)\n", shrunk_text.size(),
                        saved_shrunk.empty() ? "" : "; saved below");
        std::printf("  expected (%s): %s\n", c.reference_name.c_str(), shrunk.expected.c_str());
        std::printf("  actual (%s): %s%s\n", o.solution.c_str(),
                    shrunk.kind == fault_kind::crash || shrunk.kind == fault_kind::time_out
                        ? "no answer, "
                        : "",
                    shrunk.actual.c_str());
        if (!saved_original.empty())
            std::printf("  saved: %s (original), %s (shrunk)\n", saved_original.c_str(),
                        saved_shrunk.c_str());
        std::printf(
            "stress: %s in round %zu of %llu, shrunk from n = %u to n = %u in %llu step%s\n",
            fault_text(first.kind), taken, static_cast<unsigned long long>(o.rounds), round.n, m,
            static_cast<unsigned long long>(s.steps), s.steps == 1 ? "" : "s");
    }
    if (!flush_standard_output(error)) {
        std::fprintf(stderr, "stress: %s\n", error.c_str());
        return 2;
    }
    return 1;
}
