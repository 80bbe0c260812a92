// The facts of test_facts.hpp. The reader reads the numbers into a parent array kept per thread
// and, from where each one starts and ends, whether the test is in the canonical layout; such a
// test has no warning to look for and is its own normalised form (any other is tokenised again
// for its normalised hash). content_hash is folded in beside the reader, a word a number, and
// the shape comes from tree_facts. Verified by kit/testset/tests/tree_facts_test.cpp and the
// report's tests (format warnings, trailing input, the fixture's rows).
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

// content_hash of a text a word at a time, at its caller's pace: the reader takes one word a
// number, so that the hash's chain of multiplies (each waiting on the one before) runs beside
// the reader's work and not after it.
class paced_hash {
public:
    explicit paced_hash(const std::string& s) : s_(s) {}

    // The next eight bytes, when there are eight more.
    void next_word() {
        if (done_ + 8 > s_.size()) return;
        h_.add(std::string_view(s_.data() + done_, 8));
        done_ += 8;
    }
    // content_hash of the whole text.
    uint64_t finish() {
        h_.add(std::string_view(s_.data() + done_, s_.size() - done_));
        done_ = s_.size();
        return h_.value();
    }

private:
    const std::string& s_;
    std::size_t done_ = 0;
    content_hasher h_;
};

// content_hash of the tokens of `s` in the canonical layout, without building that text.
uint64_t normalised_hash_of(const std::string& s) {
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
// tree_facts takes them, when n is within some gate's bound), their largest label, whether
// anything but white space follows the last parent, and whether the test is in the canonical
// layout "n\n" (n = 1) or "n\np2 p3 ... pn\n" with each number's digits as printed.
struct parsed_test {
    bool n_read = false;
    int64_t n = 0;
    bool complete = false;  // n in 1..largest_gate_bound() and all n - 1 parents read
    int64_t max_parent = 0;
    bool shuffled = false;  // some parent label above its child's
    bool trailing = false;
    std::string trailing_text;
    bool canonical = false;  // complete, in the canonical layout, nothing after it
};

// Follows the numbers of a test as the reader takes them, to tell whether each one starts where
// the canonical layout puts it (just after one separator of the kind it asks for) and is
// spelled as printed (digits only, no leading zero).
class layout_check {
public:
    explicit layout_check(const std::string& s) : s_(s) {}

    // The number just read ends at `end`, and `separator` belongs before it ('\0' for the first).
    void number(uint64_t end, char separator) {
        const std::size_t start = separator == '\0' ? 0 : next_ + 1;
        canonical_ = canonical_ && end > start && (separator == '\0' || s_[next_] == separator) &&
                     is_digit(s_[start]) && (s_[start] != '0' || end == start + 1);
        next_ = static_cast<std::size_t>(end);
    }
    // True when, after the last number, one newline ends the text.
    bool canonical() const { return canonical_ && next_ + 1 == s_.size() && s_[next_] == '\n'; }

private:
    const std::string& s_;
    std::size_t next_ = 0;  // where the last number read ends
    bool canonical_ = true;
};

parsed_test parse(const std::string& content, std::vector<uint32_t>& parents, paced_hash& hash) {
    parsed_test p;
    auto in = std::make_unique<input_reader>(content.data(), content.size());
    layout_check layout(content);
    if (!in->read(p.n)) return p;
    p.n_read = true;
    layout.number(in->position(), '\0');
    if (p.n < 1 || p.n > largest_gate_bound()) return p;  // no parents kept above it
    parents.resize(static_cast<std::size_t>(p.n) + 1);
    parents[0] = parents[1] = 0;
    for (int64_t u = 2; u <= p.n; ++u) {
        hash.next_word();
        int64_t q = 0;
        if (!in->read(q)) return p;
        layout.number(in->position(), u == 2 ? '\n' : ' ');
        parents[static_cast<std::size_t>(u)] = q >= 1 && q <= p.n ? static_cast<uint32_t>(q) : 0;
        p.max_parent = std::max(p.max_parent, q);
        p.shuffled = p.shuffled || q > u;
    }
    p.complete = true;
    p.canonical = layout.canonical();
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
    t.depth_profile.clear();
    for (auto first = per_depth.begin(); first != per_depth.end();) {
        const auto last =
            first + std::min<std::ptrdiff_t>(t.depths_per_bucket, per_depth.end() - first);
        t.depth_profile.push_back(*std::max_element(first, last));
        first = last;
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
    paced_hash hash(content);
    parsed_test p = parse(content, b.parents, hash);
    t.bytes = content.size();
    t.hash = hash.finish();
    t.normalised_hash = p.canonical ? t.hash : normalised_hash_of(content);
    t.n_known = p.n_read;
    t.n = p.n;
    t.trailing = p.trailing;
    f.trailing_text = std::move(p.trailing_text);
    if (!p.complete) return f;
    if (!p.canonical) t.warnings = format_warnings(content, p.n);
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
