// treekit SUB ...: the setter's one command. Looks SUB up in the table of subcommands and calls
// its function with the arguments after SUB (argv[0] stays the program, so each finds the tools
// beside it); `treekit --help` lists the table, `treekit --version` prints the project's version.
// Cost: nothing beyond the subcommand's own. Verified by
// kit/commands/tests/treekit_names_test.cpp.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli.hpp"
#include "commands.hpp"
#include "exit_status.hpp"

namespace {

// One row of the table; `run` has main's signature, and main returns its result unchanged as the
// exit status.
struct subcommand {
    const char* name;
    const char* synopsis;
    const char* summary;
    int (*run)(int, char**);
};

// Rows are printed in this order by the help, --subcommands and the unknown-subcommand error, so a
// new row is listed and dispatched with no other edit. The stress row goes through
// stress_folder_command, which itself hands over to stress_command when no argument names a
// problem folder.
const subcommand subcommands[] = {
    {"init", "DIR", "write a new problem folder: problem.yaml, a plan, a sample, a solution",
     init_command},
    {"build", "[OPTIONS] DIR", "make the tests, answers, compiled solutions, verdicts and page",
     build_command},
    {"export", "kattis|cms|all DIR OUT",
     "write a built problem folder as the package a judge system takes", export_command},
    {"clean", "DIR", "remove what the build made, and nothing else", clean_command},
    {"gen", "FAMILY N SEED [LABELS]", "write one seeded tree", gen_tree_command},
    {"report", "[OPTIONS] TESTDIR", "check and report on a test set", testset_report_command},
    {"stress", "[OPTIONS] DIR | SEED ROUNDS [MAXN]",
     "stress a problem folder's solutions, the gates or one solution on random trees",
     stress_folder_command},
    {"judge", "[OPTIONS] TESTDIR SOLUTION...", "judge solutions per subtask", judge_command},
};

void print_help(std::FILE* to) {
    std::fprintf(to,
                 "Usage: treekit SUBCOMMAND [ARGS]...\n"
                 "The setter's kit of the tree coverage-sum task: one folder per problem, one "
                 "command to build it.\n\nSubcommands:\n");
    // The widths fit the longest entries: stress's synopsis takes 34 of 35 columns. A longer one
    // would not be cut but would push its summary out of line.
    for (const subcommand& s : subcommands)
        std::fprintf(to, "  %-8s %-35s %s\n", s.name, s.synopsis, s.summary);
    std::fprintf(to,
                 "\nOptions:\n  -h, --help     print this help and exit\n"
                 "  --version      print the version and exit\n"
                 "  --subcommands  print the subcommands, one a line: NAME, a tab, what it "
                 "does\n\n"
                 "`treekit SUBCOMMAND --help` describes each. Exit status: the subcommand's; 2 "
                 "for an unknown subcommand.\n");
}

}  // namespace

int main(int argc, char** argv) {
    // Subcommands such as gen_tree_command call this again, so it has to bear a second call in one
    // process.
    start_command();
    // No argument and an empty one both become "", which matches no option or row and ends in the
    // usage error below.
    const std::string first = argc > 1 ? argv[1] : "";
    if (first == "--help" || first == "-h") {
        print_help(stdout);
        return code(finish_output("treekit", exit_code::ok));
    }
    if (first == "--subcommands") {
        // The names test cuts each line at its first tab, so a name must not contain one.
        for (const subcommand& s : subcommands) std::printf("%s\t%s\n", s.name, s.summary);
        return code(finish_output("treekit", exit_code::ok));
    }
    if (first == "--version") {
        std::printf("treekit %s\n", TREEKIT_VERSION);
        return code(finish_output("treekit", exit_code::ok));
    }
    for (const subcommand& s : subcommands) {
        if (first != s.name) continue;
        // For `treekit gen chain 5 1`, argc is 5 and the subcommand gets 4 arguments: treekit,
        // chain, 5, 1.
        std::vector<char*> args{argv[0]};
        for (int i = 2; i < argc; ++i) args.push_back(argv[i]);
        // Keeps main's guarantee that argv[argc] is null; the terminator is not counted in argc -
        // 1.
        args.push_back(nullptr);
        return s.run(argc - 1, args.data());
    }
    if (first.empty())
        std::fprintf(stderr, "treekit: a subcommand is needed\n");
    else
        std::fprintf(stderr, "treekit: unknown subcommand '%s'\n", first.c_str());
    std::fprintf(stderr, "The subcommands:");
    for (const subcommand& s : subcommands) std::fprintf(stderr, " %s", s.name);
    std::fprintf(stderr, "\nRun with --help for more information.\n");
    return code(exit_code::usage);
}
