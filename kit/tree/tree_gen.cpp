// The tree families, labellings and output of the generator (see tree_gen.hpp). O(N) time
// and memory, elongated:T O(N * |T|) time; no recursion. Verified by
// kit/tree/tests/gen_tree_test.cpp.
#include "tree_gen.hpp"

#include <algorithm>

#include "parent_tree.hpp"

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
void uniform_tree(parents& par, uint32_t n, rng& r) {
    if (n == 1) return;
    std::vector<uint32_t> seq(n - 2);
    std::vector<uint32_t> deg(n + 1, 1);
    for (uint32_t& x : seq) {
        x = pick(r, n);
        ++deg[x];
    }
    uint32_t ptr = 1;
    while (deg[ptr] != 1) ++ptr;
    uint32_t leaf = ptr;
    for (uint32_t v : seq) {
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

// New label of every node under labelling l (lab[1] = 1).
std::vector<uint32_t> new_labels(const parents& par, labelling l, rng& r) {
    const uint32_t n = static_cast<uint32_t>(par.size() - 1);
    std::vector<uint32_t> lab(n + 1);
    lab[1] = 1;
    if (l == labelling::random) {
        for (uint32_t v = 2; v <= n; ++v) lab[v] = v;
        // Fisher-Yates over lab[2..n].
        for (uint32_t i = n; i > 2; --i) std::swap(lab[i], lab[2 + r.below(i - 1)]);
    } else if (l == labelling::reverse) {
        for (uint32_t v = 2; v <= n; ++v) lab[v] = n + 2 - v;
    } else if (l == labelling::bfs || l == labelling::dfs) {
        // Labels in the order the walk meets the nodes, children in increasing label order.
        const parent_tree t(par);
        std::vector<uint32_t> pre;
        if (l == labelling::dfs) pre = t.preorder();
        const std::vector<uint32_t>& order = l == labelling::bfs ? t.bfs_order() : pre;
        for (uint32_t i = 0; i < order.size(); ++i) lab[order[i]] = i + 1;
    } else {
        for (uint32_t v = 2; v <= n; ++v) lab[v] = v;
    }
    return lab;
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

parents make_tree(const family_choice& f, uint32_t n, uint64_t seed, labelling l) {
    rng r(seed);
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
    if (l == labelling::natural) return par;
    const std::vector<uint32_t> lab = new_labels(par, l, r);
    parents out(n + 1, 0);
    for (uint32_t v = 2; v <= n; ++v) out[lab[v]] = lab[par[v]];
    return out;
}

bool write_tree(std::FILE* out, const parents& par) {
    const uint32_t n = static_cast<uint32_t>(par.size() - 1);
    std::vector<char> buf(1 << 20);
    std::size_t len = 0;
    bool ok = true;
    auto put = [&](uint32_t x, char end) {
        if (len + 16 > buf.size()) {
            ok = ok && std::fwrite(buf.data(), 1, len, out) == len;
            len = 0;
        }
        char digits[12];
        int k = 0;
        do digits[k++] = static_cast<char>('0' + x % 10);
        while ((x /= 10) != 0);
        while (k > 0) buf[len++] = digits[--k];
        buf[len++] = end;
    };
    put(n, '\n');
    for (uint32_t u = 2; u <= n; ++u) put(par[u], u == n ? '\n' : ' ');
    ok = ok && std::fwrite(buf.data(), 1, len, out) == len;
    return std::fflush(out) == 0 && ok;
}

std::string tree_text(const parents& par) {
    std::string s = std::to_string(par.size() - 1) + "\n";
    for (std::size_t u = 2; u < par.size(); ++u) {
        s += std::to_string(par[u]);
        s += u + 1 == par.size() ? '\n' : ' ';
    }
    return s;
}
