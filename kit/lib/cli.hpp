// What the kit's commands share in their options, on CLI11: --help on standard output with
// status 0, --opt VALUE and --opt=VALUE, an unknown option or a bad value named with what is
// accepted and status 2; the options every command has (--tools, --jobs/-j, --timeout).
#pragma once

#include <CLI/CLI.hpp>
#include <string>

// What every kit command does first: standard descriptors that are closed are opened on
// /dev/null (guard_standard_descriptors), and SIGXFSZ is ignored, so that a write beyond the
// file-size limit fails with EFBIG and is reported instead of killing the command.
void start_command();

// The directory holding the running executable ("." when it cannot be found).
std::string own_directory(const char* argv0);

struct common_options {
    std::string tools;     // where the five tools are; default: own_directory
    int jobs = 0;          // 0 until parsed: every core
    double timeout = 120;  // seconds a tool may run
};

// Adds --tools DIR, --jobs/-j N (1..1024, default every core) and --timeout SECONDS (> 0).
void add_common_options(CLI::App& app, common_options& o, const char* argv0);

// Parses argv; on --help prints to standard output and returns 0 through `status`, on an error
// prints "COMMAND: what is wrong" and the usage to standard error and returns 2. True when the
// command should go on.
bool parse_options(CLI::App& app, int argc, char** argv, int& status);

// Prints "COMMAND: what is wrong" and the pointer to --help on standard error, for an argument
// that parsed but that the command refuses; returns 2, the status of a usage error.
int report_usage_error(const std::string& command, const std::string& what);

// True when `path` names a regular file this process may execute.
bool is_executable_file(const std::string& path);

// Checks that every tool of the gate table and the probe is an executable in o.tools; false
// with a message on standard error otherwise.
bool tools_present(const char* command, const common_options& o);
