// What the kit's commands share in their options and their start, on CLI11: --help on standard
// output with status 0, --opt VALUE and --opt=VALUE, an unknown option or a bad value named with
// what is accepted and status 2; the options every command has (--tools, --jobs/-j,
// --timeout); the one rule for number options (finite, in a stated range, the error in words);
// the signal dispositions and standard descriptors every command starts with.
// Verified by kit/lib/tests/kit_lib_test.cpp and the commands' own tests (lost output with
// gen_tree and testset_report).
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>

#include "exit_status.hpp"

// What every kit command does first, once per process: SIGPIPE and SIGXFSZ are ignored, so that
// a reader gone away or a file-size limit shows as a failed write (reported, lost output)
// instead of ending the command; a closed standard output is opened read-only on /dev/null, so
// that its descriptor is not reused by a file the command opens and every write to it fails
// (the final flush reports the output lost, status 2); standard input and standard error, when
// closed, are opened on /dev/null (guard_standard_descriptors). The children the runner starts
// get SIGPIPE and SIGXFSZ back at their default action.
void start_command();

// The directory holding the running executable ("." when it cannot be found).
std::string own_directory(const char* argv0);

struct common_options {
    std::string tools;     // where the five tools are; default: own_directory
    int jobs = 0;          // 0 until parsed: every core
    double timeout = 120;  // seconds a tool may run
};

// The range of --timeout, in seconds.
constexpr double min_timeout = 0.001, max_timeout = 86400;

// Adds --tools DIR, --jobs/-j N (1..1024, default every core) and --timeout SECONDS
// (min_timeout..max_timeout).
void add_common_options(CLI::App& app, common_options& o, const char* argv0);

// The one rule for a number option or argument: a decimal number (digits, an optional fraction
// and exponent; no hexadecimal, no inf or nan), finite, within low..high. The command line and
// problem.yaml both read their numbers by it. The error is in words and names the value as given
// (escaped, '' when empty): "nan is not a number of seconds in 0.001..86400"; `unit` is what the
// number counts, in the plural ("seconds"). True with `value` set when the text is accepted.
bool parse_number_in(const std::string& text,
                     double low,
                     double high,
                     const std::string& unit,
                     double& value,
                     std::string& error);
// The same for a whole number: decimal digits with an optional sign, within low..high; leading
// zeros are decimal ("010" is ten): "0x10 is not a whole number of rounds in 1..1000000".
bool parse_whole_number_in(const std::string& text,
                           int64_t low,
                           int64_t high,
                           const std::string& unit,
                           int64_t& value,
                           std::string& error);
// The same for a whole number up to 2^64 - 1 (a seed, a count of rounds); with `unit` empty the
// error says what the number is no further: "-1 is not a whole number in 0..18446744073709551615".
bool parse_unsigned_number_in(const std::string& text,
                              uint64_t low,
                              uint64_t high,
                              const std::string& unit,
                              uint64_t& value,
                              std::string& error);
// Both for CLI11: add_option(...)->check(number_in(...)), add_option(...)->transform(
// whole_number_in(...)) (a transform, which hands CLI11 the value in plain digits: CLI11 reads a
// leading 0 as octal). CLI11 puts the option's name in front ("--timeout: nan is not a number of
// seconds in 0.001..86400").
CLI::Validator number_in(double low, double high, const std::string& unit);
CLI::Validator whole_number_in(int64_t low, int64_t high, const std::string& unit);
CLI::Validator unsigned_number_in(uint64_t low, uint64_t high, const std::string& unit);

// Parses argv; on --help prints to standard output, the usage line first, and returns 0 through
// `status` (2 when the help cannot be written: lost output), on an error prints "COMMAND: what is
// wrong" and the usage to standard error and returns 2. True when the command should go on.
bool parse_options(CLI::App& app, int argc, char** argv, int& status);

// Prints "COMMAND: what is wrong" and the pointer to --help on standard error, for an argument
// that parsed but that the command refuses; returns 2, the status of a usage error.
int report_usage_error(const std::string& command, const std::string& what);
// Prints "COMMAND: what went wrong" on standard error, for a step that failed (a file, a folder,
// the machine); returns 2, the status of a file error.
int report_failure(const std::string& command, const std::string& what);

// True when `path` names a regular file this process may execute.
bool is_executable_file(const std::string& path);

// The end of every command that writes standard output: flushes it and, when some of it was
// lost, writes "COMMAND: cannot write standard output: REASON" on standard error (REASON "it is
// closed" when the command started with it closed: flush_standard_output). Returns
// `status` when everything was written, else exit_code::lost_output.
exit_code finish_output(const char* command, exit_code status);

// The help texts' words for the set of gates, from the gate table: "four" (the number of gates
// in words, as "the four gates"), "full, binary, 500, 50" (the subtasks in table order) and
// "gate_full, gate_binary, gate_500, gate_50" (the gates' names).
std::string gate_count_word();
std::string number_word(int count);  // "four" for 4, digits above ten
std::string subtask_list();
std::string gate_list();
// The gate (index of gate_table) whose subtask is called `name` ("500"), or -1.
int gate_by_subtask(const std::string& name);

// Checks that every tool of the gate table and the probe is an executable in o.tools; false
// with a message on standard error otherwise.
bool tools_present(const char* command, const common_options& o);
