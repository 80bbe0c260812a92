// The text helpers of text.hpp. Each is O(length) time and memory. Verified by
// kit/lib/tests/kit_lib_test.cpp.
#include "text.hpp"

#include <cctype>
#include <cstdio>

#include <cstring>

namespace {

// strerror_r comes in two forms (XSI returns int, GNU returns the text); each overload picks
// the text out of one of them.
[[maybe_unused]] std::string strerror_result(int rc, const char* buf, int err) {
    if (rc == 0) return buf;
    return "error " + std::to_string(err);
}
[[maybe_unused]] std::string strerror_result(const char* text, const char*, int) {
    return text;
}

}  // namespace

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

std::string shortened(std::string_view s, std::size_t limit) {
    if (s.size() <= limit) return escaped(s);
    return escaped(s.substr(0, limit)) + "... (" + std::to_string(s.size()) + " bytes)";
}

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
    return a.size() - i < b.size() - j;
}

uint64_t content_hash(std::string_view s) {
    uint64_t h = 0xcbf29ce484222325ULL;
    for (const char c : s) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ULL;
    }
    // The splitmix64 finaliser spreads the FNV-1a bits over the whole word.
    h ^= s.size();
    h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ULL;
    h = (h ^ (h >> 27)) * 0x94d049bb133111ebULL;
    return h ^ (h >> 31);
}

std::string error_text(int err) {
    char buf[256];
    buf[0] = '\0';
    return strerror_result(strerror_r(err, buf, sizeof buf), buf, err);
}

bool parse_decimal_u64(std::string_view s, uint64_t& v) {
    if (s.empty()) return false;
    uint64_t a = 0;
    for (const char c : s) {
        if (c < '0' || c > '9') return false;
        const auto d = static_cast<uint64_t>(c - '0');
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
        if (i == s.size()) return words;
        const std::size_t start = i;
        while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        words.emplace_back(s.substr(start, i - start));
    }
}
