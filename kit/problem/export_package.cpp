// treekit export's work (export_package.hpp). Cost: one read of each test and solution and the
// writes; `all` also runs the report on the tests for the CSV. Verified by
// kit/problem/tests/problem_export_test.cpp.
#include "export_package.hpp"

#include <algorithm>
#include <filesystem>

#include "build_state.hpp"
#include "export_input.hpp"
#include "file_write.hpp"
#include "process_runner.hpp"
#include "text.hpp"

namespace fs = std::filesystem;

namespace {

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

bool export_package(const std::string& format,
                    const problem& p,
                    const std::string& out,
                    const package::package_options& options,
                    package::package_input& in,
                    package::notes& said,
                    std::string& error) {
    std::error_code ec;
    if (fs::symlink_status(out, ec).type() != fs::file_type::not_found)
        return error = out + (options.zip && format == "kattis"
                                  ? " exists (the package goes into a new file)"
                                  : " exists (the package goes into a new folder)"),
               false;
    if (!own_folders_are_real(p, error)) return false;
    // A package holds every secret test, answer and solution: never inside the folder, whose
    // statement goes to the contestants.
    const fs::path real_dir = fs::weakly_canonical(p.dir, ec),
                   real_out = fs::weakly_canonical(out, ec);
    if (!ec &&
        std::mismatch(real_dir.begin(), real_dir.end(), real_out.begin(), real_out.end()).first ==
            real_dir.end())
        return error = out + " is inside the problem folder " + p.dir +
                       ": a package goes outside it (its tests, answers and solutions are secret)",
               false;
    return export_input(p, in, error) && write_package(format, p, in, out, options, said, error);
}
