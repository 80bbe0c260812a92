// treekit init DIR: its options and help, then the new problem folder (init_folder,
// kit/problem/init_folder.hpp: problem.yaml with a plan that reaches every limit of every
// subtask, the sample, an example solution and a statement) and the line that says so. Exit
// status 0, 2 a usage or file error. Cost: init_folder's (about a second). Verified by
// kit/problem/tests/problem_build_test.cpp.
#include <cstdio>
#include <string>
#include <vector>

#include "cli.hpp"
#include "commands.hpp"
#include "exit_status.hpp"
#include "init_folder.hpp"

int init_command(int argc, char** argv) {
    start_command();
    CLI::App app{
        "Writes a new problem folder into DIR (absent or empty): problem.yaml with a plan that "
        "reaches every limit of every subtask, samples/sample.txt, an example solution in "
        "solutions/ and statement/problem.en.tex.\nExit status: 0 written, 2 a usage or file "
        "error.",
        "treekit init"};
    std::string dir;
    app.add_option("DIR", dir, "the new problem folder")->required();
    int status = code(exit_code::ok);
    if (!parse_options(app, argc, argv, status)) return status;
    std::vector<std::string> plan;
    std::string error;
    if (!init_folder(dir, plan, error)) return report_failure("treekit init", error);
    std::printf(
        "treekit init: wrote %s: problem.yaml (%zu tests and the sample), "
        "solutions/sum.cpp, statement/problem.en.tex\n",
        dir.c_str(), plan.size());
    return code(finish_output("treekit init", exit_code::ok));
}
