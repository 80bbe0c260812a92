// Runs one of the tools as a process on given input bytes and collects what it did.
#pragma once

#include <string>

struct tool_run {
    std::string out;
    std::string err;
    int status = -1;  // exit status, or -1 when the process ended by a signal
    int signal = 0;   // the signal that ended it, 0 when it exited
};

struct run_options {
    bool stdin_closed = false;    // start the tool with descriptor 0 closed
    bool stdout_full = false;     // standard output on /dev/full
    long stack_bytes = 8L << 20;  // stack limit of the tool (the default 8 MiB)
    int timeout_seconds = 60;     // killed after this long (then signal is SIGKILL)
};

tool_run run_tool(const std::string& path, const std::string& input, const run_options& opt = {});

// Path of a built tool by name ("gate_full"), from the build's tool directory.
std::string tool_path(const std::string& name);
