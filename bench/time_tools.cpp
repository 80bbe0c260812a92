// time_tools: times programs as whole processes on one input file, side by side.
//
//   time_tools [-r RUNS] [-w WARMUPS] [-p PEAK_RSS] [-m guard|bound|any] [-s NAME=RUNS]...
//              [-a NAME,...]... [-e NAME=TEXT]... INPUT NAME=PROGRAM...
//
// Each program is run by the kit's process runner (no shell, no arguments), the bytes of INPUT
// on its standard input and its standard output captured, under a deadline of 120 s a run. After
// WARMUPS untimed runs of each (default 1), the programs take turns RUNS times (default 21; -s
// sets one program's count), each round starting one program further on, so drift in the
// machine's speed reaches all of them alike. A run's wall time, CPU time (user + system) and
// peak memory are the runner's: from its start to the end of wait4, and wait4's rusage. Prints
// one line per program, in the order given:
//
//   NAME MEDIAN_WALL_NS MEDIAN_CPU_NS PEAK_RSS_KIB RUNS OUTPUT
//
// (OUTPUT: the program's standard output with its final newline removed.) Stops with status 3
// and a message on standard error when a run does not exit with status 0 (a deadline or a
// signal included), when a program does not print the same output on every run, when the
// programs of one -a group print different outputs, or when a program's output is not the -e
// TEXT given for it. Status 2: bad usage or an unreadable INPUT.
//
// Peak memory: with -p, each program runs three more times under PEAK_RSS (bench/peak_rss, a tiny
// program that forks, so that the count is the program's own) and its peak is the largest of
// these. Without -p it is the largest ru_maxrss of the timed runs, and a child the runner starts
// shares the runner's memory until exec, so its count starts at this process's own peak
// (VmHWM): such a peak might be the timer's rather than the program's. -m guard (the default) stops
// with status 3 on such a peak; -m bound reports it as the timer's own peak, which bounds the
// program's from above, and says so on standard error; -m any reports it as it is (for builds where
// the timer cannot be small, such as sanitizer builds). Cost: RUNS + WARMUPS processes per program;
// INPUT held in memory once. Verified: by hand against GNU time (peak memory) and against shell
// timing loops (medians); the smoke test runs it on the sample input with an agreement group and an
// expected output.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "process_runner.hpp"

namespace {

struct program {
    std::string name;
    std::string path;
    int runs = -1;  // -1 until set: the default count
    std::vector<int64_t> ns;
    std::vector<int64_t> cpu_ns;
    long peak_kib = 0;
    bool has_output = false;
    std::string output;
    bool has_expected = false;
    std::string expected;
};

struct run_result {
    int64_t ns = 0;
    int64_t cpu_ns = 0;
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
                 "usage: time_tools [-r RUNS] [-w WARMUPS] [-p PEAK_RSS] [-m guard|bound|any] "
                 "[-s NAME=RUNS]... "
                 "[-a NAME,NAME,...]... [-e NAME=TEXT]... INPUT NAME=PROGRAM...\n",
                 why);
    std::exit(2);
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

std::vector<std::string> argv_of(const program& p, const std::string& peak_rss) {
    if (peak_rss.empty()) return {p.path};
    return {peak_rss, p.path};
}

// Runs `p` once on `input` (the bytes of the file named `input_name`); stops the whole bench
// unless it exits 0. With `peak_rss`, runs it under that wrapper and takes its peak from there.
run_result run_once(const program& p,
                    const std::string& input,
                    const char* input_name,
                    const std::string& peak_rss = "") {
    run_options options;
    options.wall_seconds = 120;
    options.capture_bytes = 4096;
    const run_outcome r = run_program(argv_of(p, peak_rss), input, options);
    if (!r.started || r.timed_out || r.exit_status != 0) {
        fail("", p.name + " (" + p.path + ") " + how_it_ended(r, options) + " on " + input_name);
    }
    run_result result;
    result.ns = static_cast<int64_t>(r.wall_seconds * 1e9);
    result.cpu_ns = static_cast<int64_t>(r.cpu_seconds * 1e9);
    result.rss_kib = static_cast<long>(r.peak_memory_bytes / 1024);
    result.output = r.out;
    if (!peak_rss.empty()) {
        // The wrapper's line is the last of standard error.
        const size_t at = r.err.rfind("peak_rss: ");
        if (at == std::string::npos) fail("", "no peak from " + peak_rss + " for " + p.name);
        result.rss_kib = std::strtol(r.err.c_str() + at + 10, nullptr, 10);
    }
    if (!result.output.empty() && result.output.back() == '\n') result.output.pop_back();
    return result;
}

// Checks the output of a run of `p`; a timed run adds its times and its peak.
void record(program& p, const run_result& r, const char* input, bool timed) {
    if (!p.has_output) {
        p.output = r.output;
        p.has_output = true;
    } else if (r.output != p.output) {
        fail("", p.name + " printed '" + r.output + "' after '" + p.output + "' on " + input);
    }
    if (!timed) return;
    p.ns.push_back(r.ns);
    p.cpu_ns.push_back(r.cpu_ns);
    p.peak_kib = std::max(p.peak_kib, r.rss_kib);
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
    guard_standard_descriptors();
    int runs = 21, warmups = 1;
    peak_mode peaks = peak_mode::guard;
    std::string peak_rss;
    std::vector<std::pair<std::string, int>> run_counts;
    std::vector<std::pair<std::string, std::string>> expectations;
    std::vector<std::vector<std::string>> groups;
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        const std::string flag = argv[i];
        if (flag.size() != 2 || std::strchr("rwpmsea", flag[1]) == nullptr) usage("unknown option");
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
        } else if (flag == "-p") {
            peak_rss = value;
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
    std::ifstream file(input, std::ios::binary);
    if (!file.is_open()) usage("cannot open INPUT");
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad()) usage("cannot read INPUT");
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
        p.cpu_ns.reserve(static_cast<size_t>(p.runs));
        rounds = std::max(rounds, p.runs);
    }

    for (int w = 0; w < warmups; ++w) {
        for (program& p : programs) record(p, run_once(p, bytes, input), input, false);
    }
    const size_t count = programs.size();
    for (int round = 0; round < rounds; ++round) {
        for (size_t k = 0; k < count; ++k) {
            program& p = programs[(static_cast<size_t>(round) + k) % count];
            if (static_cast<int>(p.ns.size()) < p.runs)
                record(p, run_once(p, bytes, input), input, true);
        }
    }

    if (!peak_rss.empty()) {
        for (program& p : programs) {
            p.peak_kib = 0;
            for (int k = 0; k < 3; ++k) {
                const run_result r = run_once(p, bytes, input, peak_rss);
                record(p, r, input, false);
                p.peak_kib = std::max(p.peak_kib, r.rss_kib);
            }
        }
        peaks = peak_mode::any;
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
        std::printf("%s %lld %lld %ld %d %s\n", p.name.c_str(),
                    static_cast<long long>(median(p.ns)), static_cast<long long>(median(p.cpu_ns)),
                    p.peak_kib, p.runs, p.output.c_str());
    }
    return std::fflush(stdout) == 0 ? 0 : 2;
}
