// The kit's one stop: what SIGINT and SIGTERM (and, for a command that ends at once, SIGHUP) do
// in every kit command. It comes in two forms.
//   - A command that ends at once (report, export, build: stop_cleanly_on_signals): every
//     process the runner has running gets SIGTERM, and SIGKILL a second later if it is still
//     there; no run or staged file is started meanwhile; every staged file and folder not yet
//     renamed into place is removed; then the command ends by the same signal, or, given its
//     name, says "NAME: stopped by SIGTERM" and exits 128 + the signal.
//   - A command that ends by itself and says what it found (judge, stress: stop_on_signals):
//     stop_signal is set, every process the runner has running is killed (SIGKILL) at once, and
//     so is each one started later; the command reads stop_signal and ends itself.
// The processes are those the process runner lists (process_runner.hpp), its one record of the
// children it runs; staged files record here what they create. A signal that was ignored when
// the command started (nohup) stays ignored. The going-on form starts no thread, so a command
// that forks worker processes (stress) forks from a process of one thread; the ending form has
// one thread that does the stop's work outside the handler.
// Cost: a mutex and a set insertion per staged file; a stop O(runs + staged paths).
// Verified by kit/testset/tests/testset_report_test.cpp (a report stopped by SIGTERM and SIGINT
// leaves no tool running and no staged file behind), kit/lib/tests/kit_lib_test.cpp (the
// going-on form kills the run in flight and one started later, and the command goes on),
// kit/problem/tests/problem_build_test.cpp and the stress and judge stop tests.
#pragma once

#include <signal.h>

#include <atomic>
#include <string>

// The signal that stopped the command, 0 until one came. Set in the handler, read by every
// thread: an atomic that needs no lock is safe in both.
extern std::atomic<int> stop_signal;

// The ending form, ending by the same signal. Call once, early.
void stop_cleanly_on_signals();
// The ending form for `command` ("treekit build"): it says "COMMAND: stopped by SIGTERM" on
// standard error and exits 128 + the signal.
void stop_cleanly_on_signals(const char* command);
// The going-on form, for SIGINT and SIGTERM. Call once, early; a process forked later keeps it.
void stop_on_signals();

// Passes `status` through, unless a stop has begun: in the ending form the stop then ends the
// process, so that a step the stop cut short is not taken for the command's outcome.
int unless_stopped(int status);

// Whether a stop has begun (for the runner: a run listed after it is killed at once).
bool stop_began();

// Brackets a creation that a stop must not cut in two (a staged file and its record; a start
// of the runner and its listing): while one is open, the ending form's stop waits for it; once
// that stop has begun, opening one waits for the end. The going-on form never waits.
class stop_guard {
public:
    stop_guard();
    ~stop_guard();
    stop_guard(const stop_guard&) = delete;
    stop_guard& operator=(const stop_guard&) = delete;
};

// Staged files and folders: recorded when created (inside a stop_guard), forgotten once renamed
// or removed.
void record_staged(const std::string& path, bool folder);
void forget_staged(const std::string& path);
