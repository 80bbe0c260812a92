// The kit's commands as functions, each taking its own argv (argv[0] the program, then the
// command's arguments): `treekit SUB ...` calls one with its arguments shifted, and each old
// name (gen_tree, testset_report, stress, judge) is a three-line main around one of them. Each
// speaks as `treekit SUB` in its help, its messages and the commands it suggests, whichever
// name started it. Their options, output and statuses are those documented in kit/README.md.
#pragma once

int gen_tree_command(int argc, char** argv);        // treekit gen (kit/gen_tree.cpp)
int testset_report_command(int argc, char** argv);  // treekit report (kit/testset_report.cpp)
int stress_command(int argc, char** argv);          // treekit stress (kit/stress/stress.cpp)
int judge_command(int argc, char** argv);           // treekit judge (kit/judge.cpp)
int init_command(int argc, char** argv);            // treekit init (kit/problem/)
int build_command(int argc, char** argv);           // treekit build (kit/problem/)
int export_command(int argc, char** argv);          // treekit export (kit/problem/)
int clean_command(int argc, char** argv);           // treekit clean (kit/problem/)
// treekit stress: a problem folder's solutions (treekit stress DIR, kit/problem/), or without a
// folder among the arguments stress_command's forms.
int stress_folder_command(int argc, char** argv);
