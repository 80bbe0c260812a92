// The tree families, labellings and output of the generator (see tree_gen.hpp). O(N) time
// and at most 11 bytes a node while a tree is written, elongated:T O(N * |T|) time; no
// recursion. The labellings work table by table in place, their scattered loads asked for
// ahead; bfs and dfs take a shallow tree whose parents come first (the random family's) level
// by level, from one sweep that lists each level's parents, and any other tree through its
// child lists. Verified by kit/tree/tests/gen_tree_test.cpp against a plain renaming, on both
// sides of the level-by-level bound and past it late.
#include "tree_gen.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

namespace {

uint64_t splitmix64(uint64_t& x) {
    uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

uint64_t rotl(uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

// Parses an optionally signed decimal integer with |value| <= limit.
bool parse_int(const std::string& s, int64_t limit, int64_t& v) {
    std::size_t i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    if (i == s.size()) return false;
    int64_t a = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        a = a * 10 + (s[i] - '0');
        if (a > limit) return false;
    }
    v = neg ? -a : a;
    return true;
}

// Uniform label in 1..k.
uint32_t pick(rng& r, uint32_t k) {
    return static_cast<uint32_t>(r.below(k)) + 1;
}

// Uniform labelled tree: a random Pruefer sequence decoded in linear time gives the tree
// rooted at node n; reversing the parent links on the path from node 1 up to n re-roots it at
// node 1. Rooting is a bijection, so the result is uniform among the n^(n-2) trees rooted at 1.
// The sequence is drawn twice from one state, once for the degrees and once to decode, so that
// it is never stored: 4 bytes a node beside the parents.
void uniform_tree(parents& par, uint32_t n, rng& r) {
    if (n == 1) return;
    rng replay = r;
    std::vector<uint32_t> deg(n + 1, 1);
    for (uint32_t i = 0; i < n - 2; ++i) ++deg[pick(r, n)];
    uint32_t ptr = 1;
    while (deg[ptr] != 1) ++ptr;
    uint32_t leaf = ptr;
    for (uint32_t i = 0; i < n - 2; ++i) {
        const uint32_t v = pick(replay, n);
        par[leaf] = v;
        if (--deg[v] == 1 && v < ptr) {
            leaf = v;
        } else {
            ++ptr;
            while (deg[ptr] != 1) ++ptr;
            leaf = ptr;
        }
    }
    par[leaf] = n;
    par[n] = 0;
    uint32_t prev = 0, cur = 1;
    while (cur != 0) {
        const uint32_t up = par[cur];
        par[cur] = prev;
        prev = cur;
        cur = up;
    }
}

// New label of every node under labelling random or reverse (lab[1] = 1).
std::vector<uint32_t> new_labels(uint32_t n, labelling l, rng& r) {
    std::vector<uint32_t> lab(n + 1);
    lab[1] = 1;
    for (uint32_t v = 2; v <= n; ++v) lab[v] = l == labelling::reverse ? n + 2 - v : v;
    // Fisher-Yates over lab[2..n].
    if (l == labelling::random)
        for (uint32_t i = n; i > 2; --i) std::swap(lab[i], lab[2 + r.below(i - 1)]);
    return lab;
}

// A hint to load the cache line at p, where the compiler has one; nothing elsewhere.
inline void prefetch(const void* p) {
#if defined(__GNUC__)
    __builtin_prefetch(p);
#else
    static_cast<void>(p);
#endif
}

// How many nodes ahead a scattered walk asks for its loads.
constexpr uint32_t ahead = 32;

// Labels in three bytes each: every label is below 2^24 (max_nodes is 10^7), so that a third
// table beside two of 32-bit words keeps a labelling within 11 bytes a node.
class label_table {
public:
    explicit label_table(uint32_t size) : bytes_(3 * std::size_t{size} + 1, 0) {}
    uint32_t get(uint32_t i) const {
        uint32_t x;
        std::memcpy(&x, bytes_.data() + 3 * std::size_t{i}, 4);
        return little_endian() ? x & 0xffffff : swapped(x) & 0xffffff;
    }
    void prefetch(uint32_t i) const { ::prefetch(bytes_.data() + 3 * std::size_t{i}); }
    void set(uint32_t i, uint32_t x) {
        unsigned char* b = bytes_.data() + 3 * std::size_t{i};
        b[0] = static_cast<unsigned char>(x);
        b[1] = static_cast<unsigned char>(x >> 8);
        b[2] = static_cast<unsigned char>(x >> 16);
    }

private:
    static bool little_endian() {
        const uint32_t one = 1;
        unsigned char first;
        std::memcpy(&first, &one, 1);
        return first == 1;
    }
    static uint32_t swapped(uint32_t x) {
        return x >> 24 | (x >> 8 & 0xff00) | (x << 8 & 0xff0000) | x << 24;
    }
    std::vector<unsigned char> bytes_;
};

// Frees a table's memory now rather than at the end of its scope.
void release(std::vector<uint32_t>& v) {
    std::vector<uint32_t>().swap(v);
}

// The new parents of labels 2..n when node v is renamed lab[v]: out[lab[v]] = lab[par[v]],
// with par renamed in place first. Consumes par and lab.
template <class Emit>
void emit_relabelled(parents& par, std::vector<uint32_t>& lab, Emit emit) {
    const uint32_t n = static_cast<uint32_t>(par.size() - 1);
    for (uint32_t v = 2; v <= n; ++v) par[v] = lab[par[v]];
    label_table out(n + 1);
    for (uint32_t v = 2; v <= n; ++v) out.set(lab[v], par[v]);
    release(par);
    release(lab);
    for (uint32_t u = 2; u <= n; ++u) emit(out.get(u), 1);
}

// The number of children of every node in breadth-first order from node 1, children in
// increasing label order (count[k] for the k-th node, count[0] unused): the child lists by a
// counting sort of the nodes by parent (start, kids), then the queue walked through them, each
// node's slot of the queue taking its count once it is taken off. Consumes par; peak 11 bytes a
// node.
std::vector<uint32_t> bfs_child_counts(parents& par) {
    const uint32_t n = static_cast<uint32_t>(par.size() - 1);
    std::vector<uint32_t> start(std::size_t{n} + 2, 0);
    for (uint32_t v = 2; v <= n; ++v) {
        if (v + ahead <= n) prefetch(&start[par[v + ahead] + 1]);
        ++start[par[v] + 1];
    }
    for (uint32_t v = 1; v <= n + 1; ++v) start[v] += start[v - 1];
    label_table kids(n);
    for (uint32_t v = 2; v <= n; ++v) {
        if (v + ahead <= n) prefetch(&start[par[v + ahead]]);
        kids.set(start[par[v]]++, v);
    }
    // start[p] now ends p's list, where p + 1's begins: shifted back by one node.
    for (uint32_t v = n + 1; v >= 1; --v) start[v] = start[v - 1];
    start[0] = 0;
    // The parents' table is done with: it holds the queue (every entry is written before it is
    // read), which spares the making of a new one.
    std::vector<uint32_t> queue = std::move(par);
    queue[1] = 1;
    for (uint32_t head = 1, tail = 2; head <= n; ++head) {
        // The walk's loads are scattered: ask for them a few nodes ahead (the queue's entries
        // that far on are known, their lists' starts fetched further back still).
        if (head + 2 * ahead < tail) prefetch(&start[queue[head + 2 * ahead]]);
        if (head + ahead < tail) kids.prefetch(start[queue[head + ahead]]);
        const uint32_t v = queue[head];
        for (uint32_t i = start[v]; i < start[v + 1]; ++i) queue[tail++] = kids.get(i);
        queue[head] = start[v + 1] - start[v];
    }
    return queue;
}

// The deepest level the level-by-level labellings take: a node's depth and its rank in its
// level share one 32-bit word, the depth in the top byte.
constexpr unsigned max_level_depth = 255;
constexpr unsigned rank_bits = 24;
constexpr uint32_t rank_mask = (uint32_t{1} << rank_bits) - 1;
static_assert(max_nodes <= rank_mask, "a rank fits beside its depth");

// One 32-bit entry for every node of a tree, kept by level: each level's entries in the order
// they were added, in blocks of a pool that holds n entries and one partial block a level. The
// pool is left uninitialised, so that the blocks no level takes are never mapped.
class level_lists {
public:
    static constexpr unsigned block_bits = 12;
    static constexpr uint32_t block = uint32_t{1} << block_bits;

    explicit level_lists(uint32_t n)
        : pool_(new uint32_t[std::size_t{n} + (max_level_depth + 1) * std::size_t{block}]),
          blocks_(max_level_depth + 1),
          size_(max_level_depth + 1, 0) {}
    // Adds x at the end of level d.
    void push(unsigned d, uint32_t x) {
        if ((size_[d] & (block - 1)) == 0) {
            blocks_[d].push_back(used_);
            used_ += block;
        }
        pool_[blocks_[d].back() + (size_[d]++ & (block - 1))] = x;
    }
    // The i-th entry of level d.
    uint32_t& at(unsigned d, uint32_t i) {
        return pool_[blocks_[d][i >> block_bits] + (i & (block - 1))];
    }
    uint32_t size(unsigned d) const { return size_[d]; }
    // Calls f(first, count) for each block of level d in turn.
    template <class F>
    void each_block(unsigned d, F f) {
        for (uint32_t b = 0; b * block < size_[d]; ++b)
            f(pool_.get() + blocks_[d][b], std::min(block, size_[d] - b * block));
    }

private:
    std::unique_ptr<uint32_t[]> pool_;
    std::size_t used_ = 0;
    std::vector<std::vector<std::size_t>> blocks_;
    std::vector<uint32_t> size_;
};

// Undoes level_sweep on nodes 1..v - 1, whose entries hold their depth and rank, their lists'
// entries their parents' ranks: first each list entry becomes its node's label and the node's
// entry its parent's rank, then each node's entry its parent's label, the label of that rank in
// the level above. O(v), no memory of its own.
void restore_parents(parents& par, level_lists& lists, uint32_t v) {
    for (uint32_t u = 1; u < v; ++u) {
        const uint32_t d = par[u] >> rank_bits;
        uint32_t& e = lists.at(d, par[u] & rank_mask);
        par[u] = d << rank_bits | e;
        e = u;
    }
    for (uint32_t u = 2; u < v; ++u)
        par[u] = lists.at((par[u] >> rank_bits) - 1, par[u] & rank_mask);
}

// One sweep up the labels, when every parent comes before its child (par[v] < v) and no node is
// deeper than max_level_depth: each node's entry becomes its depth and its rank in its level's
// label order, and its parent's rank is added to its level's list (the root's level lists the
// root's place, 0). Its one scattered load, the parent's entry, is asked for ahead. False, with
// par as it was, for any other tree.
bool level_sweep(parents& par, level_lists& lists) {
    const uint32_t n = static_cast<uint32_t>(par.size() - 1);
    par[1] = 0;
    lists.push(0, 0);
    uint32_t taken[max_level_depth + 1] = {1};
    for (uint32_t v = 2; v <= n; ++v) {
        if (v + 2 * ahead <= n) prefetch(&par[par[v + 2 * ahead]]);
        const uint32_t p = par[v];
        if (p >= v || par[p] >> rank_bits == max_level_depth) {
            restore_parents(par, lists, v);
            return false;
        }
        const uint32_t w = par[p], d = (w >> rank_bits) + 1;
        par[v] = d << rank_bits | taken[d]++;
        lists.push(d, w & rank_mask);
    }
    return true;
}

// One level's step. Level d's entries hold its nodes' places in the level's breadth-first order,
// level d + 1's their parents' ranks in level d; s is the breadth-first index of level d's first
// node. Counts every parent's children into count[s..) (cleared first) and gives every child its
// place in level d + 1: after its parent's elder nodes' children, then after its elder siblings
// (level d's entries, their places done with, keep each parent's next child's place meanwhile).
void place_level(level_lists& lists, std::vector<uint32_t>& count, unsigned d, uint32_t s) {
    const uint32_t level_size = lists.size(d);
    lists.each_block(d + 1, [&](uint32_t* e, uint32_t m) {
        for (uint32_t i = 0; i < m; ++i) {
            if (i + ahead < m) prefetch(&lists.at(d, e[i + ahead]));
            e[i] = lists.at(d, e[i]);
        }
    });
    std::fill(count.begin() + s, count.begin() + s + level_size, 0);
    lists.each_block(d + 1, [&](uint32_t* e, uint32_t m) {
        for (uint32_t i = 0; i < m; ++i) {
            if (i + ahead < m) prefetch(&count[s + e[i + ahead]]);
            ++count[s + e[i]];
        }
    });
    uint32_t next = 0, k = s;
    lists.each_block(d, [&](uint32_t* e, uint32_t m) {
        for (uint32_t i = 0; i < m; ++i, ++k) {
            e[i] = next;
            next += count[k];
        }
    });
    lists.each_block(d + 1, [&](uint32_t* e, uint32_t m) {
        for (uint32_t i = 0; i < m; ++i) {
            if (i + ahead < m) prefetch(&lists.at(d, e[i + ahead]));
            e[i] = lists.at(d, e[i])++;
        }
    });
}

// The child counts in breadth-first order (as bfs_child_counts gives them) of a shallow tree
// whose parents come first, level by level, and the breadth-first index of every level's first
// node in start (n + 1 after the deepest): a node's place in the breadth-first order of its
// level is its parent's place, then its label. One sweep (level_sweep) lists every level's
// parents' ranks, then for each level in turn the parents' places are looked up, counted and
// summed, and the children given their places. Consumes par; peak 8 bytes a node. Empty, with
// par as it was, for any other tree.
std::vector<uint32_t> level_child_counts(parents& par, std::vector<uint32_t>& start) {
    level_lists lists(static_cast<uint32_t>(par.size() - 1));
    if (!level_sweep(par, lists)) return {};
    start.assign(1, 1);
    for (unsigned d = 0; d <= max_level_depth && lists.size(d) > 0; ++d)
        start.push_back(start.back() + lists.size(d));
    // Each level's counts are cleared as the level is counted, where they are then read back.
    std::vector<uint32_t> count = std::move(par);
    for (unsigned d = 0; d + 2 < start.size(); ++d) place_level(lists, count, d, start[d]);
    std::fill(count.begin() + start[start.size() - 2], count.end(), 0);
    return count;
}

// The breadth-first index of every level's first node, n + 1 after the deepest, from the child
// counts in breadth-first order (count[k] for the k-th node): the next level holds the children
// of the last one's nodes. Empty when the tree has more than `most` levels. O(n).
std::vector<uint32_t> level_starts(const std::vector<uint32_t>& count, std::size_t most) {
    const uint32_t n = static_cast<uint32_t>(count.size() - 1);
    std::vector<uint32_t> start = {1, 2};
    while (start.back() <= n) {
        if (start.size() > most) return {};
        uint32_t end = start.back();
        for (uint32_t k = start[start.size() - 2]; k < start.back(); ++k) end += count[k];
        start.push_back(end);
    }
    return start;
}

// Preorder labels, the smaller child's subtree first. The tree is relabelled breadth first
// (which keeps every node's children in their order), so that each parent comes before its
// children and the parents run in increasing order; then the subtree sizes in one sweep down
// the labels, the preorder labels in one sweep up (each child starts where its elder sibling's
// subtree ends), and the tree renamed by them: any tree, from its child counts in
// breadth-first order (bfs_child_counts), which it consumes; peak 11 bytes a node.
template <class Emit>
void emit_list_preorder(std::vector<uint32_t>& bfs_par, Emit emit) {
    const uint32_t n = static_cast<uint32_t>(bfs_par.size() - 1);
    // The counts become the parents in place, last first: the k-th node's children take labels
    // above k, and so slots already read.
    for (uint32_t k = n, u = n; k >= 1; --k)
        for (uint32_t c = bfs_par[k]; c > 0; --c) bfs_par[u--] = k;
    bfs_par[1] = 0;
    std::vector<uint32_t> pre(std::size_t{n} + 1, 1);
    for (uint32_t v = n; v >= 2; --v) pre[bfs_par[v]] += pre[v];
    pre[1] = 1;
    for (uint32_t v = 2, next = 0, p = 0; v <= n; ++v) {
        if (bfs_par[v] != p) next = pre[p = bfs_par[v]] + 1;
        const uint32_t size = pre[v];
        pre[v] = next;
        next += size;
    }
    emit_relabelled(bfs_par, pre, emit);
}

// Preorder labels, the smaller child's subtree first, from the child counts in breadth-first
// order and the levels' starts: the walk down the preorder takes the nodes at depth d in the
// breadth-first order of level d (a level's preorder is its breadth-first order), so it reads
// every level as a stream. For each depth on its path it keeps the node's preorder label and
// its children not yet walked, and the depths whose nodes have children left are a stack whose
// top is the next node's parent: popped when its last child is taken, pushed when the new node
// has children, both by arithmetic, not by a branch that would follow the tree's shape. Each
// level's next child count is loaded a node ahead (head), so that the stack's update waits on
// no load from the level's stream. Each parent is emitted with its depth, emit(p, 1, d), for a
// writer that keeps the path's digits by depth. O(n); verified against the tree module's
// preorder by the GenTree tests.
template <class Emit>
void emit_preorder(const std::vector<uint32_t>& count,
                   const std::vector<uint32_t>& start,
                   Emit emit) {
    const uint32_t n = static_cast<uint32_t>(count.size() - 1);
    const std::size_t levels = start.size() - 1;
    std::vector<uint32_t> next(start.begin(), start.end() - 1), label(levels), left(levels),
        head(levels), open(levels + 1);
    for (std::size_t d = 0; d < levels; ++d) head[d] = count[next[d]];
    label[0] = 1;
    left[0] = head[0];
    // open[1..top] is the stack, top 0 once the walk is done; past the deepest level's last node,
    // count[n] stands in as its next (never read).
    uint32_t top = 1;
    open[1] = 0;
    for (uint32_t u = 2; u <= n; ++u) {
        const uint32_t d = open[top];
        emit(label[d], 1, d);
        top -= --left[d] == 0;
        const uint32_t children = head[d + 1];
        head[d + 1] = count[std::min(++next[d + 1], n)];
        label[d + 1] = u;
        left[d + 1] = children;
        open[++top] = d + 1;
        top -= children == 0;
    }
}

// Breadth-first labels: the k-th node is the parent of the next count[k] labels. Level by
// level where the tree is shallow and its parents come first, else through the child lists.
template <class Emit>
void emit_bfs(parents& par, Emit emit) {
    std::vector<uint32_t> start;
    std::vector<uint32_t> count = level_child_counts(par, start);
    if (count.empty()) count = bfs_child_counts(par);
    for (uint32_t k = 1; k < count.size(); ++k) emit(k, count[k]);
}

// Preorder labels: level by level and walked (emit_preorder) where the tree is shallow and its
// parents come first; else from the child lists' counts, walked where the tree has at most one
// level for every 16 nodes (the walk's tables take 20 bytes a level), else renamed by subtree
// sizes (emit_list_preorder).
template <class Emit>
void emit_dfs(parents& par, Emit emit) {
    std::vector<uint32_t> start;
    std::vector<uint32_t> count = level_child_counts(par, start);
    if (!count.empty()) return emit_preorder(count, start, emit);
    count = bfs_child_counts(par);
    start = level_starts(count, std::max<std::size_t>(max_level_depth + 1, count.size() / 16));
    if (start.empty()) return emit_list_preorder(count, emit);
    // The writer keeps the path's digits for max_level_depth + 1 depths: deeper, each parent is
    // emitted without its depth.
    emit_preorder(count, start, [&](uint32_t p, uint32_t times, unsigned) { emit(p, times); });
}

// The tree of family f on n nodes as drawn from r, in natural labels.
parents make_shape(const family_choice& f, uint32_t n, rng& r);

// The tree's new parents of labels 2..n in turn, emit(p, times) for each run of `times` labels
// with parent p (bfs gives runs, the others runs of one): the one path behind make_tree and
// the streaming write_tree. Peak memory 11 bytes a node beside emit's own.
template <class Emit>
void emit_tree(const family_choice& f, uint32_t n, uint64_t seed, labelling l, Emit emit) {
    rng r(seed);
    parents par = make_shape(f, n, r);
    if (l == labelling::bfs) return emit_bfs(par, emit);
    if (l == labelling::dfs) return emit_dfs(par, emit);
    if (l == labelling::natural) {
        for (uint32_t u = 2; u <= n; ++u) emit(par[u], 1);
        return;
    }
    std::vector<uint32_t> lab = new_labels(n, l, r);
    emit_relabelled(par, lab, emit);
}

}  // namespace

rng::rng(uint64_t seed) {
    for (uint64_t& w : s) w = splitmix64(seed);
}

uint64_t rng::next() {
    const uint64_t result = rotl(s[1] * 5, 7) * 9;
    const uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotl(s[3], 45);
    return result;
}

uint64_t rng::below(uint64_t k) {
    const uint64_t threshold = (0 - k) % k;  // (2^64 - k) mod k
    uint64_t x;
    do x = next();
    while (x < threshold);
    return x % k;
}

const labelling all_labellings[5] = {labelling::natural, labelling::random, labelling::bfs,
                                     labelling::dfs, labelling::reverse};

namespace {

const family all_families[] = {family::chain,     family::star,        family::random,
                               family::elongated, family::caterpillar, family::broom,
                               family::binary,    family::uniform};

}  // namespace

bool parse_family(const std::string& s, family_choice& f) {
    for (family c : all_families) {
        if (c != family::elongated && s == family_name({c, 0})) {
            f = {c, 0};
            return true;
        }
    }
    const std::string prefix = "elongated:";
    if (s.compare(0, prefix.size(), prefix) != 0) return false;
    int64_t t = 0;
    if (!parse_int(s.substr(prefix.size()), max_elongation, t)) return false;
    f = {family::elongated, t};
    return true;
}

bool parse_labelling(const std::string& s, labelling& l) {
    for (labelling c : all_labellings) {
        if (s == labelling_name(c)) {
            l = c;
            return true;
        }
    }
    return false;
}

std::string family_name(const family_choice& f) {
    switch (f.f) {
        case family::chain:
            return "chain";
        case family::star:
            return "star";
        case family::random:
            return "random";
        case family::elongated:
            return "elongated:" + std::to_string(f.t);
        case family::caterpillar:
            return "caterpillar";
        case family::broom:
            return "broom";
        case family::binary:
            return "binary";
        case family::uniform:
            return "uniform";
    }
    return "";
}

std::string family_list() {
    std::string s;
    for (family c : all_families)
        s += (s.empty() ? "" : ", ") +
             (c == family::elongated ? std::string("elongated:T") : family_name({c, 0}));
    return s;
}

std::string labelling_list() {
    std::string s;
    for (labelling l : all_labellings)
        s += (s.empty() ? "" : ", ") + std::string(labelling_name(l));
    return s;
}

const char* labelling_name(labelling l) {
    switch (l) {
        case labelling::natural:
            return "natural";
        case labelling::random:
            return "random";
        case labelling::bfs:
            return "bfs";
        case labelling::dfs:
            return "dfs";
        case labelling::reverse:
            return "reverse";
    }
    return "";
}

bool fits(const family_choice& f, uint32_t n) {
    if (n < 1 || n > max_nodes) return false;
    if (f.f == family::binary) return ((n + 1) & n) == 0;
    return true;
}

namespace {

parents make_shape(const family_choice& f, uint32_t n, rng& r) {
    parents par(n + 1, 0);
    const uint32_t half = (n + 1) / 2;
    switch (f.f) {
        case family::chain:
            for (uint32_t u = 2; u <= n; ++u) par[u] = u - 1;
            break;
        case family::star:
            for (uint32_t u = 2; u <= n; ++u) par[u] = 1;
            break;
        case family::random:
            for (uint32_t u = 2; u <= n; ++u) par[u] = pick(r, u - 1);
            break;
        case family::elongated: {
            const int64_t picks = (f.t < 0 ? -f.t : f.t) + 1;
            for (uint32_t u = 2; u <= n; ++u) {
                uint32_t best = pick(r, u - 1);
                for (int64_t k = 1; k < picks; ++k) {
                    const uint32_t c = pick(r, u - 1);
                    best = f.t > 0 ? std::max(best, c) : std::min(best, c);
                }
                par[u] = best;
            }
            break;
        }
        case family::caterpillar:
            // A spine 1..half, every other node a leg on a uniform spine node.
            for (uint32_t u = 2; u <= half; ++u) par[u] = u - 1;
            for (uint32_t u = half + 1; u <= n; ++u) par[u] = pick(r, half);
            break;
        case family::broom:
            // A handle 1..half, every other node a child of its end.
            for (uint32_t u = 2; u <= half; ++u) par[u] = u - 1;
            for (uint32_t u = half + 1; u <= n; ++u) par[u] = half;
            break;
        case family::binary:
            for (uint32_t u = 2; u <= n; ++u) par[u] = u / 2;
            break;
        case family::uniform:
            uniform_tree(par, n, r);
            break;
    }
    return par;
}

}  // namespace

parents make_tree(const family_choice& f, uint32_t n, uint64_t seed, labelling l) {
    parents out(n + 1, 0);
    uint32_t u = 2;
    emit_tree(f, n, seed, l, [&](uint32_t p, uint32_t times, unsigned = 0) {
        for (; times > 0; --times) out[u++] = p;
    });
    return out;
}

namespace {

// The tree input's text in a 1 MiB buffer: n on one line, then the parents of 2..n separated
// by single blanks, each put() in turn; finish() writes what is left and flushes.
class tree_writer {
public:
    tree_writer(std::FILE* out, uint32_t n) : out_(out), n_(n), buf_(1 << 20) { put(n, '\n'); }
    // The parent p of the next `times` nodes. Its digits are made once: from the last parent's
    // when p is that one or the next (as breadth-first labels give), else recalled from the
    // recent parents' (as a preorder's give, its parents being the labels on its path).
    void parents(uint32_t p, uint32_t times) {
        if (p == last_ + 1) {
            count_up(text_, size_);
        } else if (p != last_) {
            recall(p);
        }
        last_ = p;
        for (u_ += times; times > 0; --times) {
            if (len_ + sizeof text_ > buf_.size()) flush();
            std::memcpy(buf_.data() + len_, text_, sizeof text_);
            len_ += size_ + 1;
        }
        if (u_ == n_ && len_ > 0) buf_[len_ - 1] = '\n';
    }
    // The parent of the next node is the node at depth d on the preorder's path, and the next
    // node takes depth d + 1: no digits are made but the next node's own, counted up from the
    // last node's, which spares the recent parents' lookup and its unpredictable branch. The
    // digits are kept in words and copied whole, so that no copy reads bytes just stored one
    // by one (a load the processor cannot take from its pending stores). Verified against
    // make_tree's table by the GenTree tests, past 10^6 nodes.
    void path_parent(unsigned d) {
        if (len_ + sizeof text_ > buf_.size()) flush();
        std::memcpy(buf_.data() + len_, &path_[d].text, sizeof path_[d].text);
        len_ += path_[d].size + 1;
        node_.count_up();
        path_[d + 1] = {node_.text, node_.size};
        if (++u_ == n_) buf_[len_ - 1] = '\n';
    }
    bool finish() {
        flush();
        return std::fflush(out_) == 0 && ok_;
    }

private:
    void flush() {
        ok_ = ok_ && std::fwrite(buf_.data(), 1, len_, out_) == len_;
        len_ = 0;
    }
    void put(uint32_t x, char end) {
        if (len_ + 16 > buf_.size()) flush();
        len_ += decimal(x, buf_.data() + len_);
        buf_[len_++] = end;
    }
    // Puts p's digits in text_: the recent parents' copy when p is one of them, else made and
    // kept there in the place of the parent p % recent had.
    void recall(uint32_t p) {
        digits& d = recent_[p % recent];
        if (d.value == p) {
            std::memcpy(text_, d.text, sizeof text_);
            size_ = d.size;
            return;
        }
        size_ = decimal(p, text_);
        text_[size_] = ' ';
        d.value = p;
        d.size = size_;
        std::memcpy(d.text, text_, sizeof text_);
    }
    // Adds one to the number of `size` digits in text, a blank after them.
    static void count_up(char* text, std::size_t& size) {
        std::size_t i = size;
        while (i > 0 && text[i - 1] == '9') text[--i] = '0';
        if (i > 0) {
            ++text[i - 1];
            return;
        }
        std::memmove(text + 1, text, size + 1);
        text[0] = '1';
        ++size;
    }
    // Writes x in decimal at out; returns the number of digits.
    static std::size_t decimal(uint32_t x, char* out) {
        char digits[12];
        std::size_t k = 0;
        do digits[k++] = static_cast<char>('0' + x % 10);
        while ((x /= 10) != 0);
        for (std::size_t i = 0; i < k; ++i) out[i] = digits[k - 1 - i];
        return k;
    }

    // A node's digits and a blank in one word, the word's bytes the text's in order. count_up
    // adds one to the number: to its last digit by adding `unit` to the word where that digit
    // (`ones`) is not 9, else byte by byte; so that a copy of the word seldom waits for bytes
    // stored one by one. A parent is below max_nodes and so has at most 7 digits; the last
    // node, max_nodes itself, is never a parent and its 8 digits lose their blank.
    struct word_digits {
        uint64_t text = 0, unit = 0;
        uint32_t size = 0, ones = 0;
        word_digits() {
            char t[sizeof text] = {'1', ' '};
            set(t, 1);
        }
        void count_up() {
            if (++ones < 10) {
                text += unit;
                return;
            }
            char t[sizeof text + 1];
            std::memcpy(t, &text, sizeof text);
            std::size_t s = size;
            tree_writer::count_up(t, s);
            set(t, static_cast<uint32_t>(s));
        }
        void set(const char* t, uint32_t digits) {
            std::memcpy(&text, t, sizeof text);
            size = digits;
            char one[sizeof unit] = {};
            one[size - 1] = 1;
            std::memcpy(&unit, one, sizeof unit);
            ones = static_cast<uint32_t>(t[size - 1] - '0');
        }
    };
    static_assert(max_nodes <= 10000000, "a parent's digits and a blank fill one word");

    // A parent's digits and a blank, text[0..size]; value 0 for none.
    struct digits {
        uint32_t value = 0;
        std::size_t size = 0;
        char text[16] = {};
    };
    static constexpr uint32_t recent = 64;

    std::FILE* out_;
    uint32_t n_, u_ = 1;
    digits recent_[recent];
    uint32_t last_ = 0;  // the last parent, whose digits and a blank are text_[0..size_]
    char text_[16] = {'0', ' '};
    std::size_t size_ = 1;
    // The last node's digits, and those of the preorder's path by depth (path_[0], the root's),
    // for path_parent. Only the path's words and sizes are copied, never the counter whole: a
    // load wider than the counter's last store would wait for it.
    word_digits node_;
    struct {
        uint64_t text, size;
    } path_[max_level_depth + 2] = {{node_.text, node_.size}};
    std::vector<char> buf_;
    std::size_t len_ = 0;
    bool ok_ = true;
};

// The writer as emit_tree's emit: a preorder's parents by their depth on the path.
struct writer_emit {
    tree_writer& w;
    void operator()(uint32_t p, uint32_t times) const { w.parents(p, times); }
    void operator()(uint32_t, uint32_t, unsigned d) const { w.path_parent(d); }
};

}  // namespace

bool write_tree(std::FILE* out, const family_choice& f, uint32_t n, uint64_t seed, labelling l) {
    tree_writer w(out, n);
    emit_tree(f, n, seed, l, writer_emit{w});
    return w.finish();
}

std::string tree_text(const parents& par) {
    std::string s = std::to_string(par.size() - 1) + "\n";
    for (std::size_t u = 2; u < par.size(); ++u) {
        s += std::to_string(par[u]);
        s += u + 1 == par.size() ? '\n' : ' ';
    }
    return s;
}
