// The lines every tool writes: its answer, or a diagnostic, each put together in a fixed buffer
// and written with one write(2) a piece. Header-only, so the probe shares it without linking
// anything of the gates. O(length of the line).
// Verified: the tools' tests write to /dev/full, a closed standard output, a broken pipe and a
// file under a file-size limit of 0, and compare every diagnostic line with its exact text.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstddef>
#include <cstdint>

// Exit status of an answer that could not be written (and of the probe's other failures).
constexpr int write_failure_status = 2;

// SIGPIPE (the reader went away) and SIGXFSZ (a file-size limit reached) ignored, so that either
// shows as a failed write, not as the end of the process by a signal. Every tool's main calls it
// first, once: the dispositions of a process are set at its start, never by a write.
inline void ignore_write_signals() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

// Writes all of [data, data + size) to `fd`; false when a write fails.
inline bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

// One line of output, put together from texts and numbers, then written at once. A line longer
// than the room is cut (no line of the tools comes near it).
class output_line {
public:
    output_line& operator<<(const char* text) {
        while (*text && size_ < room) line_[size_++] = *text++;
        return *this;
    }
    output_line& operator<<(int64_t v) {
        char digits[24];
        const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits - 1, v);
        *r.ptr = 0;
        return *this << static_cast<const char*>(digits);
    }
    // Writes the line and a newline to `fd`; false when that fails.
    bool write_to(int fd) {
        line_[size_++] = '\n';
        return write_all(fd, line_, size_);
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
