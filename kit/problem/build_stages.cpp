// The report and judge steps of treekit build (see build_stages.hpp).
#include "build_stages.hpp"

#include <filesystem>

#include "file_write.hpp"
#include "process_runner.hpp"
#include "text.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Runs this program with `args`; its document, or false with `error` (its status 2, or a
// document that does not parse).
bool run_self(const std::string& what,
              std::vector<std::string> args,
              json& doc,
              std::string& error) {
    args.insert(args.begin(), self_path());
    run_options o;
    o.wall_seconds = 24 * 3600;  // each run inside has its own deadline
    o.capture_bytes = std::size_t{1} << 30;
    o.die_with_parent = true;  // a killed build leaves no report or judge running
    const run_outcome r = run_program(args, "", o);
    if (!r.exited() || r.exit_status > 1) {
        error = what + " failed (" + how_it_ended(r, o) + ")";
        if (!r.err.empty())
            error += ": " + std::string(r.err.substr(0, r.err.find_last_not_of('\n') + 1));
        return false;
    }
    try {
        doc = json::parse(r.out);
    } catch (const json::exception& e) {
        error = what + " printed no JSON document: " + e.what();
        return false;
    }
    return true;
}

// A document cached under `key`, when the state holds that key and the file is as written.
bool cached_doc(const build_state& state,
                const std::string& have,
                const std::string& key,
                const std::string& path,
                const std::string& page,
                json& doc) {
    std::string text;
    if (have != key || !fs::exists(page) || !read_file(path, text)) return false;
    const auto written = state.doc_hashes.find(fs::path(path).filename().string());
    if (written == state.doc_hashes.end() || written->second != hex_key(content_hash(text)))
        return false;
    try {
        doc = json::parse(text);
    } catch (const json::exception&) {
        return false;
    }
    return true;
}

// Whether every ok test's answer holds what the report wrote (by content: an edited answer is
// written again, never shipped).
bool answers_intact(const problem& p, const build_state& state, const json& report) {
    for (const json& t : report.at("tests")) {
        if (t.at("check") != "ok") continue;
        const std::string name = t.at("name");
        const auto it = state.tests.find(name);
        if (it == state.tests.end() || it->second.answer_hash.empty() ||
            file_hash(tests_dir(p) + "/" + name + ".out") != it->second.answer_hash)
            return false;
    }
    return true;
}

// Records the hash of each answer the report just wrote.
void record_answers(const problem& p, build_state& state, const json& report) {
    for (const json& t : report.at("tests")) {
        const std::string name = t.at("name");
        const auto it = state.tests.find(name);
        if (it != state.tests.end())
            it->second.answer_hash =
                t.at("check") == "ok" ? file_hash(tests_dir(p) + "/" + name + ".out") : "";
    }
}

}  // namespace

std::string report_key(const problem& p, const build_state& state) {
    std::string key = kit_version();
    for (const plan_entry& e : p.plan) {
        const auto it = state.tests.find(e.name);
        const made_test t = it == state.tests.end() ? made_test{} : it->second;
        key += "\n" + e.name + " " + t.key + " " + std::to_string(t.size) + " " +
               std::to_string(t.mtime_ns);
    }
    return hex_key(content_hash(key));
}

bool run_report(const problem& p,
                build_state& state,
                int jobs,
                stage_result& out,
                std::string& error) {
    const std::string key = report_key(p, state);
    const std::string path = cache_dir(p) + "/report.json";
    out.page = cache_dir(p) + "/report.html";
    if (cached_doc(state, state.report_key, key, path, out.page, out.doc) &&
        answers_intact(p, state, out.doc)) {
        out.cached = true;
        return true;
    }
    state.report_key.clear();
    if (!run_self("the report",
                  {"report", "--json", "--answers", "--html", out.page, "--jobs",
                   std::to_string(jobs), tests_dir(p)},
                  out.doc, error) ||
        !replace_file(path, out.doc.dump(1) + "\n", error))
        return false;
    state.doc_hashes["report.json"] = file_hash(path);
    record_answers(p, state, out.doc);
    state.report_key = key;
    return true;
}

namespace {

// judge's arguments but for --jobs, the tests and the solutions, and the key of its run (""
// when no solution runs); the number of jobs is no part of it, as the verdicts do not depend
// on it.
std::string judge_args(const problem& p,
                       const build_state& state,
                       const std::vector<program>& solutions,
                       std::vector<std::string>& args) {
    args = {"judge",          "--json",
            "--time-limit",   fixed_point(p.time_limit, 3),
            "--memory-limit", std::to_string(p.memory_limit),
            "--points",       points_argument(p)};
    for (const plan_entry& e : p.plan)
        if (e.sample) args.insert(args.end(), {"--sample", e.name});
    bool any = false;
    std::string key = std::string(kit_version()) + "\n" + state.report_key;
    for (const program& s : solutions) {
        if (s.executable.empty()) continue;
        any = true;
        key += "\n" + s.name + " " + hex_key(s.hash);
        if (!s.expect) continue;
        std::string list;
        for (const std::string& t : *s.expect) list += (list.empty() ? "" : ",") + t;
        args.push_back("--expect");
        args.push_back(s.name + "=" + (list.empty() ? "none" : list) +
                       (s.expect_else.empty() ? "" : "/" + s.expect_else));
        key += " " + args.back();
    }
    if (!any) return "";
    for (const std::string& a : args) key += " " + a;
    return hex_key(content_hash(key));
}

}  // namespace

std::string judge_key(const problem& p,
                      const build_state& state,
                      const std::vector<program>& solutions) {
    std::vector<std::string> args;
    return judge_args(p, state, solutions, args);
}

bool run_judge(const problem& p,
               build_state& state,
               const std::vector<program>& solutions,
               int jobs,
               bool require_sandbox,
               stage_result& out,
               std::string& error) {
    std::vector<std::string> args;
    const std::string key = judge_args(p, state, solutions, args);
    args.insert(args.end(), {"--jobs", std::to_string(jobs)});
    if (require_sandbox) args.push_back("--require-sandbox");
    std::vector<const program*> run;
    for (const program& s : solutions)
        if (!s.executable.empty()) run.push_back(&s);
    out.doc = nullptr;
    if (run.empty()) return true;
    const std::string path = cache_dir(p) + "/judge.json", dir = cache_dir(p) + "/run";
    out.page = cache_dir(p) + "/judge.html";
    if (cached_doc(state, state.judge_key, key, path, out.page, out.doc)) {
        out.cached = true;
        return true;
    }
    state.judge_key.clear();
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    args.insert(args.end(), {"--html", out.page, tests_dir(p)});
    for (const program* s : run) {
        fs::create_symlink(fs::absolute(s->executable), dir + "/" + s->name, ec);
        if (ec) {
            error = "cannot link " + dir + "/" + s->name + ": " + ec.message();
            return false;
        }
        args.push_back(dir + "/" + s->name);
    }
    if (!run_self("treekit judge", args, out.doc, error) ||
        !replace_file(path, out.doc.dump(1) + "\n", error))
        return false;
    state.doc_hashes["judge.json"] = file_hash(path);
    state.judge_key = key;
    return true;
}
