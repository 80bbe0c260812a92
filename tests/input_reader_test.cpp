// The reader against formatted extraction of long long (and char) from an istringstream.
#include "input_reader.hpp"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>

namespace {

// What each extraction gives, one after another: values, then "fail", then what a char read
// after the last successful value gives ("eof" or the char).
std::string trace_stream(const std::string& bytes, int reads) {
    std::istringstream in(bytes);
    std::string t;
    long long x;
    for (int i = 0; i < reads; ++i) {
        if (!(in >> x)) return t + "fail";
        t += std::to_string(x) + " ";
    }
    char c;
    return t + (in >> c ? std::string("char ") + c : std::string("eof"));
}

std::string trace_reader(input_reader& in, int reads) {
    std::string t;
    int64_t x;
    for (int i = 0; i < reads; ++i) {
        if (!in.read_i64(x)) return t + "fail";
        t += std::to_string(x) + " ";
    }
    char c;
    return t + (in.read_char(c) ? std::string("char ") + c : std::string("eof"));
}

std::string trace_memory(const std::string& bytes, int reads) {
    input_reader in(bytes.data(), bytes.size());
    return trace_reader(in, reads);
}

TEST(InputReader, EdgeCasesMatchFormattedExtraction) {
    const std::string zeros30(30, '0');
    const std::string cases[] = {
        "",
        "   ",
        "+3 01 +1",
        "3\r\n1 1\r\n",
        "3 1 1.5",
        "2 1x",
        zeros30 + "7 1",
        "9223372036854775807",
        "9223372036854775808",
        "-9223372036854775808",
        "-9223372036854775809",
        "99999999999999999999999 1",
        "-0 +0 -",
        "+ 1",
        "- 1",
        "--1",
        "+-1",
        "0x10",
        "\v\f\t\r\n 5",
        "1e5",
        "12abc",
        std::string("1\0 2", 4),
        "\xff 1",
        "3 1 1 9",
        "3 1 1 \n\n  ",
        "abc",
        "  -17  ",
    };
    for (const std::string& c : cases)
        for (int reads = 1; reads <= 4; ++reads)
            EXPECT_EQ(trace_memory(c, reads), trace_stream(c, reads)) << "input: " << c;
}

TEST(InputReader, RandomBytesMatchFormattedExtraction) {
    std::mt19937_64 rng(20261231);
    const std::string alphabet = "0123456789+- \t\n\r\v\f.x\0\xff";
    for (int round = 0; round < 20000; ++round) {
        std::string s(rng() % 24, ' ');
        for (char& ch : s) ch = alphabet[rng() % alphabet.size()];
        EXPECT_EQ(trace_memory(s, 6), trace_stream(s, 6)) << "input: " << s;
    }
}

TEST(InputReader, ReadsAcrossBufferRefillsFromADescriptor) {
    // Far more than one buffer, with numbers split at every possible refill boundary.
    std::string s;
    for (int i = 0; i < 60000; ++i)
        s += std::to_string(i * 7919LL % 1000003) + (i % 7 ? " " : "\n");
    s += "  x";
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fwrite(s.data(), 1, s.size(), f);
    std::fflush(f);
    lseek(fileno(f), 0, SEEK_SET);
    input_reader in(fileno(f));
    EXPECT_EQ(trace_reader(in, 60000), trace_stream(s, 60000));
    std::fclose(f);
}

}  // namespace
