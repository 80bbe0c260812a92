// The reader, in both its widths, against formatted extraction of long long and int (and char)
// from an istringstream; where it stands after each read, and whether only white space is left.
#include "input_reader.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <random>
#include <sstream>
#include <string>

namespace {

// What each extraction of a Value gives, one after another: values, then "fail", then what a
// char read after the last successful value gives ("eof" or the char).
template <class Value>
std::string trace_stream(const std::string& bytes, int reads) {
    std::istringstream in(bytes);
    std::string t;
    Value x;
    for (int i = 0; i < reads; ++i) {
        if (!(in >> x)) return t + "fail";
        t += std::to_string(x) + " ";
    }
    char c;
    return t + (in >> c ? std::string("char ") + c : std::string("eof"));
}

template <class Reader>
std::string trace_reader(Reader& in, int reads) {
    std::string t;
    typename Reader::value_type x;
    for (int i = 0; i < reads; ++i) {
        if (!in.read(x)) return t + "fail";
        t += std::to_string(x) + " ";
    }
    char c;
    return t + (in.read_char(c) ? std::string("char ") + c : std::string("eof"));
}

template <class Reader>
std::string trace_memory(const std::string& bytes, int reads) {
    const auto in = std::make_unique<Reader>(bytes.data(), bytes.size());
    return trace_reader(*in, reads);
}

// Both widths against their std::istringstream extraction.
void expect_both_widths(const std::string& bytes, int reads) {
    EXPECT_EQ(trace_memory<input_reader>(bytes, reads), trace_stream<long long>(bytes, reads))
        << "64-bit, input: " << bytes;
    EXPECT_EQ(trace_memory<int32_reader>(bytes, reads), trace_stream<int>(bytes, reads))
        << "32-bit, input: " << bytes;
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
        "2147483647 -2147483648",
        "2147483648",
        "-2147483649",
        "0000000002147483647 4294967296",
        "1234567 12345678 +1234567",
    };
    for (const std::string& c : cases)
        for (int reads = 1; reads <= 4; ++reads) expect_both_widths(c, reads);
}

TEST(InputReader, RandomBytesMatchFormattedExtraction) {
    std::mt19937_64 rng(20261231);
    const std::string alphabet("0123456789+- \t\n\r\v\f.x\0\xff", 22);
    for (int round = 0; round < 20000; ++round) {
        std::string s(rng() % 32, ' ');
        for (char& ch : s) ch = alphabet[rng() % alphabet.size()];
        expect_both_widths(s, 6);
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
    for (const bool wide : {true, false}) {
        lseek(fileno(f), 0, SEEK_SET);
        if (wide) {
            const auto in = std::make_unique<input_reader>(fileno(f));
            EXPECT_EQ(trace_reader(*in, 60000), trace_stream<long long>(s, 60000));
        } else {
            const auto in = std::make_unique<int32_reader>(fileno(f));
            EXPECT_EQ(trace_reader(*in, 60000), trace_stream<int>(s, 60000));
        }
    }
    std::fclose(f);
}

// position() counts every byte taken, across refills; only_space_left() takes the white space
// and tells whether the input ends there, as a failed `in >> c` would.
TEST(InputReader, PositionAndWhatIsLeft) {
    std::string s = "3  1\t1";
    s += std::string(100000, ' ') + "7\n";
    const auto in = std::make_unique<input_reader>(s.data(), s.size());
    int64_t x = 0;
    EXPECT_EQ(in->position(), 0u);
    ASSERT_TRUE(in->read(x));
    EXPECT_EQ(in->position(), 1u);
    ASSERT_TRUE(in->read(x) && in->read(x));
    EXPECT_EQ(in->position(), 6u);
    EXPECT_FALSE(in->only_space_left());
    EXPECT_EQ(in->position(), 6u + 100000);
    ASSERT_TRUE(in->read(x));
    EXPECT_EQ(x, 7);
    EXPECT_TRUE(in->only_space_left());
    EXPECT_EQ(in->position(), s.size());
    char c;
    EXPECT_FALSE(in->read_char(c));

    const std::string junk = "5 1x";
    const auto j = std::make_unique<int32_reader>(junk.data(), junk.size());
    int32_t v = 0;
    ASSERT_TRUE(j->read(v) && j->read(v));
    EXPECT_FALSE(j->only_space_left());
    EXPECT_EQ(j->position(), 3u);
    EXPECT_TRUE(j->read_char(c));
    EXPECT_EQ(c, 'x');
    EXPECT_TRUE(j->only_space_left());
}

}  // namespace
