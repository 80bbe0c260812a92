// stress [OPTIONS] SEED ROUNDS [MAXN]: each round draws a tree (draw_round: from SEED and the
// round alone), gives its text to the four gates and the height probe through their standard
// input, and checks that exactly the gates whose subtask holds the tree accept it with one
// integer line each and the same sum, that the others refuse it with the expected check, and
// that the probe prints its height. Rounds run on --jobs worker processes (run_striped, forked
// before any thread exists; the five tools of a round run side by side) and are taken in order,
// so the first fault is the same for every N: it is printed first, then its input is saved as
// stress-SEED-ROUND.txt in --save. --json prints one JSON document instead of the text (its
// fields: kit/README.md). With --solution, a setter's solution is stressed instead
// (run_solution_stress). Exit status: 0 no fault, 1 a fault, 2 a usage or file error (a lost
// output, a --save directory that cannot take the input, a worker process that died),
// 130/143 stopped by SIGINT/SIGTERM.
// Cost per round: five process runs at once and O(n); at MAXN 100 about 0.3 ms of one core
// per tool run. Verified by kit/stress/tests/stress_test.cpp.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "cli.hpp"
#include "file_write.hpp"
#include "gate_table.hpp"
#include "jobs.hpp"
#include "process_runner.hpp"
#include "progress.hpp"
#include "solution_stress.hpp"
#include "stress_rounds.hpp"
#include "stress_workers.hpp"
#include "test_check.hpp"
#include "text.hpp"
#include "tree_gen.hpp"

namespace {

const char command[] = "stress";

volatile sig_atomic_t stop_signal = 0;

void on_stop(int sig) {
    stop_signal = sig;
}

// SIGINT and SIGTERM only set the flag; rounds already running finish, no new one starts.
void catch_stop_signals() {
    struct sigaction sa {};
    sa.sa_handler = on_stop;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

struct settings {
    common_options common;
    std::string save_dir = ".";
    uint64_t rounds = 0;
    std::vector<std::string> families, labels;
    round_space space;  // SEED, --min-n and MAXN go straight into it
    std::string solution, reference;
    double time_limit = 2, shrink_time = 60;
    bool json = false;
};

using json = nlohmann::ordered_json;

// A round's outcome as a worker sends it: "A" and one '0' or '1' per gate (accepted), or "F"
// and the fault as JSON: {"report": the lines the text output prints, "fault": the fault's
// object of the --json document, without "saved"}.

void add_fault(std::vector<std::string>& faults, const std::string& f) {
    if (std::find(faults.begin(), faults.end(), f) == faults.end()) faults.push_back(f);
}

// Runs the five tools on round `round` and judges them. O(n) plus five process runs.
std::string run_round(const settings& s, uint64_t round) {
    std::string accepted(1 + gate_count, '0');
    accepted[0] = 'A';
    const stress_round sr = draw_round(s.space, round);
    const parents par = make_tree(sr.family, sr.n, sr.tree_seed, sr.labels);
    int64_t height = 0;
    bool perfect = false;
    tree_shape(par, height, perfect);
    const std::string input = tree_text(par);
    run_options limits;
    limits.wall_seconds = s.common.timeout;

    std::vector<std::string> faults, lines;
    json tools = json::array();
    std::string sum;
    auto tool_line = [&](const std::string& tool, const std::string& want, const run_outcome& r,
                         json entry) {
        json named = {{"tool", tool}};
        named.update(entry);
        entry = std::move(named);
        entry["ended"] = how_it_ended(r, limits);
        entry["exit_status"] = r.started && r.exit_status >= 0 && !r.timed_out && r.signal == 0
                                   ? json(r.exit_status)
                                   : json(nullptr);
        entry["signal"] = r.signal != 0 ? json(signal_name(r.signal)) : json(nullptr);
        entry["timed_out"] = r.timed_out;
        entry["out"] = shortened(r.out, 200);
        entry["out_bytes"] = r.out_bytes;
        entry["err"] = shortened(r.err, 200);
        entry["err_bytes"] = r.err_bytes;
        tools.push_back(std::move(entry));
        char head[160];
        std::snprintf(head, sizeof head, "  %-12s  expected %-9s  %-7s  out: ", tool.c_str(),
                      want.c_str(), how_it_ended(r, limits).c_str());
        std::string text = head;
        std::string out = shortened(first_line(r.out), 40);
        if (out.size() < 20) out.resize(20, ' ');
        text += out;
        const std::string err = shortened(first_line(r.err), 100);
        if (!err.empty()) text += "  err: " + err;
        while (!text.empty() && text.back() == ' ') text.pop_back();
        lines.push_back(text);
    };
    // The five tools run side by side, each on a thread of this worker process: a round costs
    // about one tool's run, not five.
    run_outcome runs[gate_count + 1];
    std::exception_ptr failed[gate_count + 1];
    auto run_tool = [&](int t) {
        try {
            const char* name = t < gate_count ? gate_table[t].name : probe_name;
            runs[t] = run_program({s.common.tools + "/" + name}, input, limits);
        } catch (...) {
            failed[t] = std::current_exception();
        }
    };
    {
        std::thread others[gate_count];
        for (int t = 0; t < gate_count; ++t) others[t] = std::thread(run_tool, t);
        run_tool(gate_count);
        for (std::thread& th : others) th.join();
    }
    for (const std::exception_ptr& e : failed)
        if (e) std::rethrow_exception(e);
    for (int g = 0; g < gate_count; ++g) {
        const gate_constants& c = gate_table[g];
        const bool expect = sr.n <= c.bound && (c.shape == gate_shape::any || perfect);
        const gate_result r = classify_gate(g, std::move(runs[g]));
        if (r.accepted) accepted[1 + g] = '1';
        const std::string name = c.name;
        json entry;
        entry["expected"] = expect ? "accept" : "refuse";
        if (expect) {
            if (!r.accepted)
                add_fault(faults, r.run.exit_status == 0 && r.run.signal == 0 && !r.run.timed_out
                                      ? name + " does not print one integer line"
                                      : name + " does not accept");
            else if (sum.empty())
                sum = r.sum;
            else if (r.sum != sum)
                add_fault(faults, "the sums differ");
        } else {
            const char* want = sr.n > c.bound ? c.range_n.text : c.tree.text;
            entry["expected_check"] = want;
            if (!r.refused)
                add_fault(faults, name + " does not refuse");
            else if (r.condition != want)
                add_fault(faults, name + " refuses with '" + r.condition + "', not '" + want + "'");
        }
        tool_line(name, expect ? "accept" : "refuse", r.run, std::move(entry));
    }
    const run_outcome& probe = runs[gate_count];
    const std::string want_height = std::to_string(height) + "\n";
    if (!probe.started || probe.timed_out || probe.signal != 0 || probe.exit_status != 0 ||
        probe.err_bytes != 0 || probe.out != want_height)
        add_fault(faults,
                  std::string(probe_name) + " does not print the height " + std::to_string(height));
    tool_line(probe_name, "height " + std::to_string(height), probe,
              json{{"expected", "height"}, {"height", height}});
    if (faults.empty()) return accepted;

    std::string report = "stress: fault in round " + std::to_string(round) +
                         " (n = " + std::to_string(sr.n) + "): " + sr.command() + "\n";
    for (const std::string& l : lines) report += l + "\n";
    std::string all;
    for (const std::string& f : faults) all += (all.empty() ? "" : "; ") + f;
    report += "fault: " + all + "\n";
    const json fault = {{"round", round},
                        {"n", sr.n},
                        {"command", sr.command()},
                        {"tools", tools},
                        {"reasons", faults}};
    return "F" + json{{"report", report}, {"fault", fault}}.dump();
}

std::string range_text(const settings& s) {
    return s.space.min_n > 1
               ? std::to_string(s.space.min_n) + " <= n <= " + std::to_string(s.space.max_n)
               : "n <= " + std::to_string(s.space.max_n);
}

// The --json document's head: the run's settings.
json settings_json(const settings& s) {
    json d;
    d["seed"] = s.space.seed;
    d["rounds"] = s.rounds;
    d["min_n"] = s.space.min_n;
    d["max_n"] = s.space.max_n;
    json families = nullptr, labels = nullptr;  // null: every one
    for (const family_choice& f : s.space.families) families.push_back(family_name(f));
    for (labelling l : s.space.labellings) labels.push_back(labelling_name(l));
    d["families"] = families;
    d["labels"] = labels;
    return d;
}

// Prints `text`, or the document; false with `error` when some output was lost.
bool print(const std::string& text, std::string& error) {
    std::fputs(text.c_str(), stdout);
    return flush_standard_output(error);
}

// Runs the rounds; prints the first fault and saves its input, or the summary (as text, or one
// JSON document with --json). Returns the exit status.
int run_rounds(const settings& s) {
    uint64_t accepted[gate_count] = {};
    std::string fault_message;
    progress_line progress("rounds", static_cast<std::size_t>(s.rounds));
    // A round runs five tools, each within the timeout (and a little more to drain and reap);
    // drawing a tree of the largest size takes seconds.
    const double round_deadline = 5 * (s.common.timeout + 2) + 60;
    const striped_run run = run_striped(
        static_cast<std::size_t>(s.rounds), s.common.jobs, round_deadline, &stop_signal,
        [&](std::size_t i) { return run_round(s, i + 1); },
        [&](std::size_t, const std::string& m) {
            if (m.size() == 1 + gate_count && m[0] == 'A') {
                for (int g = 0; g < gate_count; ++g) accepted[g] += m[1 + g] == '1' ? 1 : 0;
                progress.advance();
                return true;
            }
            fault_message = m;
            return false;
        });
    progress.clear();
    const uint64_t taken = run.taken;
    std::string error;
    json doc = settings_json(s);
    doc["rounds_run"] = taken;
    json per_gate = json::object();
    for (int g = 0; g < gate_count; ++g) per_gate[gate_table[g].name] = accepted[g];
    doc["accepted"] = per_gate;
    doc["stopped"] = nullptr;
    doc["fault"] = nullptr;

    if (run.how == striped_run::ending::failed) {
        std::fprintf(stderr, "%s: %s\n", command, run.error.c_str());
        return 2;
    }
    if (run.how == striped_run::ending::refused) {
        json message;
        if (fault_message.size() > 1 && fault_message[0] == 'F')
            message = json::parse(fault_message.begin() + 1, fault_message.end(), nullptr, false);
        if (!message.is_object() || !message.contains("report") || !message.contains("fault")) {
            std::fprintf(stderr, "%s: round %llu sent a broken outcome\n", command,
                         static_cast<unsigned long long>(taken + 1));
            return 2;
        }
        const uint64_t round = taken + 1;
        // The fault is out before the file is written: a save that fails loses nothing.
        const bool shown = s.json || print(message["report"].get<std::string>(), error);
        const stress_round sr = draw_round(s.space, round);
        const std::string path = s.save_dir + "/stress-" + std::to_string(s.space.seed) + "-" +
                                 std::to_string(round) + ".txt";
        std::string save_error;
        const bool saved = replace_file(
            path, tree_text(make_tree(sr.family, sr.n, sr.tree_seed, sr.labels)), save_error);
        doc["rounds_run"] = round;
        doc["fault"] = message["fault"];
        doc["fault"]["saved"] = saved ? json(path) : json(nullptr);
        bool out_ok = s.json ? print(doc.dump(2) + "\n", error) : shown;
        if (!saved) {
            std::fprintf(stderr, "%s: %s\n", command, save_error.c_str());
            return 2;
        }
        if (!s.json && out_ok) out_ok = print("input saved as " + path + "\n", error);
        if (!out_ok) {
            std::fprintf(stderr, "%s: %s\n", command, error.c_str());
            return 2;
        }
        return 1;
    }
    if (run.how == striped_run::ending::stopped) {
        doc["stopped"] = signal_name(static_cast<int>(stop_signal));
        if (!print(s.json ? doc.dump(2) + "\n"
                          : "stopped after " + std::to_string(taken) + " rounds: no fault\n",
                   error))
            std::fprintf(stderr, "%s: %s\n", command, error.c_str());
        return 128 + static_cast<int>(stop_signal);
    }
    std::string line = "stress: " + std::to_string(s.rounds) + " rounds (seed " +
                       std::to_string(s.space.seed) + ", " + range_text(s) +
                       "), no fault; accepted by";
    for (int g = 0; g < gate_count; ++g)
        line += std::string(g == 0 ? " " : ", ") + gate_table[g].name + " " +
                std::to_string(accepted[g]);
    if (!print(s.json ? doc.dump(2) + "\n" : line + "\n", error)) {
        std::fprintf(stderr, "%s: %s\n", command, error.c_str());
        return 2;
    }
    return 0;
}

bool usage_error(const std::string& what, int& status) {
    status = report_usage_error(command, what);
    return false;
}

// Turns the family and labelling names into the round space and checks what CLI11 cannot:
// the names, min-n against MAXN, a binary-only draw with no perfect size in range, --save.
bool check_settings(settings& s, int& status) {
    for (const std::string& f : s.families) {
        family_choice c;
        if (!parse_family(f, c))
            return usage_error("--families: unknown family '" + escaped(f) +
                                   "'; accepted: " + family_list() +
                                   " (|T| <= " + std::to_string(max_elongation) + ")",
                               status);
        s.space.families.push_back(c);
    }
    for (const std::string& l : s.labels) {
        labelling c;
        if (!parse_labelling(l, c))
            return usage_error(
                "--labels: unknown labelling '" + escaped(l) + "'; accepted: " + labelling_list(),
                status);
        s.space.labellings.push_back(c);
    }
    if (s.space.min_n > s.space.max_n)
        return usage_error("--min-n " + std::to_string(s.space.min_n) + " is above MAXN " +
                               std::to_string(s.space.max_n),
                           status);
    bool only_binary = !s.space.families.empty();
    for (const family_choice& f : s.space.families)
        only_binary = only_binary && f.f == family::binary;
    if (only_binary && largest_perfect_binary(s.space.max_n) < s.space.min_n)
        return usage_error("--families binary: no perfect binary size 2^(d+1) - 1 lies in " +
                               std::to_string(s.space.min_n) + ".." + std::to_string(s.space.max_n),
                           status);
    const int64_t largest = largest_gate_bound();
    if (s.space.max_n > largest)
        std::fprintf(stderr,
                     "%s: warning: MAXN %u is above %lld, the largest bound of the gates; every "
                     "gate refuses the trees above it\n",
                     command, s.space.max_n, static_cast<long long>(largest));
    struct stat st;
    if (stat(s.save_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "%s: --save %s is not a directory\n", command,
                     escaped(s.save_dir).c_str());
        status = 2;
        return false;
    }
    if (access(s.save_dir.c_str(), W_OK | X_OK) != 0) {
        std::fprintf(stderr, "%s: --save %s is not writable: %s\n", command,
                     escaped(s.save_dir).c_str(), error_text(errno).c_str());
        status = 2;
        return false;
    }
    return true;
}

bool parse_command_line(int argc, char** argv, settings& s, int& status) {
    CLI::App app{
        "Draws ROUNDS trees from SEED (n in 1..MAXN, default 100), runs the " + gate_count_word() +
            " gates and " + probe_name +
            " on each, and checks that exactly the gates whose subtask holds the tree "
            "accept it with one sum, and that the probe prints its height. The first fault is "
            "printed and its input saved as stress-SEED-ROUND.txt.\n"
            "Exit status: 0 no fault, 1 a fault, 2 a usage or file error, 130/143 stopped by "
            "SIGINT/SIGTERM.",
        command};
    add_common_options(app, s.common, argv[0]);
    app.add_option("--save", s.save_dir,
                   "where a failing input is saved (default: the current directory)")
        ->type_name("DIR");
    app.add_option("--min-n", s.space.min_n, "the smallest n drawn (default 1)")
        ->type_name("N")
        ->check(CLI::Range(uint32_t{1}, max_nodes));
    app.add_option("--families", s.families,
                   "comma-separated families to draw from, as gen_tree takes them (default: all, "
                   "elongated:T with T in -8..8)")
        ->type_name("LIST")
        ->delimiter(',')
        ->allow_extra_args(false);
    app.add_flag("--json", s.json,
                 "print one JSON document on standard output instead of the text");
    app.add_option("--labels", s.labels, "comma-separated labellings to draw from (default: all)")
        ->type_name("LIST")
        ->delimiter(',')
        ->allow_extra_args(false);
    CLI::Option_group* sol =
        app.add_option_group("solution", "stress a solution against a reference");
    CLI::Option* solution =
        sol->add_option("--solution", s.solution, "the solution to stress")->type_name("PATH");
    sol->add_option("--reference", s.reference,
                    "a tool of the gate table or a path (default: gate_full, or a small gate when "
                    "MAXN fits it)")
        ->type_name("TOOL_OR_PATH")
        ->needs(solution);
    sol->add_option("--time-limit", s.time_limit, "seconds per run of the solution")
        ->type_name("S")
        ->check(CLI::PositiveNumber)
        ->capture_default_str()
        ->needs(solution);
    sol->add_option("--shrink-time", s.shrink_time, "seconds spent shrinking a failing tree")
        ->type_name("S")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str()
        ->needs(solution);
    app.add_option("SEED", s.space.seed, "decimal unsigned 64-bit integer")->required();
    app.add_option("ROUNDS", s.rounds, "number of rounds, at least 1")
        ->required()
        ->check(CLI::Range(uint64_t{1}, UINT64_MAX));
    app.add_option("MAXN", s.space.max_n, "the largest n drawn, 1.." + std::to_string(max_nodes))
        ->check(CLI::Range(uint32_t{1}, max_nodes));
    if (!parse_options(app, argc, argv, status)) return false;
    if (!check_settings(s, status)) return false;
    if (s.solution.empty() && !tools_present(command, s.common)) {
        status = 2;
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    start_command();
    settings s;
    int status = 0;
    if (!parse_command_line(argc, argv, s, status)) return status;
    if (!s.solution.empty()) {
        solution_stress_options o;
        o.solution = s.solution;
        o.reference = s.reference;
        o.tools_dir = s.common.tools;
        o.time_limit = s.time_limit;
        o.shrink_seconds = s.shrink_time;
        o.save_dir = s.save_dir;
        o.space = s.space;
        o.rounds = s.rounds;
        o.jobs = s.common.jobs;
        o.json = s.json;
        return run_solution_stress(o);
    }
    catch_stop_signals();
    return run_rounds(s);
}
