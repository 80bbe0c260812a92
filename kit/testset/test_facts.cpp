// The facts of test_facts.hpp. The pass over the bytes folds each one into content_hash and
// tests the canonical layout eight bytes at a time (byte masks of digits, blanks and newlines);
// a test in that layout that the reader reads whole, with nothing after it, has no warning to
// look for and is its own normalised form. The numbers are read by the gates' reader into a
// parent array kept per thread, and the shape comes from tree_facts. Verified by
// kit/testset/tests/tree_facts_test.cpp and the report's tests (format warnings, trailing
// input, the fixture's rows).
#include "test_facts.hpp"

#include <algorithm>
#include <memory>
#include <vector>

#include "gate_table.hpp"
#include "input_reader.hpp"
#include "text.hpp"
#include "tree_facts.hpp"

namespace {

// Depth profile buckets for the page.
constexpr int64_t profile_buckets = 256;
// Trees up to this many nodes keep their parents for the page's drawing.
constexpr int64_t drawn_nodes = 64;

bool is_digit(unsigned char c) {
    return c >= '0' && c <= '9';
}

struct byte_scan {
    uint64_t hash = 0;       // content_hash
    bool canonical = false;  // "T1\n" or "T1\nT2 T3 ... Tk\n", digit tokens without leading zeros
};

// Eight bytes at a time, each byte's class as the high bit of that byte of a mask.
constexpr uint64_t high_bits = 0x8080808080808080ULL;
constexpr uint64_t low_bits = 0x7f7f7f7f7f7f7f7fULL;
constexpr uint64_t each_byte = 0x0101010101010101ULL;

uint64_t bytes_equal(uint64_t w, unsigned char c) {
    const uint64_t x = w ^ (each_byte * c);
    return ~(((x & low_bits) + low_bits) | x) & high_bits;
}

uint64_t digit_bytes(uint64_t w) {
    const uint64_t low = w & low_bits;
    // Bit 7 of a byte: set in the first sum from '0' up, in the second from '9' + 1 up.
    return (low + each_byte * (0x80 - '0')) & ~(low + each_byte * (0x80 - '9' - 1)) & ~w &
           high_bits;
}

// How many bytes a mask marks.
uint64_t marked(uint64_t m) {
    return ((m >> 7) * each_byte) >> 56;
}

// The state of the canonical-layout test between words.
struct layout_state {
    uint64_t bad = 0;
    uint64_t separator_before = 0x80;  // a separator just before the word (as before the start)
    uint64_t zero_before = 0;          // a token's leading 0 just before the word
    bool newline_seen = false;
    uint64_t newlines = 0;

    // `w`: the next bytes, the first in its low byte; `valid`: the high bits of those that are.
    void add(uint64_t w, uint64_t valid) {
        const uint64_t digit = digit_bytes(w) & valid, blank = bytes_equal(w, ' ') & valid,
                       newline = bytes_equal(w, '\n') & valid, separator = blank | newline;
        bad |= ~(digit | separator) & valid;
        const uint64_t after_separator = separator << 8 | separator_before;
        bad |= separator & after_separator;  // two separators, or one first
        const uint64_t leading_zero = bytes_equal(w, '0') & after_separator;
        bad |= digit & (leading_zero << 8 | zero_before);
        if (!newline_seen) {  // no blank before the first newline
            bad |= blank & ((newline & (0 - newline)) - 1);
            newline_seen = newline != 0;
        }
        if (newline != 0) newlines += marked(newline);  // rare: a multiply only then
        separator_before = separator >> 56;
        zero_before = leading_zero >> 56;
    }
};

// The bytes at p[0..count) (count <= 8) as a word, p[0] in the low byte, on every byte order.
uint64_t word_at(const unsigned char* p, std::size_t count) {
    uint64_t w = 0;
    for (std::size_t i = 0; i < count; ++i) w |= static_cast<uint64_t>(p[i]) << (8 * i);
    return w;
}

// content_hash and the canonical layout in one pass: every byte a digit, blank or newline; no
// separator first or after another; no blank before the first newline; no digit after a token's
// leading 0; then a final newline, and no newline but it and the first (one newline only when
// there is one token, as a blank before it is refused). The layout is tested eight bytes at a
// time beside the hash's byte-by-byte steps.
byte_scan scan_bytes(const std::string& s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t size = s.size();
    uint64_t h = content_hash_basis;
    layout_state layout;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        const uint64_t w = word_at(p + i, 8);
        for (std::size_t k = 0; k < 8; ++k) h = content_hash_step(h, p[i + k]);
        layout.add(w, high_bits);
    }
    if (i < size) {
        const std::size_t rest = size - i;
        const uint64_t w = word_at(p + i, rest);
        for (std::size_t k = 0; k < rest; ++k) h = content_hash_step(h, p[i + k]);
        layout.add(w, high_bits >> (8 * (8 - rest)));
    }
    byte_scan b;
    b.hash = content_hash_end(h, size);
    b.canonical = layout.bad == 0 && size > 0 && s.back() == '\n' && layout.newlines <= 2;
    return b;
}

// content_hash of the tokens of `s` in the canonical layout, without building that text.
uint64_t normalised_hash_of(const std::string& s, const byte_scan& b) {
    if (b.canonical) return b.hash;
    content_hasher h;
    uint64_t tokens = 0;
    bool in_token = false;
    for (const char ch : s) {
        if (is_input_space(ch)) {
            in_token = false;
            continue;
        }
        if (!in_token) {
            if (tokens > 0) h.add(tokens == 1 ? '\n' : ' ');
            ++tokens;
            in_token = true;
        }
        h.add(ch);
    }
    if (tokens > 0) h.add('\n');
    return h.value();
}

// Departures from the canonical form "n\n" (n = 1) or "n\np2 p3 ... pn\n", over the first
// `count` numbers of `s` (those the gates read) and the white space after them. Each kind is
// named once, with the line of its first occurrence.
std::vector<std::string> format_warnings(const std::string& s, int64_t count) {
    enum { sign, zeros, tabs, cr, blanks, run_together, no_newline, kinds };
    static const char* const text[kinds] = {"a sign before a number",
                                            "leading zeros",
                                            "tabs",
                                            "carriage returns",
                                            "extra blanks or line breaks",
                                            "numbers not separated by white space",
                                            "no final newline"};
    int64_t first[kinds];
    std::fill(first, first + kinds, int64_t{0});
    int64_t line = 1;
    auto note = [&](int kind) {
        if (first[kind] == 0) first[kind] = line;
    };
    std::size_t i = 0;
    // One run of white space where `expected` (0 for none, '\n' or ' ') belongs; carriage
    // returns do not count, a tab counts as a blank.
    auto separator = [&](char expected, bool at_end) {
        std::size_t kept = 0;
        char last = 0;
        const int64_t start_line = line;
        for (; i < s.size() && is_input_space(s[i]); ++i) {
            const char c = s[i];
            if (c == '\t') note(tabs);
            if (c == '\r') {
                note(cr);
                continue;
            }
            ++kept;
            last = c == '\t' ? ' ' : c;
            if (c == '\n') ++line;
        }
        if (expected == 0 ? kept == 0 : kept == 1 && last == expected) return;
        if (at_end && kept == 0) {
            note(no_newline);
        } else if (kept == 0) {
            if (first[run_together] == 0) first[run_together] = start_line;
        } else if (first[blanks] == 0) {
            first[blanks] = start_line;
        }
    };
    for (int64_t k = 0; k < count && i < s.size(); ++k) {
        separator(k == 0 ? 0 : k == 1 ? '\n' : ' ', false);
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            note(sign);
            ++i;
        }
        const std::size_t digits = i;
        while (i < s.size() && is_digit(static_cast<unsigned char>(s[i]))) ++i;
        if (i - digits > 1 && s[digits] == '0') note(zeros);
    }
    separator('\n', true);
    std::vector<std::string> w;
    for (int kind = 0; kind < kinds; ++kind)
        if (first[kind] != 0)
            w.push_back(std::string(text[kind]) + " (line " + std::to_string(first[kind]) + ")");
    return w;
}

// What the kit reads of a test, with the gates' reader: n, the parents (into `parents` as
// tree_facts takes them, when n is within some gate's bound), their largest label, and whether
// anything but white space follows the last parent.
struct parsed_test {
    bool n_read = false;
    int64_t n = 0;
    bool complete = false;  // n in 1..largest_gate_bound() and all n - 1 parents read
    int64_t max_parent = 0;
    bool shuffled = false;  // some parent label above its child's
    bool trailing = false;
    std::string trailing_text;
};

parsed_test parse(const std::string& content, std::vector<uint32_t>& parents) {
    parsed_test p;
    auto in = std::make_unique<input_reader>(content.data(), content.size());
    if (!in->read(p.n)) return p;
    p.n_read = true;
    if (p.n < 1 || p.n > largest_gate_bound()) return p;  // no parents kept above it
    parents.resize(static_cast<std::size_t>(p.n) + 1);
    parents[0] = parents[1] = 0;
    for (int64_t u = 2; u <= p.n; ++u) {
        int64_t q = 0;
        if (!in->read(q)) return p;
        parents[static_cast<std::size_t>(u)] = q >= 1 && q <= p.n ? static_cast<uint32_t>(q) : 0;
        p.max_parent = std::max(p.max_parent, q);
        p.shuffled = p.shuffled || q > u;
    }
    p.complete = true;
    if (in->only_space_left()) return p;
    p.trailing = true;
    p.trailing_text = content.substr(static_cast<std::size_t>(in->position()), 40);
    while (!p.trailing_text.empty() && is_input_space(p.trailing_text.back()))
        p.trailing_text.pop_back();
    return p;
}

// The page's depth profile: the nodes at each depth, merged into at most profile_buckets
// buckets, each the largest count of the depths it covers.
void keep_depth_profile(const std::vector<int64_t>& per_depth, test_result& t) {
    const auto depths = static_cast<int64_t>(per_depth.size());
    t.depths_per_bucket = (depths + profile_buckets - 1) / profile_buckets;
    t.depth_profile.assign(
        static_cast<std::size_t>((depths + t.depths_per_bucket - 1) / t.depths_per_bucket), 0);
    for (int64_t d = 0; d < depths; ++d) {
        int64_t& b = t.depth_profile[static_cast<std::size_t>(d / t.depths_per_bucket)];
        b = std::max(b, per_depth[static_cast<std::size_t>(d)]);
    }
}

// What a thread keeps from one test to the next, so that no test allocates its arrays anew.
struct fact_buffers {
    std::vector<uint32_t> parents;
    tree_scratch scratch;
    tree_shape shape;
};

}  // namespace

snapshot_facts read_facts(const std::string& content, test_result& t) {
    thread_local fact_buffers b;
    snapshot_facts f;
    const byte_scan scan = scan_bytes(content);
    t.bytes = content.size();
    t.hash = scan.hash;
    t.normalised_hash = normalised_hash_of(content, scan);
    parsed_test p = parse(content, b.parents);
    t.n_known = p.n_read;
    t.n = p.n;
    t.trailing = p.trailing;
    f.trailing_text = std::move(p.trailing_text);
    if (!p.complete) return f;
    // In the canonical layout, all read and nothing after: n tokens, each a number as printed.
    if (!scan.canonical || p.trailing) t.warnings = format_warnings(content, p.n);
    t.max_parent = p.max_parent;
    t.shuffled = p.shuffled;
    std::vector<int64_t> drawn;  // taken before the shape uses the parents up
    if (p.n <= drawn_nodes) drawn.assign(b.parents.begin(), b.parents.end());
    read_tree_shape(b.parents, b.scratch, b.shape);
    if (!b.shape.tree) return f;
    f.tree = true;
    f.walked_height = b.shape.height;
    t.perfect_binary = b.shape.perfect_binary;
    keep_depth_profile(b.shape.per_depth, t);
    t.small_parents = std::move(drawn);
    return f;
}
