// stress of the gates (see gate_stress.hpp): run_round runs and judges one round on a worker
// process, run_gate_stress takes the rounds in order and prints the first fault or the
// summary. Cost per round: five process runs at once and O(n); at MAXN 100 about 0.3 ms of one
// core per tool run. Verified by kit/stress/tests/stress_test.cpp.
#include "gate_stress.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "exit_status.hpp"
#include "file_write.hpp"
#include "gate_table.hpp"
#include "parent_tree.hpp"
#include "process_runner.hpp"
#include "progress.hpp"
#include "stop_signal.hpp"
#include "stress_workers.hpp"
#include "test_check.hpp"
#include "text.hpp"
#include "tree_gen.hpp"

namespace {

const char command[] = "treekit stress";  // the name it speaks as, whichever started it

using json = nlohmann::ordered_json;

// A round's outcome as a worker sends it: "A" and one '0' or '1' per gate (accepted), or "F"
// and the fault as JSON: {"report": the lines the text output prints, "fault": the fault's
// object of the --json document, without "saved"}.

// What a round's judging gathers: the faults (each once), each tool's JSON entry and text line.
struct round_record {
    std::vector<std::string> faults, lines;
    json tools = json::array();
    std::string accepted = std::string(1, 'A') + std::string(gate_count, '0');

    void fault(const std::string& f) {
        if (std::find(faults.begin(), faults.end(), f) == faults.end()) faults.push_back(f);
    }
};

// Adds a tool's JSON entry (the fields of `entry` after "tool") and its line of the text.
void add_tool(round_record& rec,
              const std::string& tool,
              const std::string& want,
              const run_outcome& r,
              const run_options& limits,
              const json& fields) {
    json entry = {{"tool", tool}};
    entry.update(fields);
    entry["ended"] = how_it_ended(r, limits);
    entry["exit_status"] = r.exited() ? json(r.exit_status) : json(nullptr);
    entry["signal"] = r.signal != 0 ? json(signal_name(r.signal)) : json(nullptr);
    entry["timed_out"] = r.timed_out;
    entry["out"] = shortened(r.out, 200);
    entry["out_bytes"] = r.out_bytes;
    entry["err"] = shortened(r.err, 200);
    entry["err_bytes"] = r.err_bytes;
    rec.tools.push_back(std::move(entry));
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
    rec.lines.push_back(text);
}

// Why a gate that should accept did not: what is actually wrong with its run.
std::string not_accepted(const std::string& name, const run_outcome& r) {
    if (!r.exited_ok()) return name + " does not accept";
    const bool one_line = !r.out_cut() && is_integer_line(r.out);
    if (one_line && r.err_bytes > 0)
        return name + " prints one integer line but also writes on standard error";
    if (r.err_bytes > 0)
        return name + " does not print one integer line, and writes on standard error";
    return name + " does not print one integer line";
}

// The five tools on `input` side by side, each on a thread of this worker process: a round
// costs about one tool's run, not five.
void run_tools(const stress_options& o,
               const std::string& input,
               const run_options& limits,
               run_outcome (&runs)[gate_count + 1]) {
    std::exception_ptr failed[gate_count + 1];
    auto run_tool = [&](int t) {
        try {
            const char* name = t < gate_count ? gate_table[t].name : probe_name;
            runs[t] = run_program({o.common.tools + "/" + name}, input, limits);
        } catch (...) {
            failed[t] = std::current_exception();
        }
    };
    std::thread others[gate_count];
    for (int t = 0; t < gate_count; ++t) others[t] = std::thread(run_tool, t);
    run_tool(gate_count);
    for (std::thread& th : others) th.join();
    for (const std::exception_ptr& e : failed)
        if (e) std::rethrow_exception(e);
}

// Each gate against what its subtask says of the tree; one sum over those that accept.
void judge_gates(const stress_round& sr,
                 bool perfect,
                 run_outcome (&runs)[gate_count + 1],
                 const run_options& limits,
                 round_record& rec) {
    std::string sum;
    for (int g = 0; g < gate_count; ++g) {
        const gate_constants& c = gate_table[g];
        const bool expect = sr.n <= c.bound && (c.shape == gate_shape::any || perfect);
        const gate_result r = classify_gate(g, std::move(runs[g]));
        if (r.accepted) rec.accepted[1 + g] = '1';
        const std::string name = c.name;
        json entry;
        entry["expected"] = expect ? "accept" : "refuse";
        if (expect) {
            if (!r.accepted)
                rec.fault(not_accepted(name, r.run));
            else if (sum.empty())
                sum = r.sum;
            else if (r.sum != sum)
                rec.fault("the sums differ");
        } else {
            const char* want = sr.n > c.bound ? c.range_n.text : c.tree.text;
            entry["expected_check"] = want;
            if (!r.refused)
                rec.fault(name + " does not refuse");
            else if (r.condition != want)
                rec.fault(name + " refuses with '" + r.condition + "', not '" + want + "'");
        }
        add_tool(rec, name, expect ? "accept" : "refuse", r.run, limits, entry);
    }
}

// The message of a round with faults: its report and its JSON.
std::string fault_message(const stress_round& sr, uint64_t round, const round_record& rec) {
    std::string report = "treekit stress: fault in round " + std::to_string(round) +
                         " (n = " + std::to_string(sr.n) + "): " + sr.command() + "\n";
    for (const std::string& l : rec.lines) report += l + "\n";
    std::string all;
    for (const std::string& f : rec.faults) all += (all.empty() ? "" : "; ") + f;
    report += "fault: " + all + "\n";
    const json fault = {{"round", round},
                        {"n", sr.n},
                        {"command", sr.command()},
                        {"tools", rec.tools},
                        {"reasons", rec.faults}};
    return "F" + json{{"report", report}, {"fault", fault}}.dump();
}

// Runs the five tools on round `round` and judges them. O(n) plus five process runs.
std::string run_round(const stress_options& o, uint64_t round) {
    const stress_round sr = draw_round(o.space, round);
    const parents par = make_tree(sr.family, sr.n, sr.tree_seed, sr.labels);
    const parent_tree tree(par);
    const int64_t height = tree.height();
    const bool perfect = tree.perfect_binary();
    const std::string input = tree_text(par);
    run_options limits;
    limits.wall_seconds = o.common.timeout;

    run_outcome runs[gate_count + 1];
    run_tools(o, input, limits, runs);
    round_record rec;
    judge_gates(sr, perfect, runs, limits, rec);
    const run_outcome& probe = runs[gate_count];
    const std::string want_height = std::to_string(height) + "\n";
    if (!probe.exited_ok() || probe.err_bytes != 0 || probe.out != want_height)
        rec.fault(std::string(probe_name) + " does not print the height " + std::to_string(height));
    add_tool(rec, probe_name, "height " + std::to_string(height), probe, limits,
             json{{"expected", "height"}, {"height", height}});
    return rec.faults.empty() ? rec.accepted : fault_message(sr, round, rec);
}

std::string range_text(const stress_options& o) {
    return o.space.min_n > 1
               ? std::to_string(o.space.min_n) + " <= n <= " + std::to_string(o.space.max_n)
               : "n <= " + std::to_string(o.space.max_n);
}

// The --json document's head: the run's settings.
json settings_json(const stress_options& o) {
    json d;
    d["seed"] = o.space.seed;
    d["rounds"] = o.rounds;
    d["min_n"] = o.space.min_n;
    d["max_n"] = o.space.max_n;
    json families = nullptr, labels = nullptr;  // null: every one
    for (const family_choice& f : o.space.families) families.push_back(family_name(f));
    for (labelling l : o.space.labellings) labels.push_back(labelling_name(l));
    d["families"] = families;
    d["labels"] = labels;
    return d;
}

// Prints `text`, or the document; false with `error` when some output was lost.
bool print(const std::string& text, std::string& error) {
    std::fputs(text.c_str(), stdout);
    return flush_standard_output(error);
}

int lost_output(const std::string& error) {
    std::fprintf(stderr, "%s: %s\n", command, error.c_str());
    return code(exit_code::lost_output);
}

// The first fault, in round `round`: printed, then its input saved. Returns the exit status.
int report_fault(const stress_options& o,
                 uint64_t round,
                 const std::string& message_text,
                 json& doc) {
    json message;
    if (message_text.size() > 1 && message_text[0] == 'F')
        message = json::parse(message_text.begin() + 1, message_text.end(), nullptr, false);
    if (!message.is_object() || !message.contains("report") || !message.contains("fault")) {
        std::fprintf(stderr, "%s: round %llu sent a broken outcome\n", command,
                     static_cast<unsigned long long>(round));
        return code(exit_code::file_error);
    }
    std::string error;
    // The fault is out before the file is written: a save that fails loses nothing.
    const bool shown = o.json || print(message["report"].get<std::string>(), error);
    const stress_round sr = draw_round(o.space, round);
    const std::string path = o.save_dir + "/stress-" + std::to_string(o.space.seed) + "-" +
                             std::to_string(round) + ".txt";
    std::string save_error;
    const bool saved = replace_file(
        path, tree_text(make_tree(sr.family, sr.n, sr.tree_seed, sr.labels)), save_error);
    doc["rounds_run"] = round;
    doc["fault"] = message["fault"];
    doc["fault"]["saved"] = saved ? json(path) : json(nullptr);
    bool out_ok = o.json ? print(doc.dump(2) + "\n", error) : shown;
    if (!saved) {
        std::fprintf(stderr, "%s: %s\n", command, save_error.c_str());
        return code(exit_code::file_error);
    }
    if (!o.json && out_ok) out_ok = print("input saved as " + path + "\n", error);
    return out_ok ? code(exit_code::not_ok) : lost_output(error);
}

// The summary of a run without a fault: 0, or 1 when no round compared two gates' sums.
int report_summary(const stress_options& o,
                   const uint64_t (&accepted)[gate_count],
                   uint64_t cross_checked,
                   const json& doc) {
    std::string line = "treekit stress: " + std::to_string(o.rounds) + " rounds (seed " +
                       std::to_string(o.space.seed) + ", " + range_text(o) + "), ";
    line += cross_checked > 0
                ? "no fault; accepted by"
                : "nothing cross-checked: no round had two gates that accept it, so no sum was "
                  "compared with another; accepted by";
    for (int g = 0; g < gate_count; ++g)
        line += std::string(g == 0 ? " " : ", ") + gate_table[g].name + " " +
                std::to_string(accepted[g]);
    std::string error;
    if (!print(o.json ? doc.dump(2) + "\n" : line + "\n", error)) return lost_output(error);
    return cross_checked > 0 ? code(exit_code::ok) : code(exit_code::not_ok);
}

}  // namespace

int run_gate_stress(const stress_options& o) {
    uint64_t accepted[gate_count] = {};
    uint64_t cross_checked = 0;  // rounds in which two gates or more accepted
    std::string fault_text;
    progress_line progress("rounds", static_cast<std::size_t>(o.rounds));
    // A round runs five tools, each within the timeout (and a little more to drain and reap);
    // drawing a tree of the largest size takes seconds.
    const double round_deadline = 5 * (o.common.timeout + 2) + 60;
    const striped_run run = run_striped(
        static_cast<std::size_t>(o.rounds), o.common.jobs, round_deadline, &stop_signal,
        [&](std::size_t i) { return run_round(o, i + 1); },
        [&](std::size_t, const std::string& m) {
            if (m.size() != 1 + gate_count || m[0] != 'A') {
                fault_text = m;
                return false;
            }
            int gates = 0;
            for (int g = 0; g < gate_count; ++g) {
                accepted[g] += m[1 + g] == '1' ? 1 : 0;
                gates += m[1 + g] == '1' ? 1 : 0;
            }
            cross_checked += gates >= 2 ? 1 : 0;
            progress.advance();
            return true;
        });
    progress.clear();
    json doc = settings_json(o);
    doc["rounds_run"] = run.taken;
    json per_gate = json::object();
    for (int g = 0; g < gate_count; ++g) per_gate[gate_table[g].name] = accepted[g];
    doc["accepted"] = per_gate;
    doc["cross_checked"] = cross_checked;
    doc["stopped"] = nullptr;
    doc["fault"] = nullptr;
    switch (run.how) {
        case striped_run::ending::failed:
            std::fprintf(stderr, "%s: %s\n", command, run.error.c_str());
            return code(exit_code::file_error);
        case striped_run::ending::refused:
            return report_fault(o, run.taken + 1, fault_text, doc);
        case striped_run::ending::stopped: {
            doc["stopped"] = signal_name(static_cast<int>(stop_signal));
            std::string error;
            if (!print(o.json
                           ? doc.dump(2) + "\n"
                           : "stopped after " + std::to_string(run.taken) + " rounds: no fault\n",
                       error))
                std::fprintf(stderr, "%s: %s\n", command, error.c_str());
            return code(stopped_by(stop_signal));
        }
        case striped_run::ending::done:
            break;
    }
    return report_summary(o, accepted, cross_checked, doc);
}
