#include "input_reader.hpp"

#include <unistd.h>
#include <cerrno>

namespace {

bool is_space(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(int c) {
    return c >= '0' && c <= '9';
}

}  // namespace

input_reader::input_reader(int fd) : fd_(fd), pos_(buffer_), end_(buffer_) {}

input_reader::input_reader(const char* data, std::size_t size)
    : fd_(-1), pos_(data), end_(data + size) {}

bool input_reader::refill() {
    if (fd_ < 0) return false;
    for (;;) {
        ssize_t got = ::read(fd_, buffer_, buffer_size);
        if (got > 0) {
            pos_ = buffer_;
            end_ = buffer_ + got;
            return true;
        }
        if (got < 0 && errno == EINTR) continue;
        // End of input; a read error (a closed descriptor, say) ends the input as well.
        fd_ = -1;
        return false;
    }
}

void input_reader::skip_space() {
    int c;
    while ((c = peek()) >= 0 && is_space(c)) ++pos_;
}

bool input_reader::read_i64(int64_t& x) {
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
    // The magnitude may reach 2^63 for a negative number.
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    uint64_t v = 0;
    bool overflow = false;
    do {
        const uint64_t d = static_cast<uint64_t>(c - '0');
        if (!overflow) {
            if (v > (limit - d) / 10) {
                overflow = true;
            } else {
                v = v * 10 + d;
            }
        }
        ++pos_;
    } while ((c = peek()) >= 0 && is_digit(c));
    if (overflow) return false;
    x = negative ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
    return true;
}

bool input_reader::read_char(char& c) {
    skip_space();
    int b = peek();
    if (b < 0) return false;
    ++pos_;
    c = static_cast<char>(b);
    return true;
}
