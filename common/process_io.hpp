// What every tool does with its process: maps in a table's pages in one call, and writes its one
// line of output. Header-only, so the probe shares it without linking anything of the gates.
// Verified: the tools' tests write to /dev/full, a closed standard output and a broken pipe.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>

// Maps in the pages of [first, last) in one call: each page that the run touches costs a fault
// otherwise. Only a saving, so a kernel that cannot do it changes nothing.
inline void prefault(const void* first, const void* last) {
    const uintptr_t page = static_cast<uintptr_t>(getpagesize());
    const uintptr_t from = reinterpret_cast<uintptr_t>(first) & ~(page - 1);
    madvise(reinterpret_cast<void*>(from), reinterpret_cast<uintptr_t>(last) - from,
            MADV_POPULATE_WRITE);
}

// Writes `v` in decimal and a newline to standard output; false when that fails. The digits
// are formatted by hand, as printf's machinery would cost a run more than the rest of its
// output; SIGPIPE is ignored, so a reader that went away shows as a failed write, not a signal.
inline bool write_number_line(int64_t v) {
    char line[24];
    char* first = line + sizeof line;
    *--first = '\n';
    uint64_t digits = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    do *--first = static_cast<char>('0' + digits % 10);
    while ((digits /= 10) != 0);
    if (v < 0) *--first = '-';
    std::signal(SIGPIPE, SIG_IGN);
    for (std::size_t left = static_cast<std::size_t>(line + sizeof line - first); left > 0;) {
        const ssize_t put = ::write(1, first, left);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return false;
        first += put;
        left -= static_cast<std::size_t>(put);
    }
    return true;
}
