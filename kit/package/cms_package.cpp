// The CMS task folder in the Italian import format, as cmscontrib's loader (italy_yaml) reads
// it: task.yaml, gen/GEN (a "#ST: P" line opening each subtask, one line a case: the samples
// first as a subtask of 0 points, then the subtasks smallest first), input/inputK.txt and
// output/outputK.txt for K = 0..n_input-1, sol/ (the solutions as written), statement/ (the
// statement folder, when there is one). The loader names case K "%03d" and takes a subtask's
// cases in the string order of those names: each GEN line gets the file number whose name falls
// in its place in that order (kit/lib's cms_case_numbers), so any number of cases load in GEN
// order. A test in several subtasks is one case in each (GEN gives a case one
// subtask). The data part (gen/, input/, output/) is write_cms_data, which `treekit report
// --export cms` writes alone. Cost: one write per case. Verified by
// kit/package/tests/package_test.cpp, which reads the folder back as the loader does.
#include <sys/stat.h>

#include <cmath>

#include "cms_cases.hpp"
#include "gate_table.hpp"
#include "package_files.hpp"
#include "text.hpp"

namespace package {

namespace {

struct cms_case {
    const written_test* test;
    bool sample;
};

struct cms_subtask {
    int gate;  // -1 for the samples
    double points;
    std::vector<cms_case> cases;
};

std::vector<cms_subtask> plan_subtasks(const std::vector<double>& points,
                                       const std::vector<written_test>& samples,
                                       const std::vector<written_test>& tests) {
    std::vector<cms_subtask> plan;
    if (!samples.empty()) {
        plan.push_back({-1, 0, {}});
        for (const written_test& t : samples) plan.back().cases.push_back({&t, true});
    }
    for (int gate : subtask_order()) {
        cms_subtask s{gate, points[gate], {}};
        for (const written_test& t : tests)
            for (int sub : t.source->subtasks)
                if (sub == gate) s.cases.push_back({&t, false});
        if (!s.cases.empty()) plan.push_back(std::move(s));
    }
    return plan;
}

// A solution file name that the loader would take for a part of the task.
bool taken_by_loader(const std::string& file) {
    auto ends = [&](const std::string& tail) {
        return file.size() >= tail.size() &&
               file.compare(file.size() - tail.size(), tail.size(), tail) == 0;
    };
    return file.rfind("grader.", 0) == 0 || file.rfind("stub.", 0) == 0 || ends(".h") ||
           ends("lib.pas");
}

std::string task_yaml(const package_input& in,
                      const std::vector<std::size_t>& number,
                      std::size_t samples) {
    std::string pub;
    for (std::size_t k = 0; k < samples; ++k) pub += (k ? ", " : "") + std::to_string(number[k]);
    return "# The task (CMS, Italian import format): read from standard input, written to "
           "standard\n# output; the subtasks and their cases are in gen/GEN.\n"
           "name: " +
           yaml_quoted(in.name) + "\ntitle: " + yaml_quoted(in.title.empty() ? in.name : in.title) +
           "\ntime_limit: " + number_text(in.time_limit) +
           "\nmemory_limit: " + std::to_string(in.memory_limit) +
           "\nn_input: " + std::to_string(number.size()) +
           "\npublic_testcases: " + yaml_quoted(pub) +
           "\ninfile: \"\"\noutfile: \"\"\ntoken_mode: disabled\nscore_mode: max\n"
           "primary_language: en\n";
}

// Whole points that add up to 100, as CMS's loader asserts; false with `error` naming them.
bool cms_points_fit(const std::vector<cms_subtask>& plan, std::string& error) {
    double total = 0;
    for (const cms_subtask& s : plan) {
        if (s.points != std::floor(s.points)) {
            error = "cms takes whole points; subtask " + std::string(gate_table[s.gate].subtask) +
                    " has " + number_text(s.points);
            return false;
        }
        total += s.points;
    }
    if (total != 100) {
        error =
            "cms takes subtasks whose points add up to 100; these add up to " + number_text(total);
        return false;
    }
    return true;
}

}  // namespace

bool write_cms_data(package_sink& out,
                    const std::vector<double>& points,
                    const std::vector<written_test>& samples,
                    const std::vector<written_test>& tests,
                    std::vector<std::size_t>& number,
                    std::string& error) {
    const std::vector<cms_subtask> plan = plan_subtasks(points, samples, tests);
    if (!cms_points_fit(plan, error)) return false;
    std::size_t cases = 0;
    for (const cms_subtask& s : plan) cases += s.cases.size();
    number = cms_case_numbers(cases);
    if (!out.folder("gen", error) || !out.folder("input", error) || !out.folder("output", error))
        return false;
    std::string gen =
        "# The subtasks: each \"#ST: P\" line opens one of P points, each line after it is one\n"
        "# case (its number, then the test it holds); a test in several subtasks is a case in "
        "each.\n";
    std::size_t k = 0;
    for (const cms_subtask& s : plan) {
        gen += "#ST: " + number_text(s.points) + "\n";
        for (const cms_case& c : s.cases) {
            const std::string file = std::to_string(number[k++]);
            gen += file + " # " + (c.sample ? "sample " : "test ") + c.test->source->name + "\n";
            if (!out.file("input/input" + file + ".txt", c.test->content, error) ||
                !out.file("output/output" + file + ".txt", c.test->answer, error))
                return false;
        }
    }
    return out.file("gen/GEN", gen, error);
}

namespace {

// statement/statement.pdf, the loader's statement: the folder's own when it holds one, else
// the given PDF; a note when there is neither.
bool add_statement_pdf(const package_input& in,
                       package_sink& out,
                       notes& said,
                       std::string& error) {
    struct stat st;
    const bool own = ::stat((in.statement_dir + "/statement.pdf").c_str(), &st) == 0;
    if (own && !in.statement_pdf.empty())
        said.push_back("statement/statement.pdf of the folder is taken, not the build's");
    if (own) return true;
    if (in.statement_pdf.empty()) {
        said.push_back(
            "the statement holds no statement.pdf: CMS's loader wants one, or "
            "import with --no-statement");
        return true;
    }
    std::string pdf;
    return read_unlinked_file(in.statement_pdf, pdf, error) &&
           out.file("statement/statement.pdf", pdf, error);
}

}  // namespace

bool write_cms_into(package_sink& out,
                    const package_input& in,
                    const std::vector<written_test>& samples,
                    const std::vector<written_test>& tests,
                    notes& said,
                    std::string& error) {
    for (const solution& s : in.solutions)
        if (taken_by_loader(file_name_of(s.path))) {
            error = "cms: CMS's loader would take sol/" + file_name_of(s.path) +
                    " for a grader, stub or header of the task; rename the solution";
            return false;
        }
    std::vector<std::size_t> number;
    if (!write_cms_data(out, points_of(in), samples, tests, number, error) ||
        !out.file("task.yaml", task_yaml(in, number, samples.size()), error) ||
        !out.folder("sol", error))
        return false;
    for (const solution& s : in.solutions)
        if (!out.file("sol/" + file_name_of(s.path), s.source, error)) return false;
    if (in.statement_dir.empty()) {
        said.push_back(
            "no statement: CMS's loader wants statement/statement.pdf, or import "
            "with --no-statement");
        return true;
    }
    return copy_folder(in.statement_dir, out, "statement", error) &&
           add_statement_pdf(in, out, said, error);
}

bool write_cms_package(const package_input& in,
                       const std::string& out,
                       std::string& error,
                       const package_options& options,
                       notes* said) {
    if (options.zip) {
        error = "cms: CMS imports a task from its folder, never from an archive";
        return false;
    }
    return write_staged(in, out, options, said, error, write_cms_into);
}

bool write_all_packages(const package_input& in,
                        const std::string& out,
                        std::string& error,
                        const package_options& options,
                        const extra_writer& extra,
                        notes* said) {
    notes kattis_notes, cms_notes;
    auto both = [&](package_sink& sink, const package_input&,
                    const std::vector<written_test>& samples,
                    const std::vector<written_test>& tests, notes&, std::string& e) {
        // Each named as its judge system names the problem: the Kattis format's short name
        // (its statement's "Problem ID", and DOMjudge's id of an archive's problem), and the
        // task's name, which CMS's contest import looks for. CMS imports a folder alone.
        const std::string kattis = "kattis/" + kattis_short_name(in.name), cms = "cms/" + in.name;
        prefixed_sink cms_sink(sink, cms + "/");
        if (!sink.folder("kattis", e) || !sink.folder("cms", e) || !sink.folder(cms, e) ||
            !write_cms_into(cms_sink, in, samples, tests, cms_notes, e))
            return false;
        if (options.zip) {
            archive_sink archive;
            std::string bytes;
            if (!write_kattis_into(archive, in, samples, tests, kattis_notes, e) ||
                !archive.archive(bytes, e) || !sink.file(kattis + ".zip", bytes, e))
                return false;
        } else {
            prefixed_sink kattis_sink(sink, kattis + "/");
            if (!sink.folder(kattis, e) ||
                !write_kattis_into(kattis_sink, in, samples, tests, kattis_notes, e))
                return false;
        }
        // (The whole is written as folders: `folders` below has no zip.)
        return !extra || extra(static_cast<const folder_sink&>(sink).base(), e);
    };
    package_options folders = options;
    folders.zip = false;  // the whole is a folder; the Kattis package in it an archive
    notes local;
    notes& n = said ? *said : local;
    if (!write_staged(in, out, folders, &n, error, both)) return false;
    for (const std::string& s : kattis_notes) n.push_back("kattis: " + s);
    for (const std::string& s : cms_notes) n.push_back("cms: " + s);
    return true;
}

}  // namespace package
