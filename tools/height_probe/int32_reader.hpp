// The probe's reader: formatted extraction of a 32-bit signed decimal number (the rules of
// `std::cin >> int`) from standard input through a fixed buffer. O(bytes read).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "digit_run.hpp"
#include "system_calls.hpp"

class int32_reader {
public:
    int32_reader() { std::memset(end_, 0, 8); }

    // `cin >> x`: skips white space (blank \t \n \v \f \r), takes an optional sign and the
    // digits; false at end of input, at a byte that cannot start a number, or when the value
    // does not fit in 32 bits.
    __attribute__((always_inline)) bool read(int32_t& x) {
        // The common case first; anything else is read again from the start below. One-digit
        // numbers are taken first: a star's parents are all 1.
        uint32_t v;
        if (short_number<true>(pos_, end_, v)) {
            x = static_cast<int32_t>(v);
            return true;
        }
        return read_slow(x);
    }

    // Many reads in a row: up to `count` numbers of the common form (white space, then 1 to 7
    // digits) into out[0..], each v as v when 1 <= v <= bound and as 0 otherwise; returns how
    // many. It may stop early anywhere (near the end of the buffer, before anything else, with
    // fewer than 32 numbers wanted): read() goes on from where it stopped.
    int64_t read_many(int32_t* out, int64_t count, uint32_t bound) {
        int32_t* next = out;
        pos_ = short_numbers(pos_, end_, count, [&](uint32_t v) {
            *next++ = v - 1 < bound ? static_cast<int32_t>(v) : 0;
        });
        return next - out;
    }

private:
    // Kept out of the read loop: inlined into it, it made the loop about 40% slower.
    __attribute__((noinline)) bool read_slow(int32_t& x) {
        skip_space();
        if (pos_ == end_) return false;
        bool negative = false;
        if (*pos_ == '+' || *pos_ == '-') {
            negative = *pos_ == '-';
            ++pos_;
            if (pos_ == end_ && !refill()) return false;
        }
        if (digit(*pos_) > 9) return false;
        // After the leading zeros, 10 digits still fit in 64 bits; more make the value too
        // large whatever they are (v may wrap then, harmlessly).
        uint64_t v = 0;
        int64_t digits = 0;
        for (;;) {
            const char* q = pos_;
            if (digits == 0)
                while (*q == '0') ++q;
            const char* const first = q;
            for (unsigned d; (d = digit(*q)) <= 9; ++q) v = v * 10 + d;
            digits += q - first;
            pos_ = q;
            if (q != end_ || !refill()) break;
        }
        const uint64_t limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
        if (digits > 10 || v > limit) return false;
        x = static_cast<int32_t>(negative ? 0 - static_cast<int64_t>(v) : static_cast<int64_t>(v));
        return true;
    }

    static unsigned digit(char c) { return static_cast<unsigned char>(c) - unsigned{'0'}; }

    void skip_space() {
        for (;;) {
            const char* q = pos_;
            while (*q == ' ' || static_cast<unsigned>(*q - '\t') <= '\r' - '\t') ++q;
            pos_ = q;
            if (q != end_ || !refill()) return;
        }
    }

    // The unread bytes are [pos_, end_), and end_[0..7] are NUL: the first stops every scan,
    // the rest let a scan read 8 bytes at a time.
    bool refill() {
        std::size_t len = 0;
        while (fd_ >= 0) {
            const long got = sys::read(fd_, buffer_, buffer_size);
            if (got > 0) {
                len = static_cast<std::size_t>(got) < buffer_size ? static_cast<std::size_t>(got)
                                                                  : buffer_size;
                break;
            }
            if (got == sys::interrupted) continue;
            fd_ = -1;  // end of input, or a read error
        }
        pos_ = buffer_;
        end_ = buffer_ + len;
        std::memset(end_, 0, 8);
        return len > 0;
    }

    static constexpr std::size_t buffer_size = 1 << 16;
    int fd_ = 0;
    char buffer_[buffer_size + 8];
    const char* pos_ = buffer_;
    char* end_ = buffer_;
};
