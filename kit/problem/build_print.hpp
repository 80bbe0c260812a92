// What treekit build prints: one summary table (the tests, a row per solution with its compile
// state, the samples' verdict and each subtask's, its expectation; judge's warnings), the
// compile errors' first lines, the time-limit margins, and a last line; or, with --json, one
// document holding the report's and judge's documents and the counts of the work done and taken
// from the cache. Also the status the findings give.
// Cost: linear in the documents. Verified by kit/problem/tests/problem_build_test.cpp.
#pragma once

#include <cstdio>
#include <nlohmann/json.hpp>
#include <vector>

#include "build_stages.hpp"
#include "make_tests.hpp"
#include "problem.hpp"
#include "programs.hpp"
#include "statement_pdf.hpp"

struct build_findings {
    const problem* p;
    made_tests tests;
    std::vector<program> solutions;
    stage_result report, judge;
    statement_outcome statement;
    build_engine engine;  // the units' settings, and the work done and taken from the cache
    bool strict = false;
};

// 0 every test ok and every expectation met; 1 not (with strict also a MISSING limit).
int build_status(const build_findings& f);
void print_build(const build_findings& f, std::FILE* to);
nlohmann::json build_json(const build_findings& f);
