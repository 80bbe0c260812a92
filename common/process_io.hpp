// The lines every tool writes: its answer, or a diagnostic. Header-only, so the probe shares it
// without linking anything of the gates.
// Verified: the tools' tests write to /dev/full, a closed standard output and a broken pipe, and
// compare every diagnostic line with its exact text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "system_calls.hpp"

// One line of output, put together from texts and numbers, then written with a single write.
// The digits are formatted by hand, as printf's machinery would cost a run more than the rest
// of its output. A line longer than the room is cut (no line here comes near it).
class output_line {
public:
    output_line& operator<<(const char* text) {
        while (*text && size_ < room) line_[size_++] = *text++;
        return *this;
    }
    output_line& operator<<(int64_t v) {
        char digits[24];
        char* first = digits + sizeof digits - 1;
        *first = 0;
        uint64_t rest = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        do *--first = static_cast<char>('0' + rest % 10);
        while ((rest /= 10) != 0);
        if (v < 0) *--first = '-';
        return *this << static_cast<const char*>(first);
    }
    // Writes the line and a newline to `fd`; false when that fails. SIGPIPE is ignored, so a
    // reader that went away shows as a failed write, not a signal.
    bool write_to(int fd) {
        line_[size_++] = '\n';
        sys::ignore_sigpipe();
        return sys::write_all(fd, line_, size_);
    }

private:
    static constexpr std::size_t room = 512;
    char line_[room + 1];
    std::size_t size_ = 0;
};

// Writes `v` in decimal and a newline to standard output; false when that fails.
inline bool write_number_line(int64_t v) {
    return (output_line() << v).write_to(1);
}
