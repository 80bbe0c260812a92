// treekit export [--canonical] [--zip] kattis|cms|all DIR OUT: the package a judge system takes
// whole, written by kit/package from the built problem folder (export_input.hpp); `kattis` with
// an OUT ending in .zip writes the package as one zip archive; `all` writes OUT/kattis, OUT/cms,
// OUT/csv (the report's --export csv) and OUT/page (the build's report.html) in one staged
// folder renamed at the end, with --zip the Kattis package as OUT/kattis/SHORT.zip. Exit status: 0
// written, 2 refused (not built, stale, OUT exists, a bad problem.yaml, what the package refuses)
// or a file error. Cost: one read of each test and solution and the writes; `all` also runs the
// report on the tests for the CSV. SIGINT or SIGTERM kills that report and ends the export by the
// signal. Verified by kit/problem/tests/problem_export_test.cpp.
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "build_state.hpp"
#include "cli.hpp"
#include "commands.hpp"
#include "export_input.hpp"
#include "file_write.hpp"
#include "process_runner.hpp"
#include "stop_signal.hpp"
#include "text.hpp"

namespace fs = std::filesystem;

namespace {

int fail(const std::string& error) {
    std::fprintf(stderr, "treekit export: %s\n", error.c_str());
    return code(exit_code::usage);
}

bool ends_in_zip(const std::string& out) {
    return out.size() > 4 && out.compare(out.size() - 4, 4, ".zip") == 0;
}

// Whether the package goes into a zip archive: a Kattis OUT ending in .zip, or `all --zip`.
// False with `error` for what has no archive: CMS imports a task from a folder alone.
bool zip_wanted(const std::string& format,
                const std::string& out,
                bool zip_flag,
                bool& zip,
                std::string& error) {
    if (zip_flag && format != "all")
        return error =
                   "--zip is for `all` (its Kattis package as kattis/SHORT.zip); `kattis` "
                   "writes an archive when OUT ends in .zip",
               false;
    if (format == "cms" && ends_in_zip(out))
        return error = "cms: " + out +
                       ": CMS imports a task from its folder (cmsImportTask DIR), never from "
                       "an archive; give OUT without .zip",
               false;
    zip = zip_flag || (format == "kattis" && ends_in_zip(out));
    return true;
}

// OUT/csv and OUT/page of `all` (the page with the statement's PDF it links), into the staged
// folder.
bool write_csv_and_page(const problem& p,
                        const std::string& statement_pdf,
                        const std::string& staged,
                        std::string& error) {
    run_options o;
    o.wall_seconds = 24 * 3600;  // each tool run inside has its own deadline
    o.capture_bytes = std::size_t{1} << 20;
    const run_outcome r = run_program({self_path(), "report", "--export", "csv", staged + "/csv",
                                       "--points", points_argument(p), tests_dir(p)},
                                      "", o);
    if (!r.exited_ok())
        return error = "the report's CSV failed (" + how_it_ended(r, o) +
                       "): " + std::string(first_line(r.err)),
               false;
    std::string page;
    std::error_code ec;
    if (!read_file(p.dir + "/report.html", page))
        return error = p.dir + "/report.html is missing (run treekit build " + p.dir + ")", false;
    if (!fs::create_directory(staged + "/page", ec))
        return error = "cannot make " + staged + "/page: " + ec.message(), false;
    if (!statement_pdf.empty()) {
        std::string pdf;
        if (!read_file(statement_pdf, pdf)) return error = "cannot read " + statement_pdf, false;
        if (!replace_file(staged + "/page/statement.pdf", pdf, error)) return false;
    }
    return replace_file(staged + "/page/report.html", page, error);
}

bool write_package(const std::string& format,
                   const problem& p,
                   const package::package_input& in,
                   const std::string& out,
                   const package::package_options& o,
                   package::notes& said,
                   std::string& error) {
    if (format == "kattis") return package::write_kattis_package(in, out, error, o, &said);
    if (format == "cms") return package::write_cms_package(in, out, error, o, &said);
    return package::write_all_packages(
        in, out, error, o,
        [&p, &in](const std::string& staged, std::string& e) {
            return write_csv_and_page(p, in.statement_pdf, staged, e);
        },
        &said);
}

}  // namespace

int export_command(int argc, char** argv) {
    start_command();
    CLI::App app{
        "Writes the package a judge system takes whole from a built problem folder into OUT, "
        "which must not exist: `kattis` a Kattis problem package (one zip archive when OUT ends "
        "in .zip), `cms` a CMS task folder (Italian format), `all` both plus the report's CSV "
        "and the page, in OUT/kattis, OUT/cms, OUT/csv and OUT/page.\n"
        "Exit status: 0 written, 2 refused (DIR not built or changed since, OUT exists, a bad "
        "problem.yaml) or a file error.",
        "treekit export"};
    std::string format, dir, out;
    app.add_option("FORMAT", format, "kattis, cms or all")
        ->required()
        ->check(CLI::IsMember({"kattis", "cms", "all"}));
    package::package_options options;
    app.add_flag("--canonical", options.canonical,
                 "write a test not in canonical form canonically instead of refusing it");
    bool zip_flag = false;
    app.add_flag("--zip", zip_flag,
                 "with all: the Kattis package as the zip archive OUT/kattis/SHORT.zip in place "
                 "of its folder");
    app.add_option("DIR", dir, "the problem folder, built")->required();
    app.add_option("OUT", out, "the new folder (or Kattis zip archive) to write")->required();
    int status = code(exit_code::ok);
    if (!parse_options(app, argc, argv, status)) return status;
    // A stop kills the report behind `all` and ends by the signal; the package's staged folder
    // left then is removed by the next export into the same parent.
    stop_cleanly_on_signals();
    problem p;
    std::string error;
    std::error_code ec;
    if (!zip_wanted(format, out, zip_flag, options.zip, error) || !read_problem(dir, p, error))
        return fail(error);
    if (fs::symlink_status(out, ec).type() != fs::file_type::not_found)
        return fail(out + (options.zip && format == "kattis"
                               ? " exists (the package goes into a new file)"
                               : " exists (the package goes into a new folder)"));
    if (!own_folders_are_real(p, error)) return fail(error);
    // A package holds every secret test, answer and solution: never inside the folder, whose
    // statement goes to the contestants.
    const fs::path real_dir = fs::weakly_canonical(p.dir, ec),
                   real_out = fs::weakly_canonical(out, ec);
    if (!ec &&
        std::mismatch(real_dir.begin(), real_dir.end(), real_out.begin(), real_out.end()).first ==
            real_dir.end())
        return fail(out + " is inside the problem folder " + dir +
                    ": a package goes outside it (its tests, answers and solutions are secret)");
    package::package_input in;
    package::notes said;
    if (!export_input(p, in, error) || !write_package(format, p, in, out, options, said, error))
        return fail(error);
    std::printf("treekit export: wrote %s (%s): %zu samples, %zu tests, %zu solutions\n",
                out.c_str(), format.c_str(), in.samples.size(), in.tests.size(),
                in.solutions.size());
    for (const std::string& n : said) std::printf("note: %s\n", n.c_str());
    return code(finish_output("treekit export", exit_code::ok));
}
