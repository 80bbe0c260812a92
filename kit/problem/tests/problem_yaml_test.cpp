// problem.yaml's numbers, read by read_problem: time_limit, memory_limit and the points take the
// command line's number rule, each refusal naming the field, the value as given and what is
// accepted. Once, "0x28" was 40 points, "010" MiB were octal 8 and a refusal did not name the
// value.
#include <gtest/gtest.h>

#include "kit_test_util.hpp"
#include "problem.hpp"

using namespace kit_test;

// Each refused row has one faulty field, and its other limit is left out, so the expected text can
// only come from the field under test. The rows accept decimal forms such as 1e2, +.5 and 010, and
// refuse hexadecimal, infinity, empty values, lists and numbers out of range.
TEST(ProblemYaml, NumbersTakeTheOneRule) {
    const struct {
        const char* time_limit;    // nullptr: the field is left out
        const char* memory_limit;  // nullptr: the field is left out
        const char* full_points;   // the others have 20 each
        const char* error;         // "" when accepted
    } cases[] = {
        {"2", "256", "40", ""},
        {"1e2", "010", "040", ""},
        {"+.5", "+4", "+40", ""},
        {"0", nullptr, "40", "time_limit: 0 is not a number of CPU seconds in 0.001..100000"},
        {".inf", nullptr, "40", "time_limit: .inf is not a number of CPU seconds in 0.001..100000"},
        {"0x10", nullptr, "40", "time_limit: 0x10 is not a number of CPU seconds in 0.001..100000"},
        {"\"\"", nullptr, "40", "time_limit: '' is not a number of CPU seconds in 0.001..100000"},
        {"", nullptr, "40", "time_limit: ~ is not a number of CPU seconds in 0.001..100000"},
        {"[1, 2]", nullptr, "40",
         "time_limit: [1, 2] is not a number of CPU seconds in 0.001..100000"},
        {nullptr, "0x100", "40",
         "memory_limit: 0x100 is not a whole number of MiB in 4..1048576 (4 MiB: what an empty C "
         "program needs to start)"},
        {nullptr, "3", "40",
         "memory_limit: 3 is not a whole number of MiB in 4..1048576 (4 MiB: what an empty C "
         "program needs to start)"},
        {nullptr, "256.0", "40",
         "memory_limit: 256.0 is not a whole number of MiB in 4..1048576 (4 MiB: what an empty C "
         "program needs to start)"},
        {nullptr, nullptr, "0x28", "points: full: 0x28 is not a whole number of points in 0..100"},
        {nullptr, nullptr, "40.0", "points: full: 40.0 is not a whole number of points in 0..100"},
        {nullptr, nullptr, "101", "points: full: 101 is not a whole number of points in 0..100"},
        {nullptr, nullptr, "\"a\\tb\"",
         "points: full: a\\tb is not a whole number of points in 0..100"},
    };
    for (const auto& c : cases) {
        scratch_dir d;
        std::string yaml = "name: small\n";
        // A nullptr leaves the whole line out, while an empty string still writes the key with
        // nothing after it. YAML reads that as null, which the refusal shows as ~; the row holding
        // two quote characters is an empty string instead and is shown as ''.
        if (c.time_limit) yaml += std::string("time_limit: ") + c.time_limit + "\n";
        if (c.memory_limit) yaml += std::string("memory_limit: ") + c.memory_limit + "\n";
        // The value is pasted in as raw YAML, so a row can choose its own quoting. The last row
        // writes a double-quoted a\tb, which YAML turns into a real tab, and the refusal must show
        // it escaped again as \t.
        yaml += std::string("points: {full: ") + c.full_points +
                ", binary: 20, \"500\": 20, \"50\": 20}\ntests:\n  a: gen chain 50 1\n";
        spit(d / "problem.yaml", yaml);
        problem p;
        std::string error;
        const bool ok = read_problem(d.path, p, error);
        // An empty expected text marks an accepted row. The checks are EXPECT, so one failing row
        // does not hide the rows after it.
        if (*c.error) {
            EXPECT_FALSE(ok) << yaml;
            // The whole message is compared, with the file's path in front, so a change of wording
            // or of the value shown fails here.
            EXPECT_EQ(error, d / "problem.yaml: " + c.error) << yaml;
        } else {
            EXPECT_TRUE(ok) << yaml << error;
        }
    }
    // What the accepted ones read as.
    scratch_dir d;
    spit(d / "problem.yaml",
         "name: small\ntime_limit: 1e2\nmemory_limit: 010\n"
         "points: {full: 040, binary: 20, \"500\": 20, \"50\": 20}\ntests:\n  a: gen chain 50 1\n");
    problem p;
    std::string error;
    // Nothing below means anything if the read failed, so this one stops the test.
    ASSERT_TRUE(read_problem(d.path, p, error)) << error;
    EXPECT_EQ(p.time_limit, 100);
    // A leading zero does not mean octal: 010 is 10 MiB, and 040 below is 40 points.
    EXPECT_EQ(p.memory_limit, 10);
    EXPECT_EQ(p.points.at(0), std::make_pair(std::string("full"), 40));
}

TEST(ProblemYaml, ASubtaskWithoutPointsIsNamed) {
    scratch_dir d;
    // The three named subtasks already add up to 100, so a check of the total alone would not
    // notice that binary is absent.
    spit(d / "problem.yaml",
         "name: small\npoints: {full: 40, \"500\": 40, \"50\": 20}\ntests:\n  a: gen chain 50 1\n");
    problem p;
    std::string error;
    EXPECT_FALSE(read_problem(d.path, p, error));
    EXPECT_EQ(error,
              d / "problem.yaml: points: binary: a whole number of points in 0..100 is needed");
}
