// Formatted integer extraction from a byte stream, with the rules of `std::cin >> long long`.
// Time: O(bytes read); memory: one fixed buffer, whatever the input's size.
// Verified: matches std::istringstream on a table of edge cases and on random bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "digit_run.hpp"

// Reads standard input (or a memory block) through a fixed buffer.
// Extraction rules: white space (blank \t \n \v \f \r) is skipped; an optional '+' or '-', then
// the decimal digits (leading zeros included) are taken; reading stops before the first byte
// that cannot continue the number. A read fails at end of input, at a byte that cannot start a
// number, and when the value does not fit in 64 signed bits.
class input_reader {
public:
    // Reads file descriptor `fd` (standard input by default).
    explicit input_reader(int fd = 0);
    // Reads the `size` bytes at `data`, which must outlive the reader.
    input_reader(const char* data, std::size_t size);
    input_reader(const input_reader&) = delete;
    input_reader& operator=(const input_reader&) = delete;

    // `in >> x` for a signed 64-bit x: true and x set on success, false on failure.
    bool read_i64(int64_t& x) {
        // The common case inline; anything else is read again from the start by read_i64_slow.
        const char* q = pos_;
        uint32_t v;
        if (short_number(q, end_, v)) {
            pos_ = const_cast<char*>(q);
            x = v;
            return true;
        }
        return read_i64_slow(x);
    }
    // Many `read_i64` in a row while the input keeps the common form (white space, then 1 to 7
    // digits): put(value) for each of up to `count` numbers, in order; returns how many. It may
    // stop early anywhere (near the end of the buffer, before anything else, with fewer than 32
    // numbers wanted), and read_i64 goes on from where it stopped.
    template <class Put>
    int64_t read_many(int64_t count, Put&& put) {
        int64_t k = 0;
        pos_ = const_cast<char*>(short_numbers(pos_, end_, count, [&](uint32_t v) {
            put(v);
            ++k;
        }));
        return k;
    }
    // `in >> c` for a char c: skips white space, then takes one byte; false at end of input.
    bool read_char(char& c);

private:
    static constexpr std::size_t buffer_size = 1 << 16;

    // Next byte without taking it; -1 at end of input.
    int peek() {
        if (pos_ == end_ && !refill()) return -1;
        return static_cast<unsigned char>(*pos_);
    }
    bool read_i64_slow(int64_t& x);
    // Fills the buffer with the next bytes of the input; false at its end.
    bool refill();
    void skip_space();

    int fd_;           // the descriptor read, or -1 for a memory block or at its end
    const char* mem_;  // the rest of the memory block not yet in the buffer
    const char* mem_end_;
    char* pos_;  // the unread bytes of the buffer are [pos_, end_), and end_[0..7] are NUL:
    char* end_;  // the first stops every scan, the rest let a scan read 8 bytes at a time
    char buffer_[buffer_size + 8];
};
