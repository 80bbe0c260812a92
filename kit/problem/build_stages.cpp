// The report and judge steps of treekit build (see build_stages.hpp).
#include "build_stages.hpp"

#include <cstdlib>
#include <filesystem>
#include <map>

#include "build_cache.hpp"
#include "build_stop.hpp"
#include "cli.hpp"
#include "file_write.hpp"
#include "gate_table.hpp"
#include "judge.hpp"
#include "publish.hpp"
#include "sandbox.hpp"
#include "stop_signal.hpp"
#include "text.hpp"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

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

// Records the hash of each answer the report just wrote, as write_report_answers gave it ("" for a
// test that is not ok).
void record_answers(build_state& state,
                    const report_data& tests,
                    const std::map<std::string, std::string>& answer_hashes) {
    for (const test_result& t : tests.tests) {
        const auto it = state.tests.find(t.name);
        const auto hash = answer_hashes.find(t.name);
        if (it != state.tests.end())
            it->second.answer_hash = hash == answer_hashes.end() ? "" : hash->second;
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

namespace {

// The report's data of DIR/tests into e.tests, each test's facts from the cache where its bytes
// are as they were, and the facts saved; false with `error` when it cannot be made (a test
// unreadable too). After a stop, nothing is saved: a tool the stop killed found no fact.
bool make_report_data(const problem& p, build_state& state, build_engine& e, std::string& error) {
    const test_facts facts(p, state,
                           tools_identity(e.tools) + " timeout " + fixed_point(e.tool_timeout, 3));
    report_options o;
    o.check_answer_contents = false;  // the answers are written anew
    o.tools = tool_set{e.tools};
    o.limits.wall_seconds = e.tool_timeout;
    o.jobs = e.jobs;
    o.show_progress = false;
    o.recall = [&facts](const listed_test& lt, const std::string& content, test_result& t) {
        return facts.recall(lt, content, t);
    };
    const bool made = build_report(tests_dir(p), o, e.tests, error);
    unless_stopped(0);
    if (!made) return error = "the report: " + error, false;
    for (const test_result& t : e.tests.tests)
        if (t.status == test_status::unreadable)
            return error = "the report: " + t.read_error, false;
    e.made = true;
    e.tests_checked = facts.misses();
    e.tests_cached = e.tests.tests.size() - e.tests_checked;
    return facts.save(p, state, e.tests, error);
}

// Every ok test's answer NAME.out, as the report's --answers writes it (those that hold their
// answer already are left as they are: a changed test's was removed when it was made); then
// the folder's answers listed again, as judge checks the folder against them after its runs. The
// hash of each ok test's answer as it now is goes into `answer_hashes`, by test name.
bool write_report_answers(build_engine& e,
                          std::map<std::string, std::string>& answer_hashes,
                          std::string& error) {
    const answer_naming naming;
    report_data unanswered = e.tests;
    unanswered.tests.clear();
    answer_hashes.clear();
    for (const test_result& t : e.tests.tests) {
        if (!t.ok()) continue;
        const std::string hash = hex_key(content_hash(t.sum + "\n"));
        answer_hashes[t.name] = hash;
        if (file_hash(e.tests.dir + "/" + naming.answer_name(t.name)) != hash)
            unanswered.tests.push_back(t);
    }
    answers_written w;
    if (!write_answers(unanswered, naming, w, error)) return error = "the report: " + error, false;
    if (!w.not_written.empty())
        return error = "the report: no answer written: " + w.not_written[0], false;
    test_listing now;
    if (!list_tests(e.tests.dir, naming, now, error)) return error = "the report: " + error, false;
    for (std::size_t i = 0; i < now.tests.size() || i < e.tests.tests.size(); ++i)
        if (i >= now.tests.size() || i >= e.tests.tests.size() ||
            now.tests[i].name != e.tests.tests[i].name)
            return error = "the report: " + display_name(e.tests.dir) +
                           " changed during the report (a file came or went)",
                   false;
    e.tests.answers = now.answers;
    return true;
}

}  // namespace

bool make_judge_data(const problem& p, build_state& state, build_engine& e, std::string& error) {
    return e.made || make_report_data(p, state, e, error);
}

void statement_beside::start(const problem& p, const build_state& state, statement_outcome& out) {
    state_ = state;
    made_ = std::async(std::launch::async,
                       [this, &p, &out] { return make_statement(p, state_, out, error_); });
}

bool statement_beside::end(build_state& state, std::string& error) {
    if (!made_.valid()) return true;
    if (!made_.get()) return error = error_, false;
    const auto pdf = state_.doc_hashes.find("statement.pdf");
    if (pdf != state_.doc_hashes.end()) state.doc_hashes[pdf->first] = pdf->second;
    return true;
}

bool run_report(const problem& p,
                build_state& state,
                build_engine& e,
                stage_result& out,
                std::string& error) {
    const std::string key = report_key(p, state);
    const std::string path = cache_dir(p) + "/report.json";
    out.page = cache_dir(p) + "/report.html";
    if (cached_doc(state, state.report_key, key, path, out.page, out.doc) &&
        answers_intact(p, state, out.doc)) {
        out.cached = true;
        e.tests_cached = out.doc.at("tests").size();
        return true;
    }
    state.report_key.clear();
    std::map<std::string, std::string> answer_hashes;
    if (!make_report_data(p, state, e, error) || !write_report_answers(e, answer_hashes, error))
        return false;
    out.doc = report_json(e.tests);
    const std::string text = out.doc.dump(1) + "\n";
    if (!replace_file(out.page, report_page(e.tests), error) || !replace_file(path, text, error))
        return false;
    state.doc_hashes["report.json"] = hex_key(content_hash(text));
    record_answers(state, e.tests, answer_hashes);
    state.report_key = key;
    return true;
}

namespace {

// judge's settings for the runnable solutions (each run through its link DIR/.treekit/run/NAME,
// so that judge names it as the folder does), and the key of its findings ("" when no solution
// runs); the number of jobs is no part of it, as the verdicts do not depend on it.
std::string judge_settings(const problem& p,
                           const build_state& state,
                           const std::vector<program>& solutions,
                           judge_options& o) {
    o.time_limit = std::strtod(fixed_point(p.time_limit, 3).c_str(), nullptr);
    o.memory_limit_mib = static_cast<uint64_t>(p.memory_limit);
    o.points.assign(gate_count, 0);
    for (const auto& [subtask, points] : p.points)
        o.points.at(static_cast<std::size_t>(gate_by_subtask(subtask))) = points;
    std::string key = std::string(kit_version()) + "\n" + state.report_key + "\ntime " +
                      fixed_point(p.time_limit, 3) + " memory " + std::to_string(p.memory_limit) +
                      " points " + points_argument(p);
    for (const plan_entry& e : p.plan)
        if (e.sample) o.samples.push_back(e.name), key += " sample " + e.name;
    for (const program& s : solutions) {
        if (s.executable.empty()) continue;
        o.solutions.push_back(cache_dir(p) + "/run/" + s.name);
        key += "\n" + s.name + " " + hex_key(s.hash);
        if (!s.expect) continue;
        std::string list;
        for (const std::string& t : *s.expect) list += (list.empty() ? "" : ",") + t;
        o.expects.push_back(s.name + "=" + (list.empty() ? "none" : list) +
                            (s.expect_else.empty() ? "" : "/" + s.expect_else));
        key += " " + o.expects.back();
    }
    return o.solutions.empty() ? "" : hex_key(content_hash(key));
}

// The links judge runs the solutions through, made anew; false with `error`.
bool link_solutions(const problem& p,
                    const std::vector<program>& solutions,
                    std::vector<std::string>& binary_hashes,
                    std::string& error) {
    const std::string dir = cache_dir(p) + "/run";
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    for (const program& s : solutions) {
        if (s.executable.empty()) continue;
        fs::create_symlink(fs::absolute(s.executable), dir + "/" + s.name, ec);
        if (ec) return error = "cannot link " + dir + "/" + s.name + ": " + ec.message(), false;
        binary_hashes.push_back(file_hash(s.executable));
    }
    return true;
}

// What judge's runs depend on besides the binaries and the tests: the limits and the sandbox.
std::string runs_context(const judge_options& o, const sandbox& box) {
    return "time " + fixed_point(o.time_limit, 3) + " memory " +
           std::to_string(o.memory_limit_mib) + " sandbox " + box.description();
}

}  // namespace

std::string judge_key(const problem& p,
                      const build_state& state,
                      const std::vector<program>& solutions) {
    judge_options o;
    return judge_settings(p, state, solutions, o);
}

bool run_judge(const problem& p,
               build_state& state,
               const std::vector<program>& solutions,
               build_engine& e,
               stage_result& out,
               std::string& error) {
    judge_options o;
    const std::string key = judge_settings(p, state, solutions, o);
    out.doc = nullptr;
    if (o.solutions.empty()) return true;
    const std::string path = cache_dir(p) + "/judge.json";
    out.page = cache_dir(p) + "/judge.html";
    if (cached_doc(state, state.judge_key, key, path, out.page, out.doc)) {
        out.cached = true;
        e.runs_cached = out.doc.at("runs").size();
        return true;
    }
    state.judge_key.clear();
    std::vector<std::string> binaries;
    if (!make_judge_data(p, state, e, error) || !link_solutions(p, solutions, binaries, error))
        return false;
    sandbox* box = process_sandbox(error);
    if (!box) return error = "judge: " + error, false;
    o.test_dir = tests_dir(p);
    o.jobs = e.jobs;
    o.tools_dir = e.tools;
    o.tool_timeout = e.tool_timeout;
    o.require_sandbox = e.require_sandbox;
    o.show_progress = false;
    o.report = &e.tests;
    o.box = box;
    const solution_runs runs(p, state, runs_context(o, *box), binaries);
    o.recall = [&runs](std::size_t s, const test_result& t, const std::string& expected,
                       solution_run& run) { return runs.recall(s, t, expected, run); };
    judge_result r;
    const int status = judge_tests(o, r, error);
    unless_stopped(0);  // a run the stop killed is no verdict
    if (status != 0) return error = "judge: " + error, false;
    e.runs_made = runs.misses();
    e.runs_cached = r.data.runs.size() - e.runs_made;
    r.report.summary = judge_summary(r);  // the page and the document end with judge's line
    out.doc = judge_json(r.data, r.report);
    const std::string text = out.doc.dump(1) + "\n";
    if (!replace_file(out.page, report_page(r.report, &r.data), error) ||
        !replace_file(path, text, error) || !runs.save(p, state, r, error))
        return false;
    state.doc_hashes["judge.json"] = hex_key(content_hash(text));
    state.judge_key = key;
    return true;
}
