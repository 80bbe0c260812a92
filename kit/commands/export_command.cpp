// treekit export [--canonical] [--zip] kattis|cms|all DIR OUT: its options and help, then the
// package a judge system takes whole, written from the built problem folder (export_package,
// kit/problem/export_package.hpp); `kattis` with an OUT ending in .zip writes the package as one
// zip archive; `all` writes OUT/kattis, OUT/cms, OUT/csv and OUT/page, with --zip the Kattis
// package as OUT/kattis/SHORT.zip. Exit status: 0 written, 2 refused (not built, stale, OUT
// exists, a bad problem.yaml, what the package refuses) or a file error. Cost: export_package's.
// SIGINT or SIGTERM kills the report behind `all` and ends the export by the signal. Verified by
// kit/problem/tests/problem_export_test.cpp.
#include <cstdio>
#include <string>

#include "cli.hpp"
#include "commands.hpp"
#include "export_package.hpp"
#include "stop_signal.hpp"

namespace {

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
    if (!zip_wanted(format, out, zip_flag, options.zip, error) || !read_problem(dir, p, error))
        return report_failure("treekit export", error);
    package::package_input in;
    package::notes said;
    if (!export_package(format, p, out, options, in, said, error))
        return report_failure("treekit export", error);
    std::printf("treekit export: wrote %s (%s): %zu samples, %zu tests, %zu solutions\n",
                out.c_str(), format.c_str(), in.samples.size(), in.tests.size(),
                in.solutions.size());
    for (const std::string& n : said) std::printf("note: %s\n", n.c_str());
    return code(finish_output("treekit export", exit_code::ok));
}
