// floor: the cost of merely reading a tree input. Reads standard input with read(2) through a
// fixed 64 KiB buffer, takes every run of decimal digits (with an optional '-' right before it)
// as an integer, and prints the sum of all of them; every other byte separates numbers.
// O(bytes) time, one fixed buffer of memory, no heap. The bench times every tool against it.
// Verified: the bench checks its sum against an independent sum of each input (which spans
// many buffer refills), and the smoke test checks it on the sample input.
#include <unistd.h>
#include <cerrno>
#include <cstdint>

namespace {

char buffer[1 << 16];

// Writes all of [data, data + size) to standard output; false when that fails.
bool write_all(const char* data, long size) {
    while (size > 0) {
        const ssize_t w = write(1, data, static_cast<size_t>(size));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        data += w;
        size -= w;
    }
    return true;
}

}  // namespace

int main() {
    // Sums wrap modulo 2^64 instead of overflowing; tree inputs never come near that.
    uint64_t sum = 0;
    uint64_t value = 0;
    bool in_number = false;
    bool negative = false;  // a '-' came right before the current number
    bool minus = false;     // the last byte was a '-'
    for (;;) {
        const ssize_t got = read(0, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        for (ssize_t i = 0; i < got; ++i) {
            const unsigned d = static_cast<unsigned char>(buffer[i]) - unsigned{'0'};
            if (d < 10) {
                if (!in_number) negative = minus;
                value = value * 10 + d;
                in_number = true;
                minus = false;
                continue;
            }
            if (in_number) sum += negative ? 0 - value : value;
            value = 0;
            in_number = false;
            minus = buffer[i] == '-';
        }
    }
    if (in_number) sum += negative ? 0 - value : value;

    char text[24];
    char* end = text + sizeof text;
    char* out = end;
    *--out = '\n';
    const bool below_zero = static_cast<int64_t>(sum) < 0;
    uint64_t magnitude = below_zero ? 0 - sum : sum;
    do {
        *--out = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (below_zero) *--out = '-';
    return write_all(out, end - out) ? 0 : 2;
}
