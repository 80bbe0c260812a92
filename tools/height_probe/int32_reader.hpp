// The probe's reader: formatted extraction of a 32-bit signed decimal number (the rules of
// `std::cin >> int`) from standard input through a fixed buffer.
#pragma once

#include <unistd.h>
#include <cerrno>
#include <cstdint>

class int32_reader {
public:
    // `cin >> x`: skips white space, takes an optional sign and the digits; false at end of
    // input, at a byte that cannot start a number, or when the value does not fit in 32 bits.
    bool read(int32_t& x) {
        int c;
        while ((c = peek()) == ' ' || (c >= '\t' && c <= '\r')) ++pos_;
        bool negative = false;
        if (c == '+' || c == '-') {
            negative = c == '-';
            ++pos_;
            c = peek();
        }
        if (c < '0' || c > '9') return false;
        const int64_t limit = negative ? int64_t{1} << 31 : (int64_t{1} << 31) - 1;
        int64_t v = 0;
        bool overflow = false;
        do {
            v = v * 10 + (c - '0');
            if (v > limit) {
                overflow = true;
                v = limit;  // keeps v small while the remaining digits are taken
            }
            ++pos_;
        } while ((c = peek()) >= '0' && c <= '9');
        if (overflow) return false;
        x = static_cast<int32_t>(negative ? -v : v);
        return true;
    }

private:
    int peek() {
        if (pos_ == end_) {
            ssize_t got;
            do got = fd_ < 0 ? 0 : ::read(fd_, buffer_, sizeof buffer_);
            while (got < 0 && errno == EINTR);
            if (got <= 0) {
                fd_ = -1;
                return -1;
            }
            pos_ = buffer_;
            end_ = buffer_ + got;
        }
        return static_cast<unsigned char>(*pos_);
    }

    int fd_ = 0;
    char buffer_[1 << 16];
    const char* pos_ = buffer_;
    const char* end_ = buffer_;
};
