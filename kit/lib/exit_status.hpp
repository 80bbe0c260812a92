// The exit statuses of the kit's commands (exit_code), one name for each meaning (as a build tool
// names its own), so that no command spells a bare number. Every command's reference in
// kit/README.md lists which of them it uses. Header only; nothing to verify beyond the commands'
// tests, which check each status where it arises.
#pragma once

#include <csignal>

enum class exit_code : int {
    ok = 0,      // the work is done and nothing is wrong
    not_ok = 1,  // the work is done and found something wrong: a test not ok, a fault, a miss
    // The work could not be done as asked. One status for three causes, each named by its one
    // line on standard error: a usage error (a bad argument or option), a file that cannot be
    // read or written, and lost output (standard output closed, full or a broken pipe).
    usage = 2,
    file_error = 2,
    lost_output = 2,
    stopped_by_sigint = 128 + SIGINT,    // 130: stopped by Ctrl-C, after cleaning up
    stopped_by_sigterm = 128 + SIGTERM,  // 143: stopped by SIGTERM, after cleaning up
};

// The number a command returns from main for `s`.
constexpr int code(exit_code s) {
    return static_cast<int>(s);
}

// The status of a command stopped by the signal `sig` (SIGINT or SIGTERM): 128 + sig.
constexpr exit_code stopped_by(int sig) {
    return sig == SIGINT ? exit_code::stopped_by_sigint : exit_code::stopped_by_sigterm;
}
