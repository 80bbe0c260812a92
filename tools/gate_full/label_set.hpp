// An ordered set of labels 0..2^17 - 1 kept as three levels of 64-bit words: insert, erase,
// next larger and next smaller in a few word operations each. Memory: about 16 KiB.
// Verified: matches std::set on seeded random operation sequences.
#pragma once

#include <cstdint>

class label_set {
public:
    static constexpr int64_t universe = int64_t{1} << 17;  // above MAXN + 1

    void insert(int64_t x) {
        l0_[x >> 6] |= bit(x);
        l1_[x >> 12] |= bit(x >> 6);
        l2_ |= bit(x >> 12);
    }

    void erase(int64_t x) {
        if ((l0_[x >> 6] &= ~bit(x)) != 0) return;
        if ((l1_[x >> 12] &= ~bit(x >> 6)) != 0) return;
        l2_ &= ~bit(x >> 12);
    }

    // The smallest element greater than x, or -1 when there is none.
    int64_t next(int64_t x) const {
        uint64_t w = l0_[x >> 6] & above(x);
        if (w) return (x & ~63) | ctz(w);
        int64_t y = x >> 6;
        w = l1_[y >> 6] & above(y);
        if (!w) {
            const uint64_t top = l2_ & above(y >> 6);
            if (!top) return -1;
            y = ctz(top);
            w = l1_[y];
            y <<= 6;
        } else {
            y &= ~63;
        }
        y |= ctz(w);
        return (y << 6) | ctz(l0_[y]);
    }

    // The largest element smaller than x, or -1 when there is none.
    int64_t prev(int64_t x) const {
        uint64_t w = l0_[x >> 6] & below(x);
        if (w) return (x & ~63) | msb(w);
        int64_t y = x >> 6;
        w = l1_[y >> 6] & below(y);
        if (!w) {
            const uint64_t top = l2_ & below(y >> 6);
            if (!top) return -1;
            y = msb(top);
            w = l1_[y];
            y <<= 6;
        } else {
            y &= ~63;
        }
        y |= msb(w);
        return (y << 6) | msb(l0_[y]);
    }

    // prev(x) and next(x) at once; inlined together, the two share the words they load first.
    void neighbours(int64_t x, int64_t& below_x, int64_t& above_x) const {
        below_x = prev(x);
        above_x = next(x);
    }

private:
    static uint64_t bit(int64_t x) { return uint64_t{1} << (x & 63); }
    // Bits strictly above / below position x & 63 of a word.
    static uint64_t above(int64_t x) { return ~uint64_t{1} << (x & 63); }
    static uint64_t below(int64_t x) { return bit(x) - 1; }
    static int64_t ctz(uint64_t w) { return __builtin_ctzll(w); }
    static int64_t msb(uint64_t w) { return 63 - __builtin_clzll(w); }

    uint64_t l0_[universe >> 6] = {};
    uint64_t l1_[universe >> 12] = {};
    uint64_t l2_ = 0;
};
