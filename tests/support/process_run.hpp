// Runs a tool as a child process on given input bytes, several at once if asked, and collects
// its output, its exit status or signal and its peak memory, through the kit's process runner.
// Every run sets the stack limit (8 MiB unless asked), so the runner starts it by fork and exec:
// its peak memory is then the larger of the tool's own and this process's resident size at the
// fork (a posix_spawn child would report this process's peak instead). Large inputs are kept out
// of this process's memory in anonymous in-memory files. Under a file-size limit standard output
// and standard error are such files too, so that the limit applies to the tool's writes.
// Cost: one fork and exec per run. Verified: the sanitizer build's planted faults end with
// sanitizer_status; the tools' own tests run every mode here (closed input, /dev/full, closed
// output, broken pipe, 16 KiB stack, file-size limit 0) and bound the peaks of hostile inputs.
#pragma once

#include <string>
#include <vector>

enum class stdin_mode { bytes, closed };
enum class stdout_mode { captured, dev_full, closed, broken_pipe };

struct process_options {
    stdin_mode in = stdin_mode::bytes;
    stdout_mode out = stdout_mode::captured;
    long stack_bytes = 8L << 20;  // the default 8 MiB stack
    long file_size_bytes = -1;    // RLIMIT_FSIZE for the files the child writes; -1: none
    int timeout_seconds = 20;     // then the child is killed and reported as SIGALRM
    bool fixed_layout = false;    // no environment, no address-space randomisation
};

struct process_result {
    std::string out;
    std::string err;  // on a failed start, the reason (and status 127)
    int status = -1;  // exit status; -1 when a signal ended the child
    int signal = 0;   // that signal; SIGALRM means the timeout
    long max_rss_kib = 0;
};

// Exit status a sanitizer report ends a child with (built into the sanitizer build's
// executables), distinct from every status a tool may give.
constexpr int sanitizer_status = 86;

// Runs `path` with no arguments on `input`.
process_result run_process(const std::string& path,
                           const std::string& input,
                           const process_options& opt = {});

// An anonymous in-memory file for standard input, filled piece by piece (`append`), so that a
// large input never has to be held in this process's memory, which a child's peak would show.
int memory_file(const std::string& content = "");
void append(int fd, const std::string& piece);
// Runs `path` with the memory file `input_fd` (read from its start) as standard input; the
// file stays open for further runs.
process_result run_process_on_file(const std::string& path,
                                   int input_fd,
                                   const process_options& opt = {});

// Runs each path on the same input, all at the same time; results in the order of `paths`.
std::vector<process_result> run_processes(const std::vector<std::string>& paths,
                                          const std::string& input,
                                          const process_options& opt = {});

// True when `s` is one decimal integer (optional '-', digits, no leading zero) and a newline.
bool is_integer_line(const std::string& s);
// `s` with bytes outside printable ASCII as \xNN, cut to `limit` bytes.
std::string escape_bytes(const std::string& s, std::size_t limit = 200);

// Path of a built tool by name ("gate_full"), in the build's tool directory.
std::string tool_path(const std::string& name);

// The names of the five tools: the gates in the order of the gate table, then the probe.
std::vector<std::string> all_tools();
