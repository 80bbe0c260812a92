// short_digit_run, with and without its one-digit shortcut, against a digit-by-digit reading:
// every run of 0 to 8 digits followed by every byte value, leading zeros included, and seeded
// random 8-byte windows. short_numbers against a number-by-number reading of seeded random
// texts, and its window masks against a byte-by-byte classification.
#include "digit_run.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// The digits at the start of the 8 bytes at p, one at a time: how many (1 to 7) and their value,
// or 0 when there are none or 8.
unsigned short_digit_run_naive(const char* p, uint32_t& value) {
    unsigned len = 0;
    uint32_t v = 0;
    while (len < 8 && p[len] >= '0' && p[len] <= '9') v = v * 10 + (p[len++] - '0');
    if (len == 0 || len == 8) return 0;
    value = v;
    return len;
}

void expect_same(const char* window) {
    uint32_t want = 0;
    const unsigned want_len = short_digit_run_naive(window, want);
    const std::string shown(window, 8);
    for (const bool shortcut : {false, true}) {
        uint32_t got = 0;
        const unsigned got_len =
            shortcut ? short_digit_run<true>(window, got) : short_digit_run(window, got);
        ASSERT_EQ(got_len, want_len) << "on '" << shown << "', shortcut " << shortcut;
        if (want_len != 0) {
            ASSERT_EQ(got, want) << "on '" << shown << "', shortcut " << shortcut;
        }
    }
}

TEST(DigitRun, EveryLengthBeforeEveryByte) {
    std::mt19937 rng(7);
    for (unsigned len = 0; len <= 8; ++len) {
        for (int after = 0; after < 256; ++after) {
            for (int trial = 0; trial < 8; ++trial) {
                char window[8];
                // Digits as in labels (9 then 0 at trial 0 and 1: the extremes), then the byte.
                for (unsigned i = 0; i < len; ++i)
                    window[i] = static_cast<char>(trial == 0   ? '9'
                                                  : trial == 1 ? '0'
                                                               : '0' + rng() % 10);
                for (unsigned i = len; i < 8; ++i) window[i] = static_cast<char>(rng());
                if (len < 8) window[len] = static_cast<char>(after);
                expect_same(window);
            }
        }
    }
}

TEST(DigitRun, RandomWindows) {
    std::mt19937_64 rng(11);
    const char alphabet[] = "0123456789 \n\t\r+-/:\x80\xff";
    for (int trial = 0; trial < 200000; ++trial) {
        char window[8];
        for (char& c : window) c = alphabet[rng() % (sizeof alphabet - 1)];
        expect_same(window);
    }
}

TEST(DigitBlankMasks, EveryByteAtEveryPlace) {
    std::mt19937_64 rng(5);
    for (int c = 0; c < 256; ++c) {
        for (unsigned at = 0; at < 64; ++at) {
            char window[64];
            for (char& b : window) b = "7 "[rng() % 2];
            window[at] = static_cast<char>(c);
            uint64_t digits = 0, blanks = 0, want_digits = 0, want_blanks = 0;
            digit_blank_masks(window, digits, blanks);
            for (unsigned i = 0; i < 64; ++i) {
                const char b = window[i];
                want_digits |= static_cast<uint64_t>(b >= '0' && b <= '9') << i;
                want_blanks |= static_cast<uint64_t>(b == ' ' || b == '\t' || b == '\n' ||
                                                     b == '\v' || b == '\f' || b == '\r')
                               << i;
            }
            ASSERT_EQ(digits, want_digits) << "byte " << c << " at " << at;
            ASSERT_EQ(blanks, want_blanks) << "byte " << c << " at " << at;
            digit_blank_masks_bytewise(window, digits, blanks);
            ASSERT_EQ(digits, want_digits) << "bytewise, byte " << c << " at " << at;
            ASSERT_EQ(blanks, want_blanks) << "bytewise, byte " << c << " at " << at;
        }
    }
}

// Up to `count` reads of the common form from p, one at a time: white space, then 1 to 7
// digits followed by a byte that is not one (before `end`). The values, and where reading
// stopped.
const char* short_numbers_naive(const char* p,
                                const char* end,
                                int64_t count,
                                std::vector<uint32_t>& values) {
    const auto is_blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    };
    const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    for (; count > 0; --count) {
        const char* q = p;
        while (q != end && is_blank(*q)) ++q;
        uint32_t v = 0;
        const char* digit = q;
        while (digit != end && is_digit(*digit) && digit - q < 7) v = v * 10 + (*digit++ - '0');
        if (digit == q || digit == end || is_digit(*digit)) break;
        values.push_back(v);
        p = digit;
    }
    return p;
}

// A text of n tokens: mostly numbers of the common form between blanks, and at the rate
// `odd_per_mille` something else (a sign, a long number, a stray byte).
std::string random_text(std::mt19937_64& rng, int n, int odd_per_mille) {
    const char blanks[] = " \t\n\v\f\r";
    const char strays[] = "+-.:/\0\x7f\x80\xff";
    std::string text;
    for (int i = 0; i < n; ++i) {
        text += rng() % 8 == 0 ? blanks[rng() % 6] : ' ';
        if (rng() % 16 == 0) text += blanks[rng() % 6];
        const bool odd = static_cast<int>(rng() % 1000) < odd_per_mille;
        const int kind = odd ? static_cast<int>(rng() % 3) : -1;
        if (kind == 0) text += rng() % 2 ? '+' : '-';
        if (kind == 2) text += strays[rng() % (sizeof strays - 1)];
        const int digits = kind == 1 ? 8 + static_cast<int>(rng() % 4) : 1 + rng() % 7;
        for (int d = 0; d < digits; ++d) text += static_cast<char>('0' + rng() % 10);
    }
    return text;
}

TEST(ShortNumbers, ReadsAsOneAtATimeOnRandomTexts) {
    std::mt19937_64 rng(23);
    for (const int odd_per_mille : {0, 2, 20, 200}) {
        for (int trial = 0; trial < 200; ++trial) {
            const std::string text =
                random_text(rng, 1 + static_cast<int>(rng() % 400), odd_per_mille);
            // The text alone in its buffer, so that a read past `end` shows (under ASan).
            const std::vector<char> buffer(text.begin(), text.end());
            const char* const begin = buffer.data();
            const char* const end = begin + buffer.size();
            const int64_t count = static_cast<int64_t>(rng() % 500);
            for (const char* p = begin; p != end;) {
                std::vector<uint32_t> got, want;
                const char* const stop =
                    short_numbers(p, end, count, [&](uint32_t v) { got.push_back(v); });
                ASSERT_LE(static_cast<int64_t>(got.size()), count);
                const char* const want_stop =
                    short_numbers_naive(p, end, static_cast<int64_t>(got.size()), want);
                ASSERT_EQ(got, want) << "at " << (p - begin) << " of '" << text << "'";
                ASSERT_EQ(stop - begin, want_stop - begin) << "of '" << text << "'";
                // On from there as a caller does: one token the slow way, past its digits.
                p = stop;
                while (p != end && (*p < '0' || *p > '9')) ++p;
                while (p != end && *p >= '0' && *p <= '9') ++p;
            }
        }
    }
}

TEST(ShortNumbers, ReadsPlainTextUpToItsLastWindows) {
    std::mt19937_64 rng(29);
    const std::string text = random_text(rng, 10000, 0);
    const std::vector<char> buffer(text.begin(), text.end());
    std::vector<uint32_t> got;
    const char* const stop = short_numbers(buffer.data(), buffer.data() + buffer.size(), 10000,
                                           [&](uint32_t v) { got.push_back(v); });
    // It stops only within the last 72 + 64 bytes, or with fewer than 32 numbers wanted.
    EXPECT_TRUE(buffer.data() + buffer.size() - stop < 136 || 10000 - got.size() < 32)
        << got.size() << " numbers read";
}

}  // namespace
