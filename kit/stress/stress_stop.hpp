// Stop signals of stress, for both of its forms: SIGINT and SIGTERM set one flag (caught once,
// first thing in main), no new round starts, and every program stress has running is killed at
// once. The runs of stress's own threads (--solution) are killed by the kit's one stop
// (stop_signal.hpp, in its callback form: the groups the runner recorded, and any recorded
// later). The runs of the gates' worker processes are not in this process's records: the
// children of a worker (of every one of its threads) are listed in /proc/PID/task/TID/children,
// so their groups get SIGKILL (kill_child_groups); without /proc they end at their deadlines.
// Cost: one walk of /proc/PID/task per kill. Verified by kit/stress/tests (SIGTERM and SIGINT
// while a tool or a solution hangs).
#pragma once

#include <signal.h>
#include <sys/types.h>

// The signal that stopped stress, 0 until one came.
extern volatile sig_atomic_t stop_signal;

// Makes SIGINT and SIGTERM set stop_signal and kill every run this process has started.
void catch_stop_signals();

// SIGKILL to the process group of every child of process `pid` that leads its own group.
void kill_child_groups(pid_t pid);
