// What a stop signal does in a kit command that asks for it: SIGINT, SIGTERM and SIGHUP kill
// every process group the runner has started and not yet reaped, all at once, remove every
// staged file and folder not yet renamed into place, and then end the command by the same
// signal, so that its caller sees it was stopped. The runner and the staged files record here
// what they start and create; every command records, only one that calls
// stop_cleanly_on_signals acts on a signal. A signal that was ignored when the command started
// (nohup) stays ignored. A command that reports what it found before it ends (stress) asks for
// the same stop with a callback instead of the re-raise: stop_on_signals_with(on_stop).
// Cost: a mutex and a set insertion per start and per staged file.
// Verified by kit/testset/tests/testset_report_test.cpp (a report stopped by SIGTERM and SIGINT
// leaves no tool running and no staged file behind), kit/lib/tests/kit_lib_test.cpp (the
// callback form kills the run in flight and one started later, and the command goes on) and the
// stress stop tests.
#pragma once

#include <sys/types.h>

#include <string>

// Installs the handlers and the thread that does the work of a stop. Call once, early.
void stop_cleanly_on_signals();

// The same stop for SIGINT and SIGTERM, but the command goes on and ends by itself: on_stop(sig)
// is called in the signal handler (so it must be async-signal-safe, e.g. set a sig_atomic_t),
// then the thread kills every recorded group and removes the staged paths, and from then on
// kills each group recorded later at once. Call once, early, instead of stop_cleanly_on_signals.
void stop_on_signals_with(void (*on_stop)(int));

// Brackets a start or a creation that a stop must not cut in two: while one is open, a stop
// waits for it to be recorded; once a stop has begun, opening one waits for the end.
class stop_guard {
public:
    stop_guard();
    ~stop_guard();
    stop_guard(const stop_guard&) = delete;
    stop_guard& operator=(const stop_guard&) = delete;
};

// The runner's groups: recorded when started (inside a stop_guard), forgotten before reaping.
void record_group(pid_t pid);
void forget_group(pid_t pid);

// Staged files and folders: recorded when created (inside a stop_guard), forgotten once renamed
// or removed.
void record_staged(const std::string& path, bool folder);
void forget_staged(const std::string& path);
