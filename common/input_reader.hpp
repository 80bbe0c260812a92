// Formatted integer extraction from a byte stream, with the rules of `std::cin >> x` for a signed
// integer x of 64 bits (input_reader, what the gates read) or of 32 bits (int32_reader, what the
// probe reads), and of `std::cin >> c` for a char. Header-only, so the probe instantiates its
// form without linking anything of the gates.
// Time: O(bytes read). Memory: one 64 KiB buffer inside the reader, whatever the input's size
// (a tool gives its reader static storage, so that it never sits on the stack).
// Verified: both widths match std::istringstream on a table of edge cases and on random bytes,
// from memory and from a descriptor across refills (input_reader_test); the 64-bit form also in
// the reader's fuzz target and its corpus replay, with the bytes delivered in arbitrary chunks.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "digit_run.hpp"

// Reads a file descriptor or a memory block through a fixed buffer.
// Extraction rules: white space (blank \t \n \v \f \r) is skipped; an optional '+' or '-', then
// the decimal digits (leading zeros included) are taken; reading stops before the first byte
// that cannot continue the number. A read fails at end of input, at a byte that cannot start a
// number, and when the value does not fit in Int. A read error of the descriptor (a closed one,
// say) ends the input. With `one_digit_first`, a lone digit skips the digit run's combining
// steps (see short_digit_run): the probe's inputs are often a star's, all 1.
template <class Int, bool one_digit_first = false>
class basic_input_reader {
    static_assert(std::is_same<Int, int64_t>::value || std::is_same<Int, int32_t>::value,
                  "a reader of 64-bit or 32-bit signed values");

public:
    using value_type = Int;

    // Reads file descriptor `fd` (standard input by default).
    explicit basic_input_reader(int fd = 0) : fd_(fd) { std::memset(end_, 0, 8); }
    // Reads the `size` bytes at `data`, which must outlive the reader.
    basic_input_reader(const char* data, std::size_t size)
        : fd_(-1), mem_(data), mem_end_(data + size) {
        std::memset(end_, 0, 8);
    }
    basic_input_reader(const basic_input_reader&) = delete;
    basic_input_reader& operator=(const basic_input_reader&) = delete;

    // `in >> x`: true and x set on success, false on failure (x unchanged).
    bool read(Int& x) {
        // The common case inline: white space, then 1 to 7 digits within the buffer. Anything
        // else is read again from the same place by read_slow.
        const char* q = pos_;
        uint32_t v;
        if (short_number<one_digit_first>(q, end_, v)) {
            pos_ = const_cast<char*>(q);
            x = static_cast<Int>(v);
            return true;
        }
        return read_slow(x);
    }

    // `in >> c` for a char c: skips white space, then takes one byte; false at end of input.
    bool read_char(char& c) {
        skip_space();
        if (pos_ == end_) return false;
        c = *pos_++;
        return true;
    }

    // Skips white space; true when the input ends there (what a failed `in >> c` tells, without
    // taking a byte).
    bool only_space_left() {
        skip_space();
        return pos_ == end_;
    }

    // How many bytes of the input have been taken so far (read, or skipped as white space).
    uint64_t position() const { return taken_ + static_cast<uint64_t>(pos_ - buffer_); }

private:
    static constexpr std::size_t buffer_size = std::size_t{1} << 16;
    // After the leading zeros, this many digits always fit in 64 unsigned bits; with more, the
    // value does not fit in Int.
    static constexpr int64_t max_digits = std::numeric_limits<Int>::digits10 + 1;

    static unsigned digit(char c) { return static_cast<unsigned char>(c) - unsigned{'0'}; }

    // Kept out of line: inlined into a read loop, it slows the loop's common case.
    __attribute__((noinline)) bool read_slow(Int& x) {
        skip_space();
        if (pos_ == end_) return false;
        bool negative = false;
        if (*pos_ == '+' || *pos_ == '-') {
            negative = *pos_ == '-';
            ++pos_;
            if (pos_ == end_ && !refill()) return false;
        }
        if (digit(*pos_) > 9) return false;
        // Leading zeros are skipped; the digits after them are taken to the end of the run. v
        // may wrap with more than max_digits digits, but such a value is too large anyway.
        uint64_t v = 0;
        int64_t digits = 0;  // significant digits seen
        for (;;) {
            char* q = pos_;
            if (digits == 0)
                while (*q == '0') ++q;
            char* const first = q;
            for (unsigned d; (d = digit(*q)) <= 9; ++q) v = v * 10 + d;
            digits += q - first;
            pos_ = q;
            if (q != end_ || !refill()) break;
        }
        // The magnitude may reach 2^(bits - 1) for a negative number.
        const uint64_t largest = static_cast<uint64_t>(std::numeric_limits<Int>::max());
        if (digits > max_digits || v > largest + (negative ? 1 : 0)) return false;
        x = static_cast<Int>(negative ? 0 - v : v);
        return true;
    }

    void skip_space() {
        for (;;) {
            char* q = pos_;  // a local cursor: a store through char* could otherwise alias pos_
            while (is_input_space(*q)) ++q;
            pos_ = q;
            if (q != end_ || !refill()) return;
        }
    }

    // Fills the buffer with the next bytes of the input; false at its end.
    bool refill() {
        taken_ += static_cast<uint64_t>(end_ - buffer_);
        std::size_t got = 0;
        if (mem_ != mem_end_) {
            got = static_cast<std::size_t>(mem_end_ - mem_);
            if (got > buffer_size) got = buffer_size;
            std::memcpy(buffer_, mem_, got);
            mem_ += got;
        } else {
            while (fd_ >= 0) {
                const ssize_t r = ::read(fd_, buffer_, buffer_size);
                if (r > 0) {
                    got = static_cast<std::size_t>(r);
                    break;
                }
                if (r < 0 && errno == EINTR) continue;
                fd_ = -1;  // end of input, or a read error
            }
        }
        pos_ = buffer_;
        end_ = buffer_ + got;
        std::memset(end_, 0, 8);
        return got > 0;
    }

    int fd_;                     // the descriptor read; -1 for a memory block, or at its end
    const char* mem_ = nullptr;  // the rest of the memory block not yet in the buffer
    const char* mem_end_ = nullptr;
    uint64_t taken_ = 0;  // bytes of the input before buffer_[0]
    // The unread bytes of the buffer are [pos_, end_), and end_[0..7] are NUL: the first stops
    // every scan, the rest let a scan read 8 bytes at a time.
    char buffer_[buffer_size + 8];
    char* pos_ = buffer_;
    char* end_ = buffer_;
};

using input_reader = basic_input_reader<int64_t>;
using int32_reader = basic_input_reader<int32_t, true>;
