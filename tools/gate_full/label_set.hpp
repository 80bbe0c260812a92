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

    // Branch-free: a word that becomes empty clears its bit one level up.
    void erase(int64_t x) {
        const uint64_t w0 = l0_[x >> 6] &= ~bit(x);
        const uint64_t w1 = l1_[x >> 12] &= ~(uint64_t{w0 == 0} << ((x >> 6) & 63));
        l2_ &= ~(uint64_t{w1 == 0} << (x >> 12));
    }

    // The smallest element greater than x, or -1 when there is none.
    int64_t next(int64_t x) const {
        return next_of(x, l0_[x >> 6] & above(x), l1_[x >> 12] & above(x >> 6),
                       l2_ & above(x >> 12));
    }

    // The largest element smaller than x, or -1 when there is none.
    int64_t prev(int64_t x) const {
        return prev_of(x, l0_[x >> 6] & below(x), l1_[x >> 12] & below(x >> 6),
                       l2_ & below(x >> 12));
    }

    // prev(x) and next(x) at once; the two share the three words they load first.
    void neighbours(int64_t x, int64_t& below_x, int64_t& above_x) const {
        const uint64_t w0 = l0_[x >> 6], w1 = l1_[x >> 12], w2 = l2_;
        below_x = prev_of(x, w0 & below(x), w1 & below(x >> 6), w2 & below(x >> 12));
        above_x = next_of(x, w0 & above(x), w1 & above(x >> 6), w2 & above(x >> 12));
    }

private:
    static constexpr int64_t l1_words = universe >> 12;  // the bits of l2_ in use

    // The answer from the words of x's three levels, masked to the bits beyond x: the lowest
    // level with a bit set names the answer, found going down from there. Every candidate is
    // computed and the right one selected, so the result costs no branch; a candidate read from
    // an empty word is garbage but stays inside the tables, and is never selected.
    int64_t next_of(int64_t x, uint64_t w0, uint64_t w1, uint64_t w2) const {
        const int64_t z2 = ctz(w2 | uint64_t{1} << (l1_words - 1));
        const int64_t y2 = (z2 << 6) | ctz(l1_[z2] | top_bit);
        const int64_t y1 = w1 ? ((x >> 6) & ~63) | ctz(w1) : y2;
        const int64_t x1 = (y1 << 6) | ctz(l0_[y1] | top_bit);
        const int64_t r = w0 ? (x & ~63) | ctz(w0) : x1;
        return (w0 | w1 | w2) ? r : -1;
    }

    int64_t prev_of(int64_t x, uint64_t w0, uint64_t w1, uint64_t w2) const {
        const int64_t z2 = msb(w2 | 1);
        const int64_t y2 = (z2 << 6) | msb(l1_[z2] | 1);
        const int64_t y1 = w1 ? ((x >> 6) & ~63) | msb(w1) : y2;
        const int64_t x1 = (y1 << 6) | msb(l0_[y1] | 1);
        const int64_t r = w0 ? (x & ~63) | msb(w0) : x1;
        return (w0 | w1 | w2) ? r : -1;
    }

    static constexpr uint64_t top_bit = uint64_t{1} << 63;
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
