// short_digit_run, with and without its one-digit shortcut, against a digit-by-digit reading:
// every run of 0 to 8 digits followed by every byte value, leading zeros included, and seeded
// random 8-byte windows.
#include "digit_run.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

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

}  // namespace
