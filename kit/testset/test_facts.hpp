// What one snapshot of a test says by itself, before any tool runs on it: its size, its
// content_hash and the hash of its normalised form (the tokens in the canonical layout), n and
// the parents as the gates' reader reads them, trailing input, the departures from the
// canonical form, the largest parent label, shuffled labels, and the shape facts when the
// parents make a tree rooted at node 1 (tree_facts). check_test takes them from here.
// Cost: O(size): one read of the numbers, which tells the canonical form and folds in the hash
// beside it (the normalised form and the warnings get passes of their own only when the test is
// not in that form), O(n) for the shape; the buffers of the numbers and the shape are kept per
// thread from one test to the next.
// Verified by kit/testset/tests/tree_facts_test.cpp (the hashes against content_hash of the
// normalised text, the warnings and facts on a table of layouts and on mutated trees) and by
// the report's tests.
#pragma once

#include <cstdint>
#include <string>

#include "test_check.hpp"

struct snapshot_facts {
    bool tree = false;           // the parents make a tree rooted at node 1
    int64_t walked_height = -1;  // its height, when a tree
    std::string trailing_text;   // the first bytes after the last parent, trimmed
};

// Sets t.bytes, hash, normalised_hash, n_known, n, trailing, warnings, max_parent, shuffled,
// perfect_binary, depth_profile, depths_per_bucket and small_parents from `content`.
// normalised_hash is content_hash of the tokens (the runs of bytes that are not white space)
// joined by one newline after the first and one blank between the others, with a final
// newline: for a test in canonical form, its own hash.
snapshot_facts read_facts(const std::string& content, test_result& t);
