// The global operator new and delete of process_runner_test, replaced so that a test can make
// the kit run out of memory: on the thread that calls fail_allocations_from(bytes), an
// allocation of that many bytes or more throws std::bad_alloc (0: none does again); every other one
// is malloc's, freed by free. Its own file, so that no caller sees both halves inlined. Cost: one
// comparison an allocation. Verified by ProcessRunner.KitOutOfMemoryMidRunLeavesNoChild, which
// fails without it.
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {
thread_local std::size_t failing_allocation = 0;
}  // namespace

void fail_allocations_from(std::size_t bytes) {
    failing_allocation = bytes;
}

void* operator new(std::size_t n) {
    if (failing_allocation != 0 && n >= failing_allocation) throw std::bad_alloc();
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
