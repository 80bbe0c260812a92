// What judge finds, as data: every run of every solution on every test, and per solution and
// subtask the verdict, so that the table, the JSON document and the page show the same thing.
// Header only, so that judge, which fills it, and publish, which shows it, share it without
// either needing the other's library. Verified through kit/judge/tests/judge_test.cpp and
// kit/publish/tests/publish_test.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class verdict { AC, WA, TLE, RTE, MLE, WALL };

// The verdict named `text` ("WA", "TLE", ...); false for another word.
bool parse_verdict(const std::string& text, verdict& v);

// "AC", "WA", "TLE", "RTE", "MLE", "WALL" (killed at the wall deadline, CPU under the limit).
inline const char* verdict_text(verdict v) {
    switch (v) {
        case verdict::AC:
            return "AC";
        case verdict::WA:
            return "WA";
        case verdict::TLE:
            return "TLE";
        case verdict::RTE:
            return "RTE";
        case verdict::MLE:
            return "MLE";
        case verdict::WALL:
            return "WALL";
    }
    return "?";
}

inline bool parse_verdict(const std::string& text, verdict& v) {
    for (verdict c :
         {verdict::AC, verdict::WA, verdict::TLE, verdict::RTE, verdict::MLE, verdict::WALL})
        if (text == verdict_text(c)) return v = c, true;
    return false;
}

struct solution_run {
    std::string solution;  // its NAME (file name)
    std::string test;      // the test's name
    verdict v = verdict::AC;
    std::string detail;  // WA: "expected 124, got 123"; RTE: "SIGSEGV", "exit 3",
                         // "output limit"; TLE: "killed at the wall deadline"; ...
    double cpu_seconds = 0;
    double wall_seconds = 0;
    uint64_t peak_memory_bytes = 0;
};

// A solution over the tests of a subtask (the samples never among them), or over the samples.
struct judge_cell {
    bool has_tests = false;       // the subtask holds some test
    bool passed = false;          // every one of its tests is AC
    verdict worst = verdict::AC;  // the worst verdict over its tests (AC < WA < RTE < MLE < TLE)
    double slowest_cpu = 0;       // the slowest CPU time over its tests
    std::string slowest_test;     // that test
    std::string worst_test;       // the first test with the worst verdict
    double worst_cpu = 0;         // the CPU time of that run
    double points = 0;            // with --points: the subtask's points when passed
};

struct expectation {
    std::string solution;
    std::vector<int> subtasks;  // gate indices it must pass (and fail every other)
    bool met = false;
    std::string why;  // not met: "brute passes full", "brute fails 500"
    // Met or not: the samples it fails that lie in a subtask it is expected to pass ("brute
    // fails the sample 00 (WA); samples score nothing"), or "".
    std::string warning{};
    bool has_otherwise = false;  // ...and fail each other subtask with this verdict
    verdict otherwise = verdict::WA;
};

struct time_margin {
    int gate = 0;
    bool has_pass = false;         // some solution expected to pass it ran
    double slowest_pass = 0;       // the slowest run of one expected to pass
    std::string slowest_pass_run;  // "model on 07"
    bool has_tle = false;
    double fastest_tle = 0;  // the fastest TLE of one expected to fail
    std::string fastest_tle_run;
};

struct judge_data {
    double time_limit = 1;  // seconds of CPU time
    double wall_limit = 3;  // seconds of wall time, at which a run is killed
    uint64_t memory_limit_mib = 0;
    uint64_t stack_limit_mib = 0;
    std::string memory_limit_by;  // "cgroup v2 (memory.max)", "cgroup v1
                                  // (memory.limit_in_bytes)" or "setrlimit (RLIMIT_AS)"
    std::string sandbox;          // the parts each run had: "namespaces (pid, mount, ...)"
    std::vector<std::string> sandbox_missing;    // each part missing and what that means
    std::vector<std::string> solutions;          // in the order given
    std::vector<solution_run> runs;              // solution-major, tests in listing order
    std::vector<std::vector<judge_cell>> cells;  // [solution][gate], the samples left out
    std::vector<std::string> samples;            // the sample tests judged, listing order
    std::vector<judge_cell> sample_cells;        // [solution]: over the samples, scoring nothing
    std::vector<double> total_points;            // per solution, with --points
    bool has_points = false;
    std::vector<double> subtask_points;  // per gate, with --points
    std::vector<expectation> expectations;
    std::vector<time_margin> margins;  // per gate, when there are expectations
};
