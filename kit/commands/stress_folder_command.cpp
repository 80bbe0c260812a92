// treekit stress: with a problem folder among the arguments, treekit stress [OPTIONS] DIR: its
// options (stress_cli.hpp) and the folder's stress (stress_folder, kit/problem/stress_folder.hpp:
// each solution of DIR on trees of the subtasks its expect line says it passes, against their
// gates, each first fault shrunk and saved with the judge command that reproduces it). Without
// a folder among the arguments it is the stress command of the rounds (stress_command); a help
// without a folder is both forms'. Exit status: 0 no fault, 1 a solution failed, 2 a usage or
// build error, 130/143 stopped. Cost: stress_folder's. Verified by
// kit/problem/tests/problem_stress_test.cpp.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "cli.hpp"
#include "commands.hpp"
#include "stop_signal.hpp"
#include "stress_cli.hpp"
#include "stress_folder.hpp"

namespace {

// Whether `path` is a folder that holds a problem.yaml.
bool is_problem_folder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::stat((path + "/problem.yaml").c_str(), &st) == 0;
}

// Whether the arguments name a problem folder (not as the value of --save or --tools): the
// folder's form. SEED, ROUNDS and MAXN are numbers, never such a folder.
bool names_a_folder(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i], before = i > 1 ? argv[i - 1] : "";
        if (a.empty() || a[0] == '-' || before == "--save" || before == "--tools") continue;
        if (is_problem_folder(a)) return true;
    }
    return false;
}

bool asks_for_help(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") return true;
    return false;
}

}  // namespace

int stress_folder_command(int argc, char** argv) {
    if (asks_for_help(argc, argv) && !names_a_folder(argc, argv)) {
        // Both forms' help: the folder's, then the rounds'.
        char help[] = "--help";
        char* folder_help[] = {argv[0], help, nullptr};
        int status = 0;
        stress_options o;
        std::string dir, out;
        parse_stress_folder_command_line(2, folder_help, o, dir, out, status);
        std::printf("\n");
        return stress_command(argc, argv);
    }
    if (!names_a_folder(argc, argv)) return stress_command(argc, argv);
    start_command();
    stop_on_signals();
    stress_options o;
    std::string dir, out;
    int status = 0;
    if (!parse_stress_folder_command_line(argc, argv, o, dir, out, status)) return status;
    return stress_folder(o, dir, out,
                         o.common.tools != own_directory(argv[0]) ? o.common.tools : "");
}
