// The few kernel services the tools use: reading and writing a descriptor, mapping zero-filled
// memory, ignoring SIGPIPE and ending the process (Linux). With TREE_TOOLS_BARE (x86-64 only)
// they are the bare system calls, so that a tool needs no C library at all (bare_start.cpp);
// otherwise they are the C library's wrappers of the same calls. Each returns what the kernel
// does: a count, or -errno on failure.
// Verified: the tools' tests read pipes, files and closed descriptors, and write to /dev/full,
// a closed standard output and a broken pipe, through these calls.
#pragma once

#include <cstddef>
#include <cstdint>

#if !TREE_TOOLS_BARE
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#endif

namespace sys {

constexpr long interrupted = -4;  // -EINTR: the call was interrupted, and may be made again

#if TREE_TOOLS_BARE

// System call `number` with up to six arguments; the kernel's result, -errno on failure.
inline long
call(long number, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0, long f = 0) {
    long result;
    register long r10 __asm__("r10") = d;
    register long r8 __asm__("r8") = e;
    register long r9 __asm__("r9") = f;
    __asm__ volatile("syscall"
                     : "=a"(result)
                     : "a"(number), "D"(a), "S"(b), "d"(c), "r"(r10), "r"(r8), "r"(r9)
                     : "rcx", "r11", "memory");
    return result;
}

inline long read(int fd, void* buffer, std::size_t size) {
    return call(0, fd, reinterpret_cast<long>(buffer), static_cast<long>(size));
}

inline long write(int fd, const void* data, std::size_t size) {
    return call(1, fd, reinterpret_cast<long>(data), static_cast<long>(size));
}

// A new private mapping of `bytes` zero-filled bytes; nullptr when the kernel refuses it.
inline void* map_zeroed(std::size_t bytes) {
    constexpr long read_write = 0x1 | 0x2, private_anonymous = 0x02 | 0x20;
    const long r = call(9, 0, static_cast<long>(bytes), read_write, private_anonymous, -1, 0);
    return r < 0 && r > -4096 ? nullptr : reinterpret_cast<void*>(r);
}

// The mapping at `old` (made by map_zeroed) grown to `bytes`, moved if need be, its contents
// kept and the new bytes zero; nullptr (and `old` unchanged) when the kernel refuses it.
inline void* remap(void* old, std::size_t old_bytes, std::size_t bytes) {
    constexpr long may_move = 1;
    const long r = call(25, reinterpret_cast<long>(old), static_cast<long>(old_bytes),
                        static_cast<long>(bytes), may_move);
    return r < 0 && r > -4096 ? nullptr : reinterpret_cast<void*>(r);
}

// Maps in the pages of [first, first + bytes) now, as if each had been written; `first` must
// start a page.
inline void populate_pages(void* first, std::size_t bytes) {
    constexpr long populate_write = 23;
    call(28, reinterpret_cast<long>(first), static_cast<long>(bytes), populate_write);
}

inline void ignore_sigpipe() {
    // struct sigaction as the kernel takes it: handler SIG_IGN (1), no flags, no mask.
    const long action[4] = {1, 0, 0, 0};
    constexpr long rt_sigaction = 13, sigpipe = 13, mask_bytes = 8;
    call(rt_sigaction, sigpipe, reinterpret_cast<long>(action), 0, mask_bytes);
}

// Ends the process with `status` at once; nothing is flushed, as nothing is buffered.
[[noreturn]] inline void exit(int status) {
    for (;;) call(231, status);  // exit_group
}

#else

inline long read(int fd, void* buffer, std::size_t size) {
    const ssize_t r = ::read(fd, buffer, size);
    return r < 0 ? -errno : r;
}

inline long write(int fd, const void* data, std::size_t size) {
    const ssize_t r = ::write(fd, data, size);
    return r < 0 ? -errno : r;
}

inline void* map_zeroed(std::size_t bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

inline void* remap(void* old, std::size_t old_bytes, std::size_t bytes) {
    void* p = mremap(old, old_bytes, bytes, MREMAP_MAYMOVE);
    return p == MAP_FAILED ? nullptr : p;
}

inline void populate_pages(void* first, std::size_t bytes) {
    madvise(first, bytes, MADV_POPULATE_WRITE);
}

inline void ignore_sigpipe() {
    std::signal(SIGPIPE, SIG_IGN);
}

[[noreturn]] inline void exit(int status) {
    std::_Exit(status);
}

#endif

// Maps in, in one call, the pages that hold [first, last): each page that a run touches costs a
// fault otherwise. Only a saving: where the kernel cannot do it, nothing changes.
inline void populate(const void* first, const void* last) {
    constexpr uintptr_t page = 4096;  // the smallest page; a larger one refuses the call
    const uintptr_t from = reinterpret_cast<uintptr_t>(first) & ~(page - 1);
    populate_pages(reinterpret_cast<void*>(from), reinterpret_cast<uintptr_t>(last) - from);
}

// Writes all of [data, data + size) to `fd`; false when a write fails.
inline bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const long put = write(fd, data, size);
        if (put == interrupted) continue;
        if (put <= 0) return false;
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

}  // namespace sys
