// The value of a short run of decimal digits, taken 8 bytes at a time without a branch per digit,
// the white space a formatted read skips, and the common case of a formatted read built on them:
// white space, then 1 to 7 digits. O(1) but for the white space skipped.
// Verified: matches a digit-by-digit reading for every run of 0 to 8 digits with every byte
// value after it, and on random bytes (digit_run_test); the reader built on it matches
// std::istringstream (input_reader_test, the reader's fuzz target and its corpus replay).
#pragma once

#include <cstdint>
#include <cstring>

// The white space of `std::cin >>`: blank, or one of \t \n \v \f \r (9 to 13).
inline bool is_input_space(char c) {
    return c == ' ' || static_cast<unsigned>(c - '\t') <= '\r' - '\t';
}

// The value of the digits in the top bytes of v, one digit value (0 to 9) a byte, most
// significant first, with zero bytes below them (as leading zeros): pairs, quads, then the
// whole, without a branch. At most 8 digits.
inline uint32_t top_digits_value(uint64_t v) {
    v = v * 10 + (v >> 8);
    v = (((v & 0x000000FF000000FFu) * (100 + (1000000ull << 32))) +
         (((v >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32)))) >>
        32;
    return static_cast<uint32_t>(v);
}

// The 8 bytes at p as a word whose byte i (from the least significant) is p[i], whatever the
// machine's byte order.
inline uint64_t load_little_endian(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    w = __builtin_bswap64(w);
#endif
    return w;
}

// The digits at p, when they are 1 to 7 in a row: returns how many, and sets `value`; returns 0
// when p holds no digit or 8 or more. Reads the 8 bytes p[0..7], which must be readable.
// With `one_digit_first`, a lone digit (as in a star's parents, all 1) skips the combining
// steps: a reader of many one-digit numbers gains, one of longer numbers pays a branch.
template <bool one_digit_first = false>
unsigned short_digit_run(const char* p, uint32_t& value) {
    const uint64_t w = load_little_endian(p);
    // Byte i of d is p[i] - '0' up to the first byte that is not a digit; bytes past it may be
    // off by a borrow, and so may their non-digit flags, but only the first flag is used.
    const uint64_t d = w - 0x3030303030303030u;
    const uint64_t not_digit = (d | (d + 0x7676767676767676u)) & 0x8080808080808080u;
    if (not_digit == 0) return 0;
    const unsigned len = static_cast<unsigned>(__builtin_ctzll(not_digit)) >> 3;
    if (len == 0) return 0;
    if (one_digit_first && len == 1) {
        value = static_cast<uint32_t>(d & 0xFF);
        return 1;
    }
    // The len digits moved to the top bytes, the bytes after them shifted out.
    value = top_digits_value(d << (64 - 8 * len));
    return len;
}

// The common case of `cin >> x` from a buffer whose bytes before `end` are the input and whose
// end[0..7] are NUL: white space (blank \t \n \v \f \r), then 1 to 7 digits ending before
// `end`. True with `value` set and `p` moved past the digits; false for anything else (the
// buffer's end reached, a sign, no digit, 8 digits or more), which the caller reads the slow way.
template <bool one_digit_first = false>
inline bool short_number(const char*& p, const char* end, uint32_t& value) {
    const char* q = p;
    while (is_input_space(*q)) ++q;
    const unsigned len = short_digit_run<one_digit_first>(q, value);
    if (len == 0 || q + len == end) return false;
    p = q + len;
    return true;
}
