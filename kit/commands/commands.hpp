// The kit's commands as functions, each taking its own argv (argv[0] the program, then the
// command's arguments): `treekit SUB ...` calls one with its arguments shifted, and each old
// name (gen_tree, testset_report, stress, judge) is a three-line main around one of them. Each
// speaks as `treekit SUB` in its help, its messages and the commands it suggests, whichever
// name started it. Their options, output and statuses are those documented in kit/README.md.
#pragma once

// Each is in this folder, in the file named after its subcommand (gen_command.cpp, ...), with
// its options and help; its work is in the libraries below.
int gen_tree_command(int argc, char** argv);        // treekit gen
int testset_report_command(int argc, char** argv);  // treekit report
int stress_command(int argc, char** argv);          // treekit stress SEED ROUNDS [MAXN]
int judge_command(int argc, char** argv);           // treekit judge
int init_command(int argc, char** argv);            // treekit init
int build_command(int argc, char** argv);           // treekit build
int export_command(int argc, char** argv);          // treekit export
int clean_command(int argc, char** argv);           // treekit clean
// treekit stress: a problem folder's solutions (treekit stress DIR), or without a folder among
// the arguments stress_command's forms.
int stress_folder_command(int argc, char** argv);
