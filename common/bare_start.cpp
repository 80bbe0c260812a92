// The start of a tool that runs without the C library (TREE_TOOLS_BARE, x86-64 Linux): the
// process entry, and the few functions that compiled C++ calls on its own. A tool does its
// input and output through system_calls.hpp and keeps no heap, so this is all it needs; the C
// library's own start-up (CPU probing, TLS, locale, stdio) cost a short run about a quarter of
// a millisecond. Single-threaded by design.
// Verified: every tool's test suite runs on the tools linked this way.
#include <cstddef>
#include <cstdint>

#include "system_calls.hpp"

// The entry point: the stack aligned as a call expects, the static constructors run, then
// main(); its status ends the process.
__asm__(
    ".text\n"
    ".globl _start\n"
    ".type _start, @function\n"
    "_start:\n"
    "    xor %ebp, %ebp\n"
    "    and $-16, %rsp\n"
    "    call tree_tools_run_constructors\n"
    "    call main\n"
    "    mov %eax, %edi\n"
    "    call tree_tools_exit\n"
    "    hlt\n");

extern "C" {

// Bounds of the static constructors' table, set by the linker.
extern void (*const __init_array_start[])() __attribute__((visibility("hidden")));
extern void (*const __init_array_end[])() __attribute__((visibility("hidden")));

void tree_tools_run_constructors() {
    for (auto f = __init_array_start; f != __init_array_end; ++f) (*f)();
}

[[noreturn]] void tree_tools_exit(int status) {
    sys::exit(status);
}

// The memory functions that the compiler calls for copies and fills, as string instructions so
// that no loop here is itself turned into a call to them. Only those the tools' code calls are
// given; one more would show as an undefined reference when a tool is linked.
void* memcpy(void* dst, const void* src, std::size_t size) {
    void* d = dst;
    __asm__ volatile("rep movsb" : "+D"(d), "+S"(src), "+c"(size) : : "memory");
    return dst;
}

void* memset(void* dst, int c, std::size_t size) {
    void* d = dst;
    __asm__ volatile("rep stosb" : "+D"(d), "+c"(size) : "a"(c) : "memory");
    return dst;
}

// The guards of function-local statics: one thread, so a guard is just its first byte.
int __cxa_guard_acquire(uint64_t* guard) {
    return *reinterpret_cast<unsigned char*>(guard) == 0;
}

void __cxa_guard_release(uint64_t* guard) {
    *reinterpret_cast<unsigned char*>(guard) = 1;
}

}  // extern "C"
