// Stop signals of stress, for both of its forms: SIGINT and SIGTERM set one flag (caught once,
// first thing in main), no new round starts, and every program stress has running is killed at
// once: each run by the process runner leads a process group of its own, and the children of
// a process (of every one of its threads) are listed in /proc/PID/task/TID/children, so their
// groups get SIGKILL. Without /proc nothing is killed and the runs end at their deadlines.
// Cost: one walk of /proc/PID/task per kill. Verified by kit/stress/tests (SIGTERM and SIGINT
// while a tool or a solution hangs).
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <atomic>
#include <thread>

// The signal that stopped stress, 0 until one came.
extern volatile sig_atomic_t stop_signal;

// Makes SIGINT and SIGTERM set stop_signal.
void catch_stop_signals();

// SIGKILL to the process group of every child of process `pid` that leads its own group.
void kill_child_groups(pid_t pid);

// While it lives, a thread that waits for stop_signal and, once it is set, kills the groups
// of this process's children every 10 ms (runs that start after the signal go too).
class stop_killer {
public:
    stop_killer();
    ~stop_killer();
    stop_killer(const stop_killer&) = delete;
    stop_killer& operator=(const stop_killer&) = delete;

private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};
