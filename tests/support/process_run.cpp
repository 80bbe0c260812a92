// Runs tools as child processes through in-memory files (see process_run.hpp).
#include "process_run.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "gate_table.hpp"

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

std::string slurp(int fd) {
    std::string s;
    if (fd < 0) return s;
    lseek(fd, 0, SEEK_SET);
    char buf[1 << 16];
    ssize_t got;
    while ((got = read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<std::size_t>(got));
    close(fd);
    return s;
}

// The sanitizers' options for a child: every report ends it with sanitizer_status. Options
// already in the environment stay, ours come last and so take effect.
void set_sanitizer_options() {
    const std::string ours = "exitcode=" + std::to_string(sanitizer_status);
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
        const char* old = std::getenv(name);
        std::string v = old && *old ? std::string(old) + ":" + ours : ours;
        if (std::string(name) == "UBSAN_OPTIONS") v += ":print_stacktrace=1";
        setenv(name, v.c_str(), 1);
    }
}

struct child {
    pid_t pid = -1;
    int out = -1;
    int err = -1;
};

// Starts `path` with `in` (an open memory file, read from its start) as standard input, or
// with standard input closed when opt.in says so.
child start(const std::string& path, int in, const process_options& opt) {
    child c;
    if (opt.in == stdin_mode::closed) in = -1;
    if (in >= 0) lseek(in, 0, SEEK_SET);
    if (opt.out == stdout_mode::captured) c.out = memory_file("");
    c.err = memory_file("");
    int pipe_end = -1;
    if (opt.out == stdout_mode::broken_pipe) {
        int pp[2];
        if (pipe2(pp, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        close(pp[0]);  // nobody will ever read it: a write gets EPIPE
        pipe_end = pp[1];
    }
    c.pid = fork();
    if (c.pid < 0) throw std::runtime_error("fork failed");
    if (c.pid == 0) {
        if (in >= 0) {
            dup2(in, 0);
        } else {
            close(0);
        }
        switch (opt.out) {
            case stdout_mode::captured:
                dup2(c.out, 1);
                break;
            case stdout_mode::dev_full: {
                const int full = open("/dev/full", O_WRONLY);
                if (full < 0) _exit(127);
                dup2(full, 1);
                break;
            }
            case stdout_mode::closed:
                close(1);
                break;
            case stdout_mode::broken_pipe:
                dup2(pipe_end, 1);
                break;
        }
        dup2(c.err, 2);
        const rlimit lim{static_cast<rlim_t>(opt.stack_bytes),
                         static_cast<rlim_t>(opt.stack_bytes)};
        setrlimit(RLIMIT_STACK, &lim);
        if (opt.file_size_bytes >= 0) {
            const rlimit fsize{static_cast<rlim_t>(opt.file_size_bytes),
                               static_cast<rlim_t>(opt.file_size_bytes)};
            setrlimit(RLIMIT_FSIZE, &fsize);
        }
        set_sanitizer_options();
        alarm(static_cast<unsigned>(opt.timeout_seconds));  // survives exec
        execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    if (pipe_end >= 0) close(pipe_end);
    return c;
}

process_result finish(const child& c) {
    int st = 0;
    rusage ru{};
    while (wait4(c.pid, &st, 0, &ru) < 0)
        if (errno != EINTR) throw std::runtime_error("wait4 failed");
    process_result r;
    r.out = slurp(c.out);
    r.err = slurp(c.err);
    r.max_rss_kib = ru.ru_maxrss;
    if (WIFEXITED(st)) {
        r.status = WEXITSTATUS(st);
    } else if (WIFSIGNALED(st)) {
        r.signal = WTERMSIG(st);
    }
    return r;
}

}  // namespace

process_result run_process(const std::string& path,
                           const std::string& input,
                           const process_options& opt) {
    const int in = memory_file(input);
    const process_result r = finish(start(path, in, opt));
    close(in);
    return r;
}

process_result run_process_on_file(const std::string& path,
                                   int input_fd,
                                   const process_options& opt) {
    return finish(start(path, input_fd, opt));
}

std::vector<process_result> run_processes(const std::vector<std::string>& paths,
                                          const std::string& input,
                                          const process_options& opt) {
    // One file each: children reading one file at once would share its offset.
    std::vector<int> inputs;
    std::vector<child> children;
    children.reserve(paths.size());
    for (const std::string& path : paths) {
        inputs.push_back(memory_file(input));
        children.push_back(start(path, inputs.back(), opt));
    }
    std::vector<process_result> results;
    results.reserve(paths.size());
    for (const child& c : children) results.push_back(finish(c));
    for (int fd : inputs) close(fd);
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
