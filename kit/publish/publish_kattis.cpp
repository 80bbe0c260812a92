// The Kattis layout, as the Kattis problem package format (legacy version) describes it:
//   data/testdata.yaml         the root group: on_reject: continue, grader_flags: ignore_sample
//                              (the sample group is not scored), range: 0 100;
//   data/secret/testdata.yaml  the sum of the groups;
//   data/secret/subtaskK-NAME/ one group per subtask, smallest first, with its testdata.yaml
//                              (all or nothing: on_reject: break, grader_flags: min, its points,
//                              and input_validator_flags: the subtask's name as a string) and
//                              TEST.in, TEST.ans.
// A test in several groups is written once, in the first of them, and linked from the others by
// a relative symbolic link (the format allows links inside the package). Every test is in the
// canonical form the format's input validator takes, or refused, or, with --canonical, written
// in it. File names follow the format's rule and fit 255 bytes, checked before anything is
// written. Cost: one read of each test, one write of it and of its answer, a link per repeat.
// Verified by kit/publish/tests/publish_test.cpp and publish_commands_test.cpp, which read the
// layout back.
#include <unistd.h>

#include <cerrno>

#include "gate_table.hpp"
#include "publish_plan.hpp"
#include "text.hpp"

namespace {

// The longest file base: the format's file names have at most 255 bytes, and TEST.ans adds 4.
constexpr std::size_t longest_base = 251;

// A Kattis file base for test `name`: the name without a trailing ".in"; empty when the result
// breaks the format's file name rule ([a-zA-Z0-9][a-zA-Z0-9_.-]*, ".in" then ends it well).
std::string kattis_base(const std::string& name) {
    std::string b = name;
    if (b.size() > 3 && b.compare(b.size() - 3, 3, ".in") == 0) b.resize(b.size() - 3);
    auto alnum = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    if (b.empty() || !alnum(b[0])) return "";
    for (char c : b)
        if (!alnum(c) && c != '_' && c != '.' && c != '-') return "";
    return b;
}

std::string subtask_folder(std::size_t k, int gate) {
    return "subtask" + std::to_string(k + 1) + "-" + gate_table[gate].subtask;
}

// What is written of test `t`: its snapshot when that is canonical; else, with
// options.canonical, the canonical form; else false with the departures the report found.
bool text_to_write(const test_result& t,
                   const export_options& options,
                   std::string& text,
                   std::string& error) {
    std::string content, canonical;
    if (!read_checked(t, content, error)) return false;
    const bool parsed = canonical_text(content, canonical);
    if (parsed && canonical == content) {
        text = std::move(content);
        return true;
    }
    if (parsed && options.canonical) {
        text = std::move(canonical);
        return true;
    }
    std::string why;
    for (const std::string& w : t.warnings) why += (why.empty() ? "" : ", ") + w;
    error = "test " + display_name(t.name) + " is not in canonical form (" +
            (why.empty() ? std::string("not a canonical number line") : why) + ")" +
            (parsed ? "; --canonical writes it canonically" : "");
    return false;
}

bool write_group_files(const std::string& secret,
                       const std::vector<export_group>& groups,
                       std::string& error) {
    for (std::size_t k = 0; k < groups.size(); ++k) {
        const export_group& g = groups[k];
        const gate_constants& gc = gate_table[g.gate];
        const std::string folder = secret + "/" + subtask_folder(k, g.gate);
        const std::string p = number_text(g.points);
        const std::string yaml = "# Subtask " + std::string(gc.subtask) + " (" + gc.name +
                                 ", n <= " + std::to_string(gc.bound) + "): " + p +
                                 " points when every test passes.\n"
                                 "on_reject: break\n"
                                 "grader_flags: min\n"
                                 "accept_score: " +
                                 p +
                                 "\n"
                                 "reject_score: 0\n"
                                 "range: 0 " +
                                 p + "\ninput_validator_flags: \"" + gc.subtask + "\"\n";
        if (!make_dir(folder, error) || !write_new_file(folder + "/testdata.yaml", yaml, error))
            return false;
    }
    return true;
}

}  // namespace

bool canonical_text(const std::string& content, std::string& canonical) {
    const std::vector<std::string> words = words_of(content);
    if (words.empty()) return false;
    canonical.clear();
    for (std::size_t k = 0; k < words.size(); ++k) {
        std::string_view w = words[k];
        if (!w.empty() && w[0] == '+') w.remove_prefix(1);
        if (w.empty() || w.find_first_not_of("0123456789") != std::string_view::npos) return false;
        while (w.size() > 1 && w[0] == '0') w.remove_prefix(1);
        canonical += w;
        canonical += k == 0 || k + 1 == words.size() ? '\n' : ' ';
    }
    return true;
}

bool kattis_bases(const report_data& report,
                  const std::vector<export_group>& groups,
                  std::map<std::size_t, std::string>& bases,
                  std::string& error) {
    std::map<std::string, std::string> owner;
    for (const export_group& g : groups)
        for (std::size_t i : g.tests) {
            if (bases.count(i)) continue;
            const std::string& name = report.tests[i].name;
            const std::string b = kattis_base(name);
            if (b.empty()) {
                error = "test name " + display_name(name) + " is not a valid Kattis file name";
                return false;
            }
            if (b.size() > longest_base) {
                error = "test name " + display_name(name) + " is " + std::to_string(name.size()) +
                        " bytes: Kattis takes at most " + std::to_string(longest_base) +
                        " before .in and .ans (file names of at most 255 bytes)";
                return false;
            }
            auto [it, fresh] = owner.emplace(b, name);
            if (!fresh) {
                error = "tests " + display_name(it->second) + " and " + display_name(name) +
                        " would both be " + b + ".in";
                return false;
            }
            bases[i] = b;
        }
    return true;
}

bool write_kattis(const std::string& root,
                  const report_data& report,
                  const std::vector<std::string>& answers,
                  const std::vector<export_group>& groups,
                  const std::map<std::size_t, std::string>& bases,
                  const export_options& options,
                  std::string& error) {
    const std::string secret = root + "/data/secret";
    if (!make_dir(root + "/data", error) || !make_dir(secret, error)) return false;
    double total = 0;
    for (const export_group& g : groups) total += g.points;
    const std::string range = "range: 0 " + number_text(total) + "\n";
    const std::string data_yaml =
        "# The root group: the sample group is not scored, the secret group is the score.\n"
        "on_reject: continue\n"
        "grader_flags: ignore_sample\n" +
        range;
    const std::string secret_yaml =
        "# One test group per subtask; a submission scores the sum of its groups' scores.\n"
        "on_reject: continue\n"
        "grader_flags: sum accept_if_any_accepted\n" +
        range;
    if (!write_new_file(root + "/data/testdata.yaml", data_yaml, error) ||
        !write_new_file(secret + "/testdata.yaml", secret_yaml, error) ||
        !write_group_files(secret, groups, error))
        return false;
    // Test-major, so that each test is read once however many groups hold it.
    std::map<std::size_t, std::vector<std::size_t>> in_groups;
    for (std::size_t k = 0; k < groups.size(); ++k)
        for (std::size_t i : groups[k].tests) in_groups[i].push_back(k);
    std::string text;
    for (const auto& [i, ks] : in_groups) {
        if (!text_to_write(report.tests[i], options, text, error)) return false;
        const std::string& base = bases.at(i);
        const std::string first = subtask_folder(ks[0], groups[ks[0]].gate);
        if (!write_new_file(secret + "/" + first + "/" + base + ".in", text, error) ||
            !write_new_file(secret + "/" + first + "/" + base + ".ans", answers[i], error))
            return false;
        for (std::size_t j = 1; j < ks.size(); ++j) {
            const std::string folder = secret + "/" + subtask_folder(ks[j], groups[ks[j]].gate);
            for (const char* ext : {".in", ".ans"})
                if (!make_link("../" + first + "/" + base + ext, folder + "/" + base + ext, error))
                    return false;
        }
    }
    return true;
}
