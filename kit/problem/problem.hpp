// A problem folder as treekit reads it: problem.yaml (the name, the limits, the points, the
// compile commands and the plan of the tests and samples), and where its parts live. Reading
// checks every field and names the bad one with what is accepted. Cost: one small file read.
// Verified by kit/problem/tests/problem_yaml_test.cpp and problem_build_test.cpp.
#pragma once

#include <string>
#include <utility>
#include <vector>

// One line of the plan: `NAME: COMMAND ARG...`.
struct plan_entry {
    std::string name;
    std::string line;                // the command as written, "gen chain 500 1"
    std::vector<std::string> words;  // its words
    bool sample = false;
    enum kind_t { gen, file, program } kind = gen;
    std::string text() const { return name + ": " + line; }  // for messages
};

struct problem {
    std::string dir;  // the folder, as given
    std::string name;
    std::string title, source, license;               // optional; for the exported packages
    double time_limit = 1;                            // CPU seconds per run
    int memory_limit = 256;                           // MiB per run
    std::vector<std::pair<std::string, int>> points;  // subtask, points; gate table order
    std::string compile_cpp = "c++ -std=c++17 -O2 -o {binary} {source}";
    std::string compile_c = "cc -O2 -o {binary} {source}";
    std::vector<plan_entry> plan;  // samples first, then the tests
};

// Reads DIR/problem.yaml into `p`; false with `error` set ("problem.yaml: points: ...").
bool read_problem(const std::string& dir, problem& p, std::string& error);

// A command of the report (a MISSING limit's `treekit gen chain 500 1`) in the plan's form, as
// a plan line takes it: `gen chain 500 1`.
std::string plan_form(const std::string& command);

// "full=30,binary=20,500=30,50=20", as judge and the report take --points.
std::string points_argument(const problem& p);

// The kit's version, a part of every cache key: the version number and a hash of this
// executable, so that a rebuilt kit makes everything again.
const char* kit_version();

// This program's own path (to run `treekit gen`, `treekit report`, `treekit judge`).
std::string self_path();

// Whether `name` may name a test: letters, digits, '-', '_', '.', at most 100, not first a '.',
// not ending in .out or .ans (the names of answers). Plan names are held to it when read, and
// so is every name read back from the cache.
bool fit_test_name(const std::string& name);

// The folders the build writes into (DIR/tests, DIR/.treekit): each is a real folder of DIR or
// absent; false with `error` when one is a symbolic link or another kind of file.
bool own_folders_are_real(const problem& p, std::string& error);

// Where things live in a problem folder.
inline std::string tests_dir(const problem& p) {
    return p.dir + "/tests";
}
inline std::string cache_dir(const problem& p) {
    return p.dir + "/.treekit";
}
