// treekit clean DIR: its options and help, then the clean (clean_folder,
// kit/problem/clean_folder.hpp: what the build made goes, a file changed since is kept and
// named) and the line that says what went. Exit status: 0 cleaned, 2 a usage or file error.
// Cost: clean_folder's. Verified by kit/problem/tests/problem_build_test.cpp and
// statement_test.cpp.
#include <cstdio>
#include <string>

#include "clean_folder.hpp"
#include "cli.hpp"
#include "commands.hpp"
#include "exit_status.hpp"
#include "text.hpp"

int clean_command(int argc, char** argv) {
    start_command();
    CLI::App app{
        "Removes what treekit build made in DIR and nothing else: the tests of its plan and "
        "their answers while they are as the build wrote them, DIR/report.html and "
        "DIR/statement.pdf while they are the build's, and DIR/.treekit but its uuid (the "
        "problem's identity in the packages). "
        "A file changed since the build is kept and named.\n"
        "Exit status: 0 cleaned, 2 a usage or file error (a build running, a link where the "
        "build writes).",
        "treekit clean"};
    std::string dir;
    app.add_option("DIR", dir, "the problem folder")->required();
    int status = code(exit_code::ok);
    if (!parse_options(app, argc, argv, status)) return status;
    cleaned c;
    std::string error;
    if (!clean_folder(dir, c, error)) return report_failure("treekit clean", error);
    if (!c.built) {
        std::printf("treekit clean: %s holds nothing treekit build made (no .treekit)\n",
                    dir.c_str());
        return code(finish_output("treekit clean", exit_code::ok));
    }
    std::printf("treekit clean: %s: removed %zu tests, %zu answers%s%s and .treekit%s", dir.c_str(),
                c.tests, c.answers, c.page ? ", report.html" : "",
                c.statement ? ", statement.pdf" : "", c.uuid ? " but its uuid" : "");
    if (!c.kept.empty()) std::printf("; kept %zu changed since the build:", c.kept.size());
    std::printf("\n");
    for (const std::string& k : c.kept) std::printf("  kept %s\n", display_name(k).c_str());
    return code(finish_output("treekit clean", exit_code::ok));
}
