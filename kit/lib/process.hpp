// Runs a program as a child process with fork and exec (never through a shell), standard
// input from a file and standard output and error captured. Cost: one process start plus the
// program's own run. Verified through the report and stress tests in kit/tests.
#pragma once

#include <string>
#include <vector>

struct run_result {
    std::string out;
    std::string err;
    int status = -1;  // exit status, -1 when the program ended by a signal
    int signal = 0;   // the signal that ended it, 0 when it exited
};

// Runs the program at path argv[0] (no search of PATH) with arguments argv[1..]; its standard
// input is the file at in_path, read from its start. SIGALRM ends it after timeout_seconds.
// A program that cannot be started exits with status 127 and a line on its standard error.
run_result run_program(const std::vector<std::string>& argv,
                       const std::string& in_path,
                       unsigned timeout_seconds = 120);

// "exit 0", "exit 1", "signal 9": how a run ended.
std::string how_it_ended(const run_result& r);
