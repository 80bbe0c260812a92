// Runs tools as child processes through the kit's process runner (see process_run.hpp).
#include "process_run.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "gate_table.hpp"
#include "process_runner.hpp"

int memory_file(const std::string& content) {
    const int fd = memfd_create("tool_io", MFD_CLOEXEC);
    if (fd < 0) throw std::runtime_error("memfd_create failed");
    append(fd, content);
    return fd;
}

void append(int fd, const std::string& piece) {
    for (std::size_t at = 0; at < piece.size();) {
        const ssize_t put = write(fd, piece.data() + at, piece.size() - at);
        if (put < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("write to memfd failed");
        }
        at += static_cast<std::size_t>(put);
    }
}

namespace {

// Kept of each of standard output and standard error: far more than any tool or sanitizer
// report prints, so that a capture is never cut.
constexpr std::size_t capture_limit = std::size_t{16} << 20;

// What a memory file holds, from its start, closing it.
std::string slurp(int fd) {
    std::string s;
    char buf[1 << 16];
    ssize_t got;
    off_t at = 0;
    while ((got = pread(fd, buf, sizeof buf, at)) > 0) {
        s.append(buf, static_cast<std::size_t>(got));
        at += got;
    }
    close(fd);
    return s;
}

// Runs `path` on `input_fd` (a memory file, read from its start) or, when it is -1, on `input`.
process_result run(const std::string& path,
                   int input_fd,
                   std::string_view input,
                   const process_options& opt) {
    run_options o;
    o.wall_seconds = opt.timeout_seconds;
    o.stack_bytes = static_cast<uint64_t>(opt.stack_bytes);
    o.fixed_layout = opt.fixed_layout;
    o.capture_bytes = capture_limit;
    if (opt.in == stdin_mode::closed) {
        o.in = stdin_source::closed;
    } else if (input_fd >= 0) {
        if (lseek(input_fd, 0, SEEK_SET) != 0) throw std::runtime_error("lseek failed");
        o.in = stdin_source::descriptor;
        o.in_fd = input_fd;
    }
    // A file-size limit applies to files only: then both outputs go to memory files.
    const bool to_files = opt.file_size_bytes >= 0;
    int out_file = -1, err_file = -1;
    if (to_files) {
        o.file_size_bytes = static_cast<uint64_t>(opt.file_size_bytes);
        err_file = memory_file();
        o.err_fd = err_file;
    }
    switch (opt.out) {
        case stdout_mode::captured:
            if (to_files) {
                out_file = memory_file();
                o.out = stdout_target::descriptor;
                o.out_fd = out_file;
            }
            break;
        case stdout_mode::dev_full:
            o.out = stdout_target::dev_full;
            break;
        case stdout_mode::closed:
            o.out = stdout_target::closed;
            break;
        case stdout_mode::broken_pipe:
            o.out = stdout_target::broken_pipe;
            break;
    }
    const run_outcome r = run_program({path}, input, o);
    process_result p;
    p.out = out_file >= 0 ? slurp(out_file) : r.out;
    p.err = err_file >= 0 ? slurp(err_file) : r.err;
    if (!r.started) {
        p.status = 127;
        p.err = r.start_error;
        return p;
    }
    p.status = r.exit_status;
    p.signal = r.timed_out ? SIGALRM : r.signal;
    p.max_rss_kib = static_cast<long>(r.peak_memory_bytes / 1024);
    return p;
}

}  // namespace

process_result run_process(const std::string& path,
                           const std::string& input,
                           const process_options& opt) {
    return run(path, -1, input, opt);
}

process_result run_process_on_file(const std::string& path,
                                   int input_fd,
                                   const process_options& opt) {
    return run(path, input_fd, {}, opt);
}

std::vector<process_result> run_processes(const std::vector<std::string>& paths,
                                          const std::string& input,
                                          const process_options& opt) {
    std::vector<process_result> results(paths.size());
#if defined(TREE_TOOLS_EMULATED)
    // Under a user-mode emulator a fork from a process with several threads can hang in the
    // emulator's own locks: one after another there.
    for (std::size_t i = 0; i < paths.size(); ++i) results[i] = run(paths[i], -1, input, opt);
    return results;
#endif
    // One thread each; the runner is safe to call from several at once.
    std::vector<std::thread> threads;
    threads.reserve(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i)
        threads.emplace_back([&, i] { results[i] = run(paths[i], -1, input, opt); });
    for (std::thread& t : threads) t.join();
    return results;
}

bool is_integer_line(const std::string& s) {
    std::size_t i = s.size() > 1 && s[0] == '-' ? 1 : 0;
    const std::size_t digits_end = s.size() - 1;
    if (s.empty() || s.back() != '\n' || i >= digits_end) return false;
    if (s[i] == '0' && (digits_end - i > 1 || i == 1)) return false;  // leading zero, "-0"
    for (; i < digits_end; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

std::string escape_bytes(const std::string& s, std::size_t limit) {
    std::string r;
    for (std::size_t i = 0; i < s.size() && i < limit; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            r += static_cast<char>(c);
        } else if (c == '\n') {
            r += "\\n";
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            r += hex;
        }
    }
    if (s.size() > limit) r += "...(" + std::to_string(s.size()) + " bytes)";
    return r;
}

std::string tool_path(const std::string& name) {
    return std::string(TOOLS_BIN_DIR) + "/" + name;
}

std::vector<std::string> all_tools() {
    std::vector<std::string> names;
    for (const gate_constants& g : gate_table) names.push_back(g.name);
    names.push_back(probe_name);
    return names;
}
