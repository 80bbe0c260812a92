// time_tools: times programs as whole processes on one input file, side by side.
//
//   time_tools [-r RUNS] [-w WARMUPS] [-m guard|bound|any] [-s NAME=RUNS]... [-a NAME,...]...
//              [-e NAME=TEXT]... INPUT NAME=PROGRAM...
//
// Each program is started with fork and exec (no shell, no arguments), standard input read from
// INPUT and standard output captured. After WARMUPS untimed runs of each (default 1), the
// programs take turns RUNS times (default 21; -s sets one program's count), each round starting
// one program further on, so drift in the machine's speed reaches all of them alike. A run is
// timed from just before fork to the end of wait4 on the monotonic clock; its peak memory is
// wait4's ru_maxrss. Prints one line per program, in the order given:
//
//   NAME MEDIAN_NS PEAK_RSS_KIB RUNS OUTPUT
//
// (OUTPUT: the program's standard output with its final newline removed.) Stops with status 3
// and a message on standard error when a run does not exit with status 0, when a program does
// not print the same output on every run, when the programs of one -a group print different
// outputs, or when a program's output is not the -e TEXT given for it. Status 2: bad usage.
//
// ru_maxrss of a forked child starts at the resident size of its parent at the fork, so this
// program is linked statically and keeps itself small. A peak that is not above the timer's own
// peak (VmHWM) might be the timer's rather than the program's: -m guard (the default) stops
// with status 3 on such a peak; -m bound reports it as the timer's own peak, which bounds the
// program's from above, and says so on standard error; -m any reports it as it is (for builds
// where the timer cannot be small, such as sanitizer builds).
// Cost: RUNS + WARMUPS processes per program, plus its small fixed buffers.
// Verified: by hand against GNU time (peak memory) and against shell timing loops (medians);
// the smoke test runs it on the sample input with an agreement group and an expected output.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

struct program {
    std::string name;
    std::string path;
    int runs = -1;  // -1 until set: the default count
    std::vector<int64_t> ns;
    long peak_kib = 0;
    bool has_output = false;
    std::string output;
    bool has_expected = false;
    std::string expected;
};

struct run_result {
    int64_t ns = 0;
    long rss_kib = 0;
    std::string output;
};

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "time_tools: %s%s\n", what, detail.c_str());
    std::exit(3);
}

[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr,
                 "time_tools: %s\n"
                 "usage: time_tools [-r RUNS] [-w WARMUPS] [-m guard|bound|any] [-s NAME=RUNS]... "
                 "[-a NAME,NAME,...]... [-e NAME=TEXT]... INPUT NAME=PROGRAM...\n",
                 why);
    std::exit(2);
}

int64_t now_ns() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Splits "NAME=REST" at its first '='; false when there is none or NAME is empty.
bool split_pair(const char* arg, std::string& name, std::string& rest) {
    const char* eq = std::strchr(arg, '=');
    if (eq == nullptr || eq == arg) return false;
    name.assign(arg, eq);
    rest.assign(eq + 1);
    return true;
}

bool parse_count(const std::string& s, int& value) {
    if (s.empty() || s.size() > 6) return false;
    value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value >= 1;
}

program* find(std::vector<program>& programs, const std::string& name) {
    for (program& p : programs) {
        if (p.name == name) return &p;
    }
    return nullptr;
}

// Runs `p` once with standard input from `input`; stops the whole bench unless it exits 0.
run_result run_once(const program& p, const char* input) {
    const int in = open(input, O_RDONLY | O_CLOEXEC);
    if (in < 0) fail("cannot open ", input);
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) fail("pipe failed", "");

    run_result r;
    const int64_t start = now_ns();
    const pid_t pid = fork();
    if (pid < 0) fail("fork failed", "");
    if (pid == 0) {
        if (dup2(in, 0) < 0 || dup2(out[1], 1) < 0) _exit(126);
        char* const argv[] = {const_cast<char*>(p.path.c_str()), nullptr};
        execv(argv[0], argv);
        _exit(127);
    }
    close(out[1]);
    char chunk[512];
    for (;;) {
        const ssize_t got = read(out[0], chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        if (r.output.size() < 4096) r.output.append(chunk, static_cast<size_t>(got));
    }
    int status = 0;
    rusage usage_of_child;
    while (wait4(pid, &status, 0, &usage_of_child) < 0) {
        if (errno != EINTR) fail("wait4 failed", "");
    }
    r.ns = now_ns() - start;
    close(out[0]);
    close(in);

    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        const std::string how = WIFEXITED(status)
                                    ? "exited with status " + std::to_string(WEXITSTATUS(status))
                                    : "ended by signal " + std::to_string(WTERMSIG(status));
        fail("", p.name + " (" + p.path + ") " + how + " on " + input);
    }
    r.rss_kib = usage_of_child.ru_maxrss;
    if (!r.output.empty() && r.output.back() == '\n') r.output.pop_back();
    return r;
}

void record(program& p, const run_result& r, const char* input, bool timed) {
    if (!p.has_output) {
        p.output = r.output;
        p.has_output = true;
    } else if (r.output != p.output) {
        fail("", p.name + " printed '" + r.output + "' after '" + p.output + "' on " + input);
    }
    p.peak_kib = std::max(p.peak_kib, r.rss_kib);
    if (timed) p.ns.push_back(r.ns);
}

// This process's peak resident size in KiB (VmHWM), or -1 when it cannot be read.
long own_peak_kib() {
    const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char text[4096];
    const ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0) return -1;
    text[got] = '\0';
    const char* line = std::strstr(text, "VmHWM:");
    return line == nullptr ? -1 : std::strtol(line + 6, nullptr, 10);
}

// What to do with a peak that is not above the timer's own (see the top of this file).
enum class peak_mode { guard, bound, any };

int64_t median(std::vector<int64_t> v) {
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 == 1 ? v[m] : (v[m - 1] + v[m]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 21, warmups = 1;
    peak_mode peaks = peak_mode::guard;
    std::vector<std::pair<std::string, int>> run_counts;
    std::vector<std::pair<std::string, std::string>> expectations;
    std::vector<std::vector<std::string>> groups;
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        const std::string flag = argv[i];
        if (flag.size() != 2 || std::strchr("rwmsea", flag[1]) == nullptr) usage("unknown option");
        if (i + 1 >= argc) usage("missing value after an option");
        const char* value = argv[++i];
        std::string name, rest;
        if (flag == "-r") {
            if (!parse_count(value, runs)) usage("bad -r");
        } else if (flag == "-w") {
            if (std::strcmp(value, "0") == 0) {
                warmups = 0;
            } else if (!parse_count(value, warmups)) {
                usage("bad -w");
            }
        } else if (flag == "-m") {
            if (std::strcmp(value, "guard") == 0) {
                peaks = peak_mode::guard;
            } else if (std::strcmp(value, "bound") == 0) {
                peaks = peak_mode::bound;
            } else if (std::strcmp(value, "any") == 0) {
                peaks = peak_mode::any;
            } else {
                usage("bad -m");
            }
        } else if (flag == "-s") {
            int count = 0;
            if (!split_pair(value, name, rest) || !parse_count(rest, count)) usage("bad -s");
            run_counts.emplace_back(name, count);
        } else if (flag == "-e") {
            if (!split_pair(value, name, rest)) usage("bad -e");
            expectations.emplace_back(name, rest);
        } else if (flag == "-a") {
            std::vector<std::string> group;
            std::string s = value;
            for (size_t from = 0;;) {
                const size_t comma = s.find(',', from);
                group.push_back(s.substr(from, comma - from));
                if (comma == std::string::npos) break;
                from = comma + 1;
            }
            groups.push_back(group);
        } else {
            usage("unknown option");
        }
    }
    if (i >= argc) usage("missing INPUT");
    const char* input = argv[i++];
    std::vector<program> programs;
    for (; i < argc; ++i) {
        program p;
        if (!split_pair(argv[i], p.name, p.path)) usage("expected NAME=PROGRAM");
        if (find(programs, p.name) != nullptr) usage("a NAME is given twice");
        programs.push_back(p);
    }
    if (programs.empty()) usage("no program to time");
    for (const auto& [name, count] : run_counts) {
        program* p = find(programs, name);
        if (p == nullptr) usage("-s names no program");
        p->runs = count;
    }
    for (const auto& [name, text] : expectations) {
        program* p = find(programs, name);
        if (p == nullptr) usage("-e names no program");
        p->has_expected = true;
        p->expected = text;
    }
    for (const auto& group : groups) {
        for (const std::string& name : group) {
            if (find(programs, name) == nullptr) usage("-a names no program");
        }
    }
    int rounds = 0;
    for (program& p : programs) {
        if (p.runs < 0) p.runs = runs;
        p.ns.reserve(static_cast<size_t>(p.runs));
        rounds = std::max(rounds, p.runs);
    }

    for (int w = 0; w < warmups; ++w) {
        for (program& p : programs) record(p, run_once(p, input), input, false);
    }
    const size_t count = programs.size();
    for (int round = 0; round < rounds; ++round) {
        for (size_t k = 0; k < count; ++k) {
            program& p = programs[(static_cast<size_t>(round) + k) % count];
            if (static_cast<int>(p.ns.size()) < p.runs) record(p, run_once(p, input), input, true);
        }
    }

    const long own_kib = peaks == peak_mode::any ? 0 : own_peak_kib();
    if (own_kib < 0) fail("cannot read this process's own peak memory", "");
    for (program& p : programs) {
        if (peaks == peak_mode::any || p.peak_kib > own_kib) continue;
        if (peaks == peak_mode::guard) {
            fail("", "the peak memory of " + p.name + " (" + std::to_string(p.peak_kib) +
                         " KiB) is not above the timer's own (" + std::to_string(own_kib) +
                         " KiB): it cannot be told from the timer's");
        }
        p.peak_kib = own_kib;
        std::fprintf(stderr,
                     "time_tools: the peak memory of %s is at most %ld KiB (the timer's own)\n",
                     p.name.c_str(), own_kib);
    }
    for (const program& p : programs) {
        if (p.has_expected && p.output != p.expected) {
            fail("",
                 p.name + " printed '" + p.output + "', expected '" + p.expected + "' on " + input);
        }
    }
    for (const auto& group : groups) {
        const program* first = find(programs, group[0]);
        for (const std::string& name : group) {
            const program* p = find(programs, name);
            if (p->output != first->output) {
                fail("DISAGREEMENT: ", first->name + " printed '" + first->output + "' but " +
                                           p->name + " printed '" + p->output + "' on " + input);
            }
        }
    }
    for (const program& p : programs) {
        std::printf("%s %lld %ld %d %s\n", p.name.c_str(), static_cast<long long>(median(p.ns)),
                    p.peak_kib, p.runs, p.output.c_str());
    }
    return std::fflush(stdout) == 0 ? 0 : 2;
}
