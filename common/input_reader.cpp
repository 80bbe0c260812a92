#include "input_reader.hpp"

#include <algorithm>
#include <cstring>

#include "system_calls.hpp"

namespace {

// Blank, or one of \t \n \v \f \r (9 to 13).
bool is_space(int c) {
    return c == ' ' || static_cast<unsigned>(c - '\t') <= '\r' - '\t';
}

bool is_digit(int c) {
    return c >= '0' && c <= '9';
}

}  // namespace

input_reader::input_reader(int fd)
    : fd_(fd), mem_(nullptr), mem_end_(nullptr), pos_(buffer_), end_(buffer_) {
    std::memset(end_, 0, 8);
}

input_reader::input_reader(const char* data, std::size_t size)
    : fd_(-1), mem_(data), mem_end_(data + size), pos_(buffer_), end_(buffer_) {
    std::memset(end_, 0, 8);
}

bool input_reader::refill() {
    std::size_t got = 0;
    if (mem_ != mem_end_) {
        got = std::min<std::size_t>(buffer_size, static_cast<std::size_t>(mem_end_ - mem_));
        std::memcpy(buffer_, mem_, got);
        mem_ += got;
    } else {
        while (fd_ >= 0) {
            const long r = sys::read(fd_, buffer_, buffer_size);
            if (r > 0) {
                got = static_cast<std::size_t>(r);
                break;
            }
            if (r == sys::interrupted) continue;
            // End of input; a read error (a closed descriptor, say) ends the input as well.
            fd_ = -1;
        }
    }
    pos_ = buffer_;
    end_ = buffer_ + got;
    std::memset(end_, 0, 8);
    return got > 0;
}

void input_reader::skip_space() {
    for (;;) {
        char* q = pos_;  // a local cursor: a store through char* could otherwise alias pos_
        while (is_space(static_cast<unsigned char>(*q))) ++q;
        pos_ = q;
        if (q != end_ || !refill()) return;
    }
}

bool input_reader::read_i64_slow(int64_t& x) {
    skip_space();
    int c = peek();
    if (c < 0) return false;
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        ++pos_;
        c = peek();
    }
    if (c < 0 || !is_digit(c)) return false;
    // Leading zeros are skipped; the digits after them are taken to the end of the run. 19
    // significant digits always fit in 64 unsigned bits; with more, v wraps, but such a value
    // is too large whatever it is.
    uint64_t v = 0;
    int64_t digits = 0;  // significant digits seen
    for (;;) {
        char* q = pos_;
        if (digits == 0)
            while (*q == '0') ++q;
        char* const first = q;
        for (unsigned d; (d = static_cast<unsigned char>(*q) - unsigned{'0'}) <= 9; ++q)
            v = v * 10 + d;
        digits += q - first;
        pos_ = q;
        if (q != end_ || !refill()) break;
    }
    // The magnitude may reach 2^63 for a negative number.
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    if (digits > 19 || v > limit) return false;
    x = negative ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
    return true;
}

bool input_reader::read_char(char& c) {
    skip_space();
    if (pos_ == end_) return false;
    c = *pos_++;
    return true;
}
