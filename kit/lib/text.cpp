// The text helpers of text.hpp, the rule for showing a name (display_name) among them. Each is
// O(length) time and memory. Verified by
// kit/lib/tests/kit_lib_test.cpp.
#include "text.hpp"

#include <cctype>
#include <cstdio>

#include <cstring>

namespace {

// strerror_r comes in two forms (XSI returns int, GNU returns the text); each overload picks
// the text out of one of them.
[[maybe_unused]] std::string strerror_result(int rc, const char* buf, int err) {
    // On a nonzero rc the buffer's content can't be relied on, so the number stands in for the
    // text.
    if (rc == 0) return buf;
    return "error " + std::to_string(err);
}
[[maybe_unused]] std::string strerror_result(const char* text, const char*, int) {
    // The GNU form may return a fixed string and leave the buffer unused, so only the returned
    // pointer counts.
    return text;
}

// The length of the valid UTF-8 sequence that starts at s[i] (1 for ASCII), or 0 when the
// byte there starts none: the shortest form only, no surrogates, nothing above U+10FFFF.
std::size_t utf8_length(std::string_view s, std::size_t i) {
    // Read as unsigned: a plain char may be negative from 0x80 up, and the range tests below would
    // fail.
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c < 0x80) return 1;
    std::size_t len = 0;
    unsigned char lo = 0x80, hi = 0xbf;  // the range of the second byte
    // 0x80..0xbf only continue a sequence, and 0xc0 and 0xc1 could only start overlong forms of
    // ASCII; they all fall through to 0.
    if (c >= 0xc2 && c <= 0xdf) {
        len = 2;
    } else if (c >= 0xe0 && c <= 0xef) {
        len = 3;
        // e0 80..9f would be an overlong form of a character below U+0800.
        if (c == 0xe0) lo = 0xa0;
        // ed a0..bf would encode the surrogates U+D800..U+DFFF.
        if (c == 0xed) hi = 0x9f;
    } else if (c >= 0xf0 && c <= 0xf4) {
        len = 4;
        // f0 80..8f would be an overlong form of a character below U+10000.
        if (c == 0xf0) lo = 0x90;
        // f4 90 would already be U+110000.
        if (c == 0xf4) hi = 0x8f;
    } else {
        return 0;
    }
    // The size test comes first, so a sequence cut off by the end of `s` gives 0 before any byte
    // past it is read.
    if (i + len > s.size() || b(i + 1) < lo || b(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < len; ++k)
        if (b(i + k) < 0x80 || b(i + k) > 0xbf) return 0;
    return len;
}

void append_hex(std::string& r, unsigned char c) {
    static const char hex[] = "0123456789abcdef";
    r += "\\x";
    r += hex[c >> 4];
    r += hex[c & 15];
}

}  // namespace

std::string display_name(std::string_view name) {
    std::string r;
    r.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t len = utf8_length(name, i);
        const auto c = static_cast<unsigned char>(name[i]);
        // U+0080..U+009F are encoded as c2 80..c2 9f. len == 2 has already shown that name[i + 1]
        // exists.
        const bool c1 = len == 2 && c == 0xc2 && static_cast<unsigned char>(name[i + 1]) < 0xa0;
        if (len == 0 || c1) {
            // An invalid byte is escaped alone and the scan resumes at the next one, which may
            // start a valid character; a C1 control gives up both its bytes.
            for (std::size_t k = 0; k < (c1 ? 2 : 1); ++k)
                append_hex(r, static_cast<unsigned char>(name[i + k]));
            i += c1 ? 2 : 1;
        } else if (len > 1) {
            r.append(name.substr(i, len));
            i += len;
        } else {
            // Doubling the backslash keeps a name holding the two characters \n distinct from one
            // holding a newline.
            if (c == '\\')
                r += "\\\\";
            else if (c == '\n')
                r += "\\n";
            else if (c == '\t')
                r += "\\t";
            else if (c < 0x20 || c == 0x7f)
                append_hex(r, c);
            else
                r += name[i];
            ++i;
        }
    }
    return r;
}

std::string utf8_text(std::string_view s) {
    std::string r;
    r.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t len = utf8_length(s, i);
        if (len == 0) {
            // Only one byte is skipped, so e2 82 41 becomes \xe2\x82A. Backslashes stay single
            // here, so unlike display_name the result can't be read back for certain.
            append_hex(r, static_cast<unsigned char>(s[i++]));
        } else {
            r.append(s.substr(i, len));
            i += len;
        }
    }
    return r;
}

// Works byte by byte without regard to UTF-8, so the result is printable ASCII alone: é becomes
// \xc3\xa9.
std::string escaped(std::string_view s) {
    static const char hex[] = "0123456789abcdef";
    std::string r;
    r.reserve(s.size());
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '\n':
                r += "\\n";
                break;
            case '\t':
                r += "\\t";
                break;
            case '\\':
                r += "\\\\";
                break;
            default:
                if (c < 0x20 || c >= 0x7f) {
                    r += "\\x";
                    r += hex[c >> 4];
                    r += hex[c & 15];
                } else {
                    r += ch;
                }
        }
    }
    return r;
}

// The limit counts bytes before escaping, so the result may be longer than it: "abcdef" with limit
// 3 gives "abc... (6 bytes)". A cut inside a UTF-8 character does no harm, as escaped() takes
// single bytes.
std::string shortened(std::string_view s, std::size_t limit) {
    if (s.size() <= limit) return escaped(s);
    return escaped(s.substr(0, limit)) + "... (" + std::to_string(s.size()) + " bytes)";
}

// The result points into the bytes of `s`, so it must not outlive them.
std::string_view first_line(std::string_view s) {
    const std::size_t nl = s.find('\n');
    return nl == std::string_view::npos ? s : s.substr(0, nl);
}

bool natural_less(const std::string& a, const std::string& b) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            // Compare the runs by value: skip leading zeros, then the longer run is larger,
            // then digit by digit.
            std::size_t ie = i, je = j;
            while (ie < a.size() && digit(a[ie])) ++ie;
            while (je < b.size() && digit(b[je])) ++je;
            // The zero skipping stops at a run's last digit, so "000" keeps one "0". No number is
            // built, so runs of any length compare without overflow.
            std::size_t is = i, js = j;
            while (is + 1 < ie && a[is] == '0') ++is;
            while (js + 1 < je && b[js] == '0') ++js;
            if (ie - is != je - js) return ie - is < je - js;
            const int c = a.compare(is, ie - is, b, js, je - js);
            if (c != 0) return c < 0;
            // Equal values: fewer leading zeros first, so the order stays strict.
            if (ie - i != je - j) return ie - i < je - j;
            i = ie;
            j = je;
            continue;
        }
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    // At least one string is used up here; the one with less left comes first ("a" before "a1"),
    // and two equal strings give false.
    return a.size() - i < b.size() - j;
}

uint64_t content_hash(std::string_view s) {
    content_hasher h;
    h.add(s);
    return h.value();
}

uint64_t content_hash_end(uint64_t h, uint64_t size) {
    // The splitmix64 finaliser spreads the FNV-1a bits over the whole word.
    h ^= size;
    // Unsigned products wrap modulo 2^64. Each step can be undone (xor with a shift, an odd
    // factor), so for one size two different `h` never meet here.
    h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ULL;
    h = (h ^ (h >> 27)) * 0x94d049bb133111ebULL;
    return h ^ (h >> 31);
}

std::string error_text(int err) {
    char buf[256];
    buf[0] = '\0';
    // The return type of the platform's strerror_r selects the overload; the other one stays
    // unused.
    return strerror_result(strerror_r(err, buf, sizeof buf), buf, err);
}

// `v` is written only on success. Leading zeros are accepted.
bool parse_decimal_u64(std::string_view s, uint64_t& v) {
    if (s.empty()) return false;
    uint64_t a = 0;
    for (const char c : s) {
        if (c < '0' || c > '9') return false;
        const auto d = static_cast<uint64_t>(c - '0');
        // Tests a * 10 + d before computing it: with a = 1844674407370955161, d = 5 gives exactly
        // UINT64_MAX and passes, while d = 6 lowers the bound to 1844674407370955160 and is
        // refused.
        if (a > (UINT64_MAX - d) / 10) return false;
        a = a * 10 + d;
    }
    v = a;
    return true;
}

std::string fixed_point(double v, int decimals) {
    char b[64];
    std::snprintf(b, sizeof b, "%.*f", decimals, v);
    return b;
}

std::vector<std::string> words_of(std::string_view s) {
    std::vector<std::string> words;
    std::size_t i = 0;
    for (;;) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        // Trailing white space ends here, before a word is started, so no empty word is added.
        if (i == s.size()) return words;
        const std::size_t start = i;
        while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        words.emplace_back(s.substr(start, i - start));
    }
}

std::string counted(std::size_t k, const char* one, const char* many) {
    return std::to_string(k) + " " + (k == 1 ? one : many);
}

std::vector<std::string> split_at(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = s.find(sep, from);
        // Without a further separator `at` is npos, and substr clamps the huge count to the end.
        // `from` is at most s.size(), so a trailing separator gives a last empty part.
        parts.push_back(s.substr(from, at - from));
        if (at == std::string::npos) return parts;
        from = at + 1;
    }
}

std::string first_lines(const std::string& s, int count) {
    std::size_t at = 0;
    for (int i = 0; i < count && at != std::string::npos; ++i) {
        at = s.find('\n', at);
        if (at != std::string::npos) ++at;
    }
    // `at` is just past the last newline counted, or npos when `s` has fewer lines. A count of 0
    // or less leaves it at 0 and gives an empty string.
    return at == std::string::npos ? s : s.substr(0, at);
}
