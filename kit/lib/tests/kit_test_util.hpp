// Helpers of the kit's tests: paths of the built commands, scratch directories, and running a
// command on given input bytes through the kit's own process runner. Verified by their use in
// the kit's tests.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "gate_table.hpp"
#include "process_runner.hpp"

namespace kit_test {

namespace fs = std::filesystem;

inline std::string bin(const std::string& name) {
    return std::string(KIT_BIN_DIR) + "/" + name;
}

#ifdef KIT_FIXTURE_DIR
inline std::string fixture_dir() {
    return KIT_FIXTURE_DIR;
}
#endif

inline std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream b;
    b << f.rdbuf();
    return b.str();
}

inline void spit(const std::string& path, const std::string& s) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << s;
}

// The outcome of a run that started and ended so, having printed `out` and `err` whole in `cpu`
// seconds: for the tests of what a run's end is called.
inline run_outcome ended_run(int exit_status,
                             int sig,
                             const std::string& out,
                             const std::string& err = "",
                             double cpu = 0.1) {
    run_outcome r;
    r.started = true;
    r.exit_status = exit_status;
    r.signal = sig;
    r.out = out;
    r.out_bytes = out.size();
    r.err = err;
    r.err_bytes = err.size();
    r.cpu_seconds = cpu;
    return r;
}

// A fresh empty directory, removed with everything in it when the object goes.
struct scratch_dir {
    std::string path;
    scratch_dir() {
        std::string t = (fs::temp_directory_path() / "kit-test-XXXXXX").string();
        path = mkdtemp(t.data()) ? t : "";
    }
    ~scratch_dir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// Runs argv with `input` on standard input and the default limits (a 120 s deadline, 64 KiB
// kept of each output).
inline run_outcome run(const std::vector<std::string>& argv,
                       const std::string& input = "",
                       const run_options& limits = {}) {
    return run_program(argv, input, limits);
}

// A tools directory holding links to the real tools, with `replaced` (if any) linked to the
// stand-in gate instead.
inline void tools_with_stand_in(const scratch_dir& d, const std::string& replaced) {
    std::vector<std::string> tools;
    for (const gate_constants& g : gate_table) tools.push_back(g.name);
    tools.push_back(probe_name);
    for (const std::string& t : tools)
        fs::create_symlink(t == replaced ? bin("stand_in_gate") : bin(t), d / t);
}

// Whether `text` holds `part`.
inline bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Where each cell of a printed table's `line` starts, in characters: at the line's start and
// after each run of two blanks or more (a cell holds single blanks only). Two lines of one
// table line up when these agree.
inline std::vector<std::size_t> cell_columns(const std::string& line) {
    std::vector<std::size_t> starts;
    std::size_t column = 0, blanks = 0;
    for (const char c : line) {
        if ((static_cast<unsigned char>(c) & 0xc0) == 0x80) continue;  // inside a character
        if (c == ' ') {
            ++blanks;
        } else {
            if (column == 0 || blanks >= 2) starts.push_back(column);
            blanks = 0;
        }
        ++column;
    }
    return starts;
}

// The first line of `text` that starts with `start` (without its newline), or "".
inline std::string line_starting(const std::string& text, const std::string& start) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, start.size(), start) == 0) return line;
    return "";
}

// The ways a command's standard output is lost, each with the reason the command names.
struct lost_output_way {
    stdout_target out;
    const char* reason;
};
inline const lost_output_way lost_output_ways[] = {
    {stdout_target::dev_full, "No space left on device"},
    {stdout_target::closed, "it is closed"},
    {stdout_target::broken_pipe, "Broken pipe"},
};

// Sets environment variables of this process (and so of the commands it runs) for a scope.
struct scoped_env {
    std::vector<std::string> names;
    scoped_env(std::initializer_list<std::pair<const char*, std::string>> vars) {
        for (const auto& v : vars) {
            setenv(v.first, v.second.c_str(), 1);
            names.push_back(v.first);
        }
    }
    ~scoped_env() {
        for (const std::string& n : names) unsetenv(n.c_str());
    }
};

// The files 0..count-1 of a CMS task in the order CMS's loader takes them: it names case i
// "%03d" and orders a subtask's cases by those names (from the loader's rule, not the kit's).
inline std::vector<std::size_t> cms_load_order(std::size_t count) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "%03zu", i);
        names.push_back(name);
    }
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return names[a] < names[b]; });
    return order;
}

}  // namespace kit_test
