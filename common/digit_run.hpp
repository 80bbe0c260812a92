// The value of a short run of decimal digits, taken 8 bytes at a time without a branch per digit,
// and the common case of a formatted read built on it, one number at a time (O(1) but for the
// white space) or many at a time from 64-byte windows (O(bytes)). Verified: matches a
// digit-by-digit reading for every run of 0 to 8 digits with every byte value after it, and on
// random bytes; the many-at-a-time reading matches the one-at-a-time one on random texts of
// every kind of byte (digit_run_test).
#pragma once

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The value of the digits in the top bytes of v, one digit value (0 to 9) a byte, most
// significant first, with zero bytes below them (as leading zeros): pairs, quads, then the
// whole, without a branch. At most 8 digits.
__attribute__((always_inline)) inline uint32_t top_digits_value(uint64_t v) {
    v = v * 10 + (v >> 8);
    v = (((v & 0x000000FF000000FFu) * (100 + (1000000ull << 32))) +
         (((v >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32)))) >>
        32;
    return static_cast<uint32_t>(v);
}

// The digits at p, when they are 1 to 7 in a row: returns how many, and sets `value`; returns 0
// when p holds no digit or 8 or more. Reads the 8 bytes p[0..7], which must be readable.
// With `one_digit_first`, a lone digit (as in a star's parents, all 1) skips the combining
// steps: a reader of many one-digit numbers gains, one of longer numbers pays a branch.
template <bool one_digit_first = false>
unsigned short_digit_run(const char* p, uint32_t& value) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);  // byte i is p[i] (little-endian)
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
__attribute__((always_inline)) inline bool short_number(const char*& p,
                                                        const char* end,
                                                        uint32_t& value) {
    const char* q = p;
    while (*q == ' ' || static_cast<unsigned>(*q - '\t') <= '\r' - '\t') ++q;
    const unsigned len = short_digit_run<one_digit_first>(q, value);
    if (len == 0 || q + len == end) return false;
    p = q + len;
    return true;
}

// The digits and the white space (blank \t \n \v \f \r) among the 64 bytes at p: bit i of
// `digits` (of `blanks`) is set when p[i] is one. Portable, a byte at a time.
inline void digit_blank_masks_bytewise(const char* p, uint64_t& digits, uint64_t& blanks) {
    digits = 0;
    blanks = 0;
    for (unsigned i = 0; i < 64; ++i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        digits |= static_cast<uint64_t>(c - unsigned{'0'} <= 9) << i;
        blanks |= static_cast<uint64_t>(c == ' ' || (c >= '\t' && c <= '\r')) << i;
    }
}

// The same masks, 16 bytes at a time where SSE2 is at hand.
inline void digit_blank_masks(const char* p, uint64_t& digits, uint64_t& blanks) {
#if defined(__SSE2__)
    // Signed byte compares: the bytes from 0x80 up are negative, so neither digits nor blanks.
    const __m128i below_zero = _mm_set1_epi8('0' - 1), above_nine = _mm_set1_epi8('9' + 1);
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i below_tab = _mm_set1_epi8('\t' - 1), above_cr = _mm_set1_epi8('\r' + 1);
    digits = 0;
    blanks = 0;
    for (unsigned i = 0; i < 4; ++i) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        const __m128i digit =
            _mm_and_si128(_mm_cmpgt_epi8(x, below_zero), _mm_cmplt_epi8(x, above_nine));
        const __m128i space =
            _mm_or_si128(_mm_cmpeq_epi8(x, blank),
                         _mm_and_si128(_mm_cmpgt_epi8(x, below_tab), _mm_cmplt_epi8(x, above_cr)));
        digits |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(digit))) << 16 * i;
        blanks |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(space))) << 16 * i;
    }
#else
    digit_blank_masks_bytewise(p, digits, blanks);
#endif
}

// Many `short_number` reads in a row, a 64-byte window at a time: from p on, numbers of the
// form white space then 1 to 7 digits are read as `cin >> x` reads them, and put(value) is
// called for each in order. Stops before anything else (a sign, 8 digits or more, a byte that
// is neither a digit nor white space), when fewer than 72 bytes are left before `end`, or when
// fewer than 32 numbers are still wanted of `count` (a window holds at most 32); returns where
// it stopped, just after the last number read (or p), so that a one-at-a-time read goes on
// from there. p[0] must not continue a run of digits. Reads only below `end`. Time O(bytes
// read); the numbers of one window are independent of each other, which a read one at a time,
// each starting where the last ended, cannot be.
template <class Put>
__attribute__((always_inline)) inline const char* short_numbers(const char* p,
                                                                const char* end,
                                                                int64_t count,
                                                                Put&& put) {
    while (count >= 32 && end - p >= 72) {
        uint64_t digits, blanks;
        digit_blank_masks(p, digits, blanks);
        const uint64_t other = ~(digits | blanks);
        // Where each run of digits starts and ends; a run ending at byte 63 might go on, and
        // waits for the next window, as do runs at or past the first other byte.
        uint64_t starts = digits & ~(digits << 1);
        uint64_t ends = digits & ~(digits >> 1) & ~(uint64_t{1} << 63);
        const uint64_t before_other = (other & (0 - other)) - 1;  // all ones when none
        starts &= before_other;
        ends &= before_other;
        if (ends == 0) break;
        const char* next = p;
        for (; ends != 0; --count) {
            const unsigned first = static_cast<unsigned>(__builtin_ctzll(starts));
            const unsigned last = static_cast<unsigned>(__builtin_ctzll(ends));
            starts &= starts - 1;
            ends &= ends - 1;
            if (last - first > 6) return next;  // 8 digits or more
            // The digits' low nibbles moved to the top bytes, the bytes after them shifted out.
            uint64_t w;
            std::memcpy(&w, p + first, sizeof w);
            put(top_digits_value((w & 0x0F0F0F0F0F0F0F0Fu) << 8 * (7 - (last - first))));
            next = p + last + 1;
        }
        p = next;
        if (other != 0) break;
    }
    return p;
}
