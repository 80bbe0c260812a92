// The build's cache of facts per test and runs per solution and test (see build_cache.hpp).
#include "build_cache.hpp"

#include "file_write.hpp"
#include "gate_table.hpp"
#include "text.hpp"

using nlohmann::json;

namespace {

// These names serve twice: as file names inside the cache folder and as the keys of
// state.doc_hashes, so loading and saving must use the same ones.
const char facts_file[] = "facts.json";
const char runs_file[] = "runs.json";

// The entries of the cache file `name` ("tests" or "runs" of its document) when it is the file
// the build wrote; empty otherwise.
std::map<std::string, json> load_entries(const problem& p,
                                         const build_state& state,
                                         const char* name,
                                         const char* field) {
    std::map<std::string, json> out;
    std::string text;
    // The hash check comes before any parsing. No recorded hash, an unreadable file or bytes that
    // differ from those recorded all give an empty map, which makes later recalls misses instead
    // of errors.
    const auto written = state.doc_hashes.find(name);
    if (written == state.doc_hashes.end() || !read_file(cache_dir(p) + "/" + name, text) ||
        written->second != hex_key(content_hash(text)))
        return out;
    try {
        const json doc = json::parse(text);
        // A missing "version" makes at() throw and lands in the handler below, while a different
        // one returns the still empty map.
        if (doc.at("version") != kit_version()) return out;
        for (const auto& [key, entry] : doc.at(field).items()) out[key] = entry;
    } catch (const json::exception&) {
        // The exception may come after some entries were copied, so they are dropped: the caller
        // gets the whole file or nothing.
        out.clear();
    }
    return out;
}

// Whether `entry` can be written as JSON text: every string in it valid UTF-8.
bool writable(const json& entry) {
    // dump() throws on a string that is not valid UTF-8, so a trial dump of the entry answers the
    // question; its text is thrown away.
    try {
        (void)entry.dump();
        return true;
    } catch (const json::exception&) {
        return false;
    }
}

// Writes the whole document, then records its hash. The hash covers the exact text written, final
// newline included, because load_entries hashes the raw file. It changes only `state` in memory,
// and only after the file is replaced, so a failed write leaves the old hash in place; the caller
// still has to save the state.
bool save_entries(const problem& p,
                  build_state& state,
                  const char* name,
                  const char* field,
                  const json& entries,
                  std::string& error) {
    const std::string text = json{{"version", kit_version()}, {field, entries}}.dump() + "\n";
    if (!replace_file(cache_dir(p) + "/" + name, text, error)) return false;
    state.doc_hashes[name] = hex_key(content_hash(text));
    return true;
}

// The keys here must match those facts_from_json reads with at(): one that is missing or renamed
// on either side makes the entry unreadable, and the test is checked again. Name, path and hash
// are left out because recall sets them from the test in hand.
json facts_json(const test_result& t) {
    json gates = json::array();
    for (const gate_result& g : t.gates)
        gates.push_back({{"accepted", g.accepted},
                         {"refused", g.refused},
                         {"sum", g.sum},
                         {"condition", g.condition}});
    return {{"status", status_text(t.status)},
            {"bytes", t.bytes},
            {"normalised_hash", t.normalised_hash},
            {"n_known", t.n_known},
            {"n", t.n},
            {"height_known", t.height_known},
            {"height", t.height},
            {"max_parent", t.max_parent},
            {"shuffled", t.shuffled},
            {"perfect_binary", t.perfect_binary},
            {"trailing", t.trailing},
            {"gates", gates},
            {"sum", t.sum},
            {"notes", t.notes},
            {"warnings", t.warnings},
            {"depth_profile", t.depth_profile},
            {"depths_per_bucket", t.depths_per_bucket},
            {"small_parents", t.small_parents}};
}

// The inverse of status_text, found by trying the listed statuses. A status absent from this list
// can be saved but not read back, so its entry would always miss.
bool status_named(const std::string& text, test_status& s) {
    for (test_status c : {test_status::ok, test_status::differ, test_status::rejected,
                          test_status::invalid, test_status::failed, test_status::unreadable})
        if (text == status_text(c)) return s = c, true;
    return false;
}

// The facts of `j` into `t` (name, path and hash are the caller's); false when it does not
// parse or does not hold one result per gate.
bool facts_from_json(const json& j, test_result& t) {
    try {
        if (!status_named(j.at("status").get<std::string>(), t.status)) return false;
        j.at("bytes").get_to(t.bytes);
        j.at("normalised_hash").get_to(t.normalised_hash);
        j.at("n_known").get_to(t.n_known);
        j.at("n").get_to(t.n);
        j.at("height_known").get_to(t.height_known);
        j.at("height").get_to(t.height);
        j.at("max_parent").get_to(t.max_parent);
        j.at("shuffled").get_to(t.shuffled);
        j.at("perfect_binary").get_to(t.perfect_binary);
        j.at("trailing").get_to(t.trailing);
        // Results are appended, so `t` must come in with no gates, or the count at the end fails.
        // Their order is the saved one, which is not checked.
        for (const json& g : j.at("gates")) {
            gate_result r;
            g.at("accepted").get_to(r.accepted);
            g.at("refused").get_to(r.refused);
            g.at("sum").get_to(r.sum);
            g.at("condition").get_to(r.condition);
            t.gates.push_back(std::move(r));
        }
        j.at("sum").get_to(t.sum);
        j.at("notes").get_to(t.notes);
        j.at("warnings").get_to(t.warnings);
        j.at("depth_profile").get_to(t.depth_profile);
        j.at("depths_per_bucket").get_to(t.depths_per_bucket);
        j.at("small_parents").get_to(t.small_parents);
    } catch (const json::exception&) {
        return false;
    }
    // A result list of another length than the gate table is refused.
    return t.gates.size() == static_cast<std::size_t>(gate_count);
}

json run_json(const solution_run& r) {
    return {{"verdict", verdict_text(r.v)},
            {"detail", r.detail},
            {"cpu_seconds", r.cpu_seconds},
            {"wall_seconds", r.wall_seconds},
            {"peak_memory_bytes", r.peak_memory_bytes}};
}

// Fields are filled one by one, so after false `r` may be partly overwritten; its content counts
// only after true.
bool run_from_json(const json& j, solution_run& r) {
    try {
        if (!parse_verdict(j.at("verdict").get<std::string>(), r.v)) return false;
        j.at("detail").get_to(r.detail);
        j.at("cpu_seconds").get_to(r.cpu_seconds);
        j.at("wall_seconds").get_to(r.wall_seconds);
        j.at("peak_memory_bytes").get_to(r.peak_memory_bytes);
        return true;
    } catch (const json::exception&) {
        return false;
    }
}

}  // namespace

// The hashes are joined by blanks in gate table order with the probe last, such as "a b c d e" for
// four gates. Changing a tool or the order of the table therefore changes the identity, and with
// it the keys built from it.
std::string tools_identity(const std::string& tools_dir) {
    std::string id;
    for (const gate_constants& g : gate_table) id += file_hash(tools_dir + "/" + g.name) + " ";
    return id + file_hash(tools_dir + "/" + probe_name);
}

test_facts::test_facts(const problem& p, const build_state& state, const std::string& context)
    : context_(context), entries_(load_entries(p, state, facts_file, "tests")) {}

std::string test_facts::key(uint64_t test_hash) const {
    return hex_key(
        content_hash(std::string(kit_version()) + "\n" + context_ + "\n" + hex_key(test_hash)));
}

// Entries are found by test name and then proved by key, so a renamed test misses even with the
// same bytes. Parsing goes into a local result, which leaves `t` untouched on a miss. Concurrent
// calls are fine because entries_ is only read and the counter is atomic.
bool test_facts::recall(const listed_test& lt, const std::string& content, test_result& t) const {
    const uint64_t hash = content_hash(content);
    const auto it = entries_.find(lt.name);
    test_result known;
    // is_object() must come first, since value() throws on other kinds of JSON.
    if (it != entries_.end() && it->second.is_object() &&
        it->second.value("key", "") == key(hash) && it->second.contains("facts") &&
        facts_from_json(it->second.at("facts"), known) && known.bytes == content.size()) {
        known.name = lt.name;
        known.path = lt.path;
        known.hash = hash;
        t = std::move(known);
        return true;
    }
    ++misses_;
    return false;
}

bool test_facts::save(const problem& p,
                      build_state& state,
                      const report_data& r,
                      std::string& error) const {
    // The document is built from `r` alone, so tests no longer in the report drop out of the file.
    json tests = json::object();
    for (const test_result& t : r.tests) {
        if (t.status == test_status::failed || t.status == test_status::unreadable) continue;
        json entry = {{"key", key(t.hash)}, {"facts", facts_json(t)}};
        // Leaving out one unwritable entry keeps the dump of the whole document in save_entries
        // from throwing.
        if (writable(entry)) tests[t.name] = std::move(entry);
    }
    return save_entries(p, state, facts_file, "tests", tests, error);
}

solution_runs::solution_runs(const problem& p,
                             const build_state& state,
                             const std::string& context,
                             std::vector<std::string> binary_hashes)
    : context_(context),
      binaries_(std::move(binary_hashes)),
      entries_(load_entries(p, state, runs_file, "runs")) {}

// The solution enters through its binary's hash, not its name or index, so solutions with
// identical binaries share a run. `s` must be an index into the hashes given to the constructor;
// at() throws otherwise.
std::string solution_runs::key(std::size_t s,
                               const test_result& t,
                               const std::string& expected) const {
    return hex_key(content_hash(std::string(kit_version()) + "\n" + context_ + "\n" +
                                binaries_.at(s) + "\n" + hex_key(t.hash) + "\n" + expected));
}

bool solution_runs::recall(std::size_t s,
                           const test_result& t,
                           const std::string& expected,
                           solution_run& run) const {
    const auto it = entries_.find(key(s, t, expected));
    if (it != entries_.end() && run_from_json(it->second, run)) return true;
    ++misses_;
    return false;
}

bool solution_runs::save(const problem& p,
                         build_state& state,
                         const judge_result& r,
                         std::string& error) const {
    // Tests are put in the order of r.judged, because the run indices below count in that order.
    // Each judged name must match exactly one test of the report, or nt and the indices would
    // shift.
    std::vector<const test_result*> judged;
    for (const std::string& name : r.judged)
        for (const test_result& t : r.report.tests)
            if (t.name == name) judged.push_back(&t);
    json runs = json::object();
    const std::size_t nt = judged.size();
    // Runs lie solution by solution, nt tests each: with nt = 3, run 7 is solution 7 / 3 = 2 on
    // test 7 % 3 = 1. Testing nt > 0 first avoids dividing by zero when nothing was judged.
    for (std::size_t k = 0; nt > 0 && k < r.data.runs.size(); ++k) {
        const solution_run& run = r.data.runs[k];
        if (run.v == verdict::WALL) continue;
        json entry = run_json(run);
        if (writable(entry))
            runs[key(k / nt, *judged[k % nt], r.expected.at(k % nt))] = std::move(entry);
    }
    return save_entries(p, state, runs_file, "runs", runs, error);
}
