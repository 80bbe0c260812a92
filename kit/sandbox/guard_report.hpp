// The run guard's one report line on descriptor 3 (see run_guard.cpp for its forms), shared by
// the guard's parts.
#pragma once

constexpr int report_fd = 3;

// Writes the line; whichever process knows the run's end writes it, once.
void report(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Reports "setup ERRNO WHAT" and exits with status 125: the guard could not make the sandbox.
[[noreturn]] void setup_failed(const char* what);
