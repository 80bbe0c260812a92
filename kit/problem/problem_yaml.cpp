// problem.yaml read with yaml-cpp into a problem, every field checked: the name, the limits,
// points per subtask of the gate table adding up to 100, the compile commands, and the plan
// (`tests:` and `sample:`, NAME: COMMAND ARG...) with names fit for a file and unique. Cost: one
// small file. Verified by kit/problem/tests/problem_yaml_test.cpp and problem_build_test.cpp.
#include <sys/stat.h>
#include <unistd.h>
#include <yaml-cpp/yaml.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <map>
#include <set>

#include "cli.hpp"
#include "file_read.hpp"
#include "gate_table.hpp"
#include "package.hpp"
#include "problem.hpp"
#include "sandbox.hpp"
#include "text.hpp"

namespace {

// Folds a name for read_plan's duplicate check. The cast to unsigned char matters: std::tolower is
// undefined for a negative char, which a byte above 127 can be.
std::string lower_case(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A field's value as the number rule reads it: a scalar's text, anything else as YAML writes it
// on one line ("[1, 2]", "~" for no value), so that a refusal names what was given.
std::string value_text(const YAML::Node& v) {
    // A quoted scalar comes back without its quotes, so "2" and 2 reach the number rule alike.
    if (v.IsScalar()) return v.Scalar();
    YAML::Emitter out;
    out << YAML::Flow << v;
    return out.c_str();
}

// time_limit and memory_limit, each by the number rule when given.
bool read_limits(const YAML::Node& root, problem& p, std::string& error) {
    // An absent limit leaves the default that the problem struct holds. In the returns below the
    // comma operator runs the assignment first, so the field's name is put before the parser's
    // message and the result is still false.
    if (const YAML::Node v = root["time_limit"];
        v && !parse_number_in(value_text(v), 0.001, 1e5, "CPU seconds", p.time_limit, error))
        return error = "time_limit: " + error, false;
    const YAML::Node v = root["memory_limit"];
    if (!v) return true;
    // Parsed wide and narrowed once the range has held: the top, 1 << 20 = 1048576 MiB, fits an
    // int.
    int64_t mib = 0;
    if (!parse_whole_number_in(value_text(v), static_cast<int64_t>(sandbox_min_memory_mib), 1 << 20,
                               "MiB", mib, error))
        return error = "memory_limit: " + error + " (" + std::to_string(sandbox_min_memory_mib) +
                       " MiB: what an empty C program needs to start)",
               false;
    p.memory_limit = static_cast<int>(mib);
    return true;
}

// Appends one map's entries to p.plan in file order. read_fields calls it for the samples and then
// the tests with the same `names`, so a name used in both maps is refused too. An absent map is no
// error here; read_problem refuses a plan that ends up empty.
bool read_plan(const YAML::Node& node,
               bool sample,
               problem& p,
               std::set<std::string>& names,
               std::string& error) {
    const std::string key = sample ? "sample" : "tests";
    if (!node) return true;
    if (!node.IsMap()) {
        error = key + ": a map of NAME: COMMAND ARG... is needed";
        return false;
    }
    for (const auto& kv : node) {
        plan_entry e;
        e.sample = sample;
        // A key that is a list or a map makes as<> throw; read_problem catches that as a
        // YAML::Exception.
        e.name = kv.first.as<std::string>();
        if (!fit_test_name(e.name)) {
            error = key + ": '" + escaped(e.name) +
                    "' is no test name (letters, digits, '-', '_', '.', not first a '.', not "
                    "ending in .out or .ans)";
            return false;
        }
        // The set holds folded names while the entry keeps its own spelling: Big and big both go
        // in as big, and the second insert fails. A key written twice in the map is caught the
        // same way, since the iteration yields both.
        if (!names.insert(lower_case(e.name)).second) {
            error = key + ": two tests are named " + e.name +
                    " (names equal but for case clash "
                    "on a folder that ignores case)";
            return false;
        }
        // `NAME:` with nothing after it is a null, not a scalar, and stops here; a quoted empty
        // string passes and is refused below for having no words.
        if (!kv.second.IsScalar()) {
            error = key + ": " + e.name + ": a line COMMAND ARG... is needed";
            return false;
        }
        e.line = kv.second.as<std::string>();
        e.words = words_of(e.line);
        if (e.words.empty()) {
            error = key + ": " + e.name + ": the command is empty";
            return false;
        }
        // The first word alone decides, case and all: whatever is neither gen nor file is taken
        // for a program, and whether it exists is not looked at here.
        e.kind = e.words[0] == "gen"    ? plan_entry::gen
                 : e.words[0] == "file" ? plan_entry::file
                                        : plan_entry::program;
        if (e.kind == plan_entry::file && e.words.size() != 2) {
            error = key + ": " + e.name + ": `file PATH` takes exactly one path";
            return false;
        }
        p.plan.push_back(e);
    }
    return true;
}

// Walks the gate table rather than the YAML map, so p.points comes out in table order however the
// file orders its lines, and a subtask left out is named.
bool read_points(const YAML::Node& node, problem& p, std::string& error) {
    std::string names;
    for (const gate_constants& g : gate_table)
        names += std::string(names.empty() ? "" : ", ") + g.subtask;
    if (!node || !node.IsMap()) {
        error = "points: a map of SUBTASK: POINTS for every subtask (" + names + ") is needed";
        return false;
    }
    int sum = 0;
    for (const gate_constants& g : gate_table) {
        const YAML::Node v = node[g.subtask];
        const std::string where = std::string("points: ") + g.subtask + ": ";
        if (!v) return error = where + "a whole number of points in 0..100 is needed", false;
        int64_t pts = 0;
        if (!parse_whole_number_in(value_text(v), 0, 100, "points", pts, error))
            return error = where + error, false;
        p.points.emplace_back(g.subtask, static_cast<int>(pts));
        sum += static_cast<int>(pts);
    }
    // The loop above looks up the table's own names and would pass over an extra key in silence,
    // so the map's keys are now checked against the table.
    for (const auto& kv : node) {
        const std::string k = kv.first.as<std::string>();
        bool known = false;
        for (const gate_constants& g : gate_table) known = known || k == g.subtask;
        if (!known) {
            error = "points: unknown subtask '" + escaped(k) + "' (the subtasks: " + names + ")";
            return false;
        }
    }
    // For example 30 + 20 + 30 + 20 = 100 passes, while 30 + 20 + 30 + 10 is refused with "they
    // add up to 90".
    if (sum != 100) {
        error = "points: they add up to " + std::to_string(sum) + ", not 100";
        return false;
    }
    return true;
}

// A key given twice in a map (YAML takes the first in silence): false with `error` naming it.
bool keys_once(const YAML::Node& map, const std::string& where, std::string& error) {
    // What is absent or no map has no keys to repeat; read_points gives its own message for such a
    // `points`.
    if (!map || !map.IsMap()) return true;
    std::set<std::string> seen;
    for (const auto& kv : map) {
        // Tested before as<>, which would throw on a list or map used as a key.
        const std::string k = kv.first.IsScalar() ? kv.first.as<std::string>() : "";
        if (!seen.insert(k).second) {
            error = where + "'" + escaped(k) + "' is given twice";
            return false;
        }
    }
    return true;
}

// The name and the one-line texts as the packages will need them, checked when read.
bool check_texts(const problem& p, std::string& error) {
    const std::string fault = package::name_fault(p.name);
    if (!fault.empty())
        return error = "name: '" + escaped(p.name) + "' " + fault + " (it names the package)",
               false;
    for (const auto& [key, text] : {std::pair<const char*, const std::string*>{"title", &p.title},
                                    {"source", &p.source},
                                    {"license", &p.license}})
        if (!package::plain_text(*text))
            return error = std::string(key) + ": '" + escaped(*text) +
                           "' is not one line of UTF-8 text",
                   false;
    return true;
}

// Two tests whose answers the report would take for one another's (x and x.in both claim
// x.ans): refused when the plan is read, before any test is made.
bool answers_apart(const problem& p, std::string& error) {
    // With tests x and x.in, x claims x.out and x.ans; x.in claims x.in.out, x.in.ans and, without
    // its ending, x.ans. That last emplace finds x there already, and the plan is refused.
    std::map<std::string, std::string> claimed;  // an answer name -> the test claiming it
    for (const plan_entry& e : p.plan) {
        std::vector<std::string> claims = {e.name + ".out", e.name + ".ans"};
        // The size test keeps the subtraction from wrapping below zero on short names and leaves
        // at least one character before the ending.
        if (e.name.size() > 3 && e.name.compare(e.name.size() - 3, 3, ".in") == 0)
            claims.push_back(e.name.substr(0, e.name.size() - 3) + ".ans");
        for (const std::string& c : claims) {
            // emplace keeps the first claimant, so it->second is the earlier test when the name is
            // taken.
            const auto [it, fresh] = claimed.emplace(c, e.name);
            if (!fresh && it->second != e.name)
                return error = "tests: " + it->second + " and " + e.name +
                               " would share the answer " + c + " (rename one)",
                       false;
        }
    }
    return true;
}

// Fills `p` field by field and stops at the first fault, so `error` tells of one thing.
// Twice-given keys are looked for before any value is read, as a lookup would quietly settle on
// one of them.
bool read_fields(const YAML::Node& root, problem& p, std::string& error) {
    if (!root.IsMap()) {
        error = "a map of fields (name, time_limit, memory_limit, points, tests) is needed";
        return false;
    }
    // (tests: and sample: name their own twice-given names.)
    if (!keys_once(root, "", error) || !keys_once(root["points"], "points: ", error) ||
        !keys_once(root["compile"], "compile: ", error))
        return false;
    if (!root["name"] || !root["name"].IsScalar() || root["name"].as<std::string>().empty()) {
        error = "name: the problem's name is needed";
        return false;
    }
    p.name = root["name"].as<std::string>();
    if (!read_limits(root, p, error)) return false;
    // Each key is paired with a pointer to its member, so the loop writes straight into `p`; an
    // absent key leaves the text empty.
    for (auto [key, field] : {std::pair<const char*, std::string*>{"title", &p.title},
                              {"source", &p.source},
                              {"license", &p.license}}) {
        const YAML::Node v = root[key];
        if (!v) continue;
        if (!v.IsScalar()) {
            error = std::string(key) + ": one line of text is needed";
            return false;
        }
        *field = v.as<std::string>();
    }
    // Either command may be given alone; the other keeps its default.
    if (const YAML::Node c = root["compile"]) {
        if (c["cpp"]) p.compile_cpp = c["cpp"].as<std::string>();
        if (c["c"]) p.compile_c = c["c"].as<std::string>();
    }
    // Without this a misspelt optional field, say memory_limt, would be ignored and the default of
    // 256 MiB used unnoticed.
    for (const auto& kv : root) {
        static const std::set<std::string> known{"name",       "title",        "source", "license",
                                                 "time_limit", "memory_limit", "points", "compile",
                                                 "tests",      "sample"};
        if (!known.count(kv.first.as<std::string>())) {
            error = "unknown field '" + escaped(kv.first.as<std::string>()) +
                    "' (the fields: name, title, source, license, time_limit, memory_limit, "
                    "points, compile, tests, sample)";
            return false;
        }
    }
    // The order counts: samples go before tests, as p.plan promises, and answers_apart needs the
    // whole plan. The && chain keeps the first error from being overwritten.
    std::set<std::string> names;
    return check_texts(p, error) && read_points(root["points"], p, error) &&
           read_plan(root["sample"], true, p, names, error) &&
           read_plan(root["tests"], false, p, names, error) && answers_apart(p, error);
}

}  // namespace

// With '/' not among the accepted characters and a leading '.' refused, a name cannot leave its
// folder, be "." or "..", or meet a hidden temporary. Only the ending is barred: a.out is refused,
// a.out.1 is fit.
bool fit_test_name(const std::string& s) {
    if (s.empty() || s[0] == '.' || s.size() > 100) return false;
    for (const char* answer : {".out", ".ans"})
        if (s.size() >= 4 && s.compare(s.size() - 4, 4, answer) == 0) return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.'))
            return false;
    return true;
}

bool own_folders_are_real(const problem& p, std::string& error) {
    for (const std::string& dir : {tests_dir(p), cache_dir(p)}) {
        // lstat looks at the entry itself; stat would follow a symbolic link and report the folder
        // behind it as real.
        struct stat st {};
        if (lstat(dir.c_str(), &st) != 0) {
            // An absent folder is fine, as on a first build; any other failure leaves its kind
            // unknown and is an error.
            if (errno == ENOENT) continue;
            error = "cannot read " + escaped(dir) + ": " + error_text(errno);
            return false;
        }
        if (!S_ISDIR(st.st_mode)) {
            error = escaped(dir) + " is " +
                    (S_ISLNK(st.st_mode) ? "a symbolic link" : "not a folder") +
                    ": the build writes only into real folders of " + escaped(p.dir) +
                    " (move it away)";
            return false;
        }
    }
    return true;
}

// Clears `p` first, so nothing of an earlier read stays. After a false return `p` may be partly
// filled and is not to be used.
bool read_problem(const std::string& dir, problem& p, std::string& error) {
    p = problem{};
    p.dir = dir;
    const std::string path = dir + "/problem.yaml";
    // Covers the field checks as well as the load, since as<> throws on a value of the wrong
    // shape. BadFile derives from YAML::Exception, so its handler has to come first.
    try {
        if (!read_fields(YAML::LoadFile(path), p, error)) {
            error = path + ": " + error;
            return false;
        }
    } catch (const YAML::BadFile&) {
        error = "cannot read " + path + " (treekit init DIR writes one)";
        return false;
    } catch (const YAML::Exception& e) {
        error = path + ": " + e.what();
        return false;
    }
    // Reached when both maps are absent or empty; samples count as tests here.
    if (p.plan.empty()) {
        error = path + ": tests: the plan holds no test";
        return false;
    }
    return true;
}

std::string plan_form(const std::string& command) {
    // The trailing space makes the prefix a whole word: "treekit gen chain 500 1" becomes "gen
    // chain 500 1", and a command without the prefix comes back unchanged.
    const std::string program = "treekit ";
    return command.compare(0, program.size(), program) == 0 ? command.substr(program.size())
                                                            : command;
}

// Keeps the order of p.points, with a comma before every pair but the first.
std::string points_argument(const problem& p) {
    std::string s;
    for (const auto& sp : p.points)
        s += (s.empty() ? "" : ",") + sp.first + "=" + std::to_string(sp.second);
    return s;
}

// The static is set once, even with several threads calling, so the executable is read and hashed
// a single time per process. The pointer stays valid because the string lives until exit.
const char* kit_version() {
    // The version number and the executable's own hash: a rebuilt kit is a new version.
    static const std::string version = [] {
        std::string bytes;
        read_file(self_path(), bytes);
        // Sixteen hex digits of a 64-bit hash and the closing zero.
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx",
                      static_cast<unsigned long long>(content_hash(bytes)));
        return std::string(TREEKIT_VERSION) + "+" + hex;
    }();
    return version.c_str();
}

std::string self_path() {
    char buf[PATH_MAX];
    // readlink writes no closing zero, so the string is built from the returned length. On failure
    // the /proc link itself is returned.
    const ssize_t len = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (len > 0) return std::string(buf, static_cast<std::size_t>(len));
    return "/proc/self/exe";
}
