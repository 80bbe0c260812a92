// The signals a process has set aside from their default action, as the kernel lists them in
// /proc/self/status (SigIgn: ignored, SigCgt: caught), for a child that must start its program
// with every signal at its default: exec keeps an ignored signal ignored, and a caught one, reset
// by exec itself, would still run the parent's handler if it came before the exec. One open, one
// read and one close, parsed by hand: safe in a child forked from a process of many threads. Every
// signal counts as set aside when the file cannot be read. Header only, for the process runner
// and the run guard (which links no kit library). Verified by kit/lib/tests/process_runner_test.cpp
// (ignored signals back at their default in the child on both paths) and
// kit/sandbox/tests/sandbox_test.cpp (the solution's SigIgn line).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

struct signal_dispositions {
    uint64_t ignored = ~uint64_t{0};  // bit sig - 1 for signal sig
    uint64_t caught = ~uint64_t{0};
};

// The hexadecimal mask after "\nKEY:\t" in `text`, or every bit when the line is not there.
inline uint64_t status_mask(const char* text, const char* key) {
    const char* at = text;
    const std::size_t k = std::strlen(key);
    while ((at = std::strchr(at, '\n')) != nullptr) {
        ++at;
        if (std::strncmp(at, key, k) != 0 || at[k] != ':') continue;
        const char* p = at + k + 1;
        while (*p == '\t' || *p == ' ') ++p;
        uint64_t mask = 0;
        int digits = 0;
        for (;; ++p, ++digits) {
            const char c = *p;
            const int d = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
            if (d < 0) break;
            mask = mask << 4 | static_cast<uint64_t>(d);
        }
        return digits == 16 ? mask : ~uint64_t{0};
    }
    return ~uint64_t{0};
}

inline signal_dispositions read_signal_dispositions() {
    signal_dispositions d;
    const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return d;
    char text[8192];
    text[0] = '\n';  // so that the first line is found as every other
    const ssize_t got = read(fd, text + 1, sizeof text - 2);
    close(fd);
    if (got <= 0) return d;
    text[got + 1] = '\0';
    d.ignored = status_mask(text, "SigIgn");
    d.caught = status_mask(text, "SigCgt");
    return d;
}
