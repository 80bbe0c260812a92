/*
 * Checks label_set against a std::set given the same random insertions and erasures, then at both
 * ends of its universe. next and prev are strict: they give the nearest member above or below the
 * argument, never the argument itself, and -1 when there is none. neighbours is compared with next
 * and prev only, so its test relies on the first one.
 */
#include "label_set.hpp"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace {

// upper_bound skips x itself: with {3, 5}, 3 gives 5 and 5 gives -1.
int64_t next_naive(const std::set<int64_t>& s, int64_t x) {
    auto it = s.upper_bound(x);
    return it == s.end() ? -1 : *it;
}

int64_t prev_naive(const std::set<int64_t>& s, int64_t x) {
    auto it = s.lower_bound(x);
    return it == s.begin() ? -1 : *std::prev(it);
}

TEST(LabelSet, MatchesStdSetOnRandomOperations) {
    std::mt19937_64 rng(7);
    // Small universes crowd the words; the full one spreads over all three levels.
    for (int64_t span : {int64_t{70}, int64_t{5000}, label_set::universe}) {
        static label_set s;
        std::set<int64_t> ref;
        for (int op = 0; op < 200000; ++op) {
            const int64_t x = static_cast<int64_t>(rng() % span);
            if (rng() % 2) {
                // Here only absent labels are inserted and only present ones erased; the
                // neighbours test also repeats insertions and erases absent labels.
                if (!ref.count(x)) {
                    s.insert(x);
                    ref.insert(x);
                }
            } else if (ref.count(x)) {
                s.erase(x);
                ref.erase(x);
            }
            const int64_t q = static_cast<int64_t>(rng() % span);
            ASSERT_EQ(s.next(q), next_naive(ref, q)) << "next " << q;
            ASSERT_EQ(s.prev(q), prev_naive(ref, q)) << "prev " << q;
        }
        // The static set serves all three spans, so it must be emptied to match the next round's
        // fresh ref. The two queries complement each other: next(0) cannot see a leftover 0, but
        // prev from the top can.
        for (int64_t x : ref) s.erase(x);
        ASSERT_EQ(s.next(0), -1);
        ASSERT_EQ(s.prev(label_set::universe - 1), -1);
    }
}

TEST(LabelSet, EdgesOfTheUniverse) {
    static label_set s;
    s.insert(0);
    s.insert(label_set::universe - 1);
    EXPECT_EQ(s.next(0), label_set::universe - 1);
    EXPECT_EQ(s.prev(label_set::universe - 1), 0);
    EXPECT_EQ(s.prev(0), -1);
    EXPECT_EQ(s.next(label_set::universe - 1), -1);
    s.insert(63);
    s.insert(64);
    EXPECT_EQ(s.next(63), 64);
    EXPECT_EQ(s.prev(64), 63);
    EXPECT_EQ(s.next(0), 63);
}

}  // namespace

namespace {

TEST(LabelSet, NeighboursAreNextAndPrev) {
    std::mt19937_64 rng(8);
    static label_set s;
    for (int op = 0; op < 300000; ++op) {
        const int64_t x = static_cast<int64_t>(rng() % (op < 150000 ? 3000 : label_set::universe));
        if (rng() % 3 == 0) s.insert(x);
        if (rng() % 5 == 0) s.erase(static_cast<int64_t>(rng() % label_set::universe));
        int64_t lo, hi;
        s.neighbours(x, lo, hi);
        ASSERT_EQ(lo, s.prev(x)) << x;
        ASSERT_EQ(hi, s.next(x)) << x;
    }
}

}  // namespace
