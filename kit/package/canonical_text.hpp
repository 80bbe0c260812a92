// The canonical text of a tree input: "n\n" for n = 1, else "n\np2 p3 ... pn\n": decimal
// numbers without sign or leading zeros, single blanks between the parents, one newline after
// each line, nothing else. The package writers refuse (or rewrite) a test that departs from it,
// and the input validator of the Kattis package checks it after the gate's own checks: this
// header is amalgamated into that validator, so it depends on the C library alone.
// Time O(bytes), no memory beyond the text.
// Verified: kit/package/tests/package_test.cpp (each departure by its message),
// kit/package/tests/validator_test.cpp (the validator against the gates on mutated inputs).
#pragma once

#include <cstddef>
#include <cstdint>

namespace canonical {

// The first departure from the canonical form: where it is (line, from 1) and what it is.
// `what` is null when the text is canonical.
struct departure {
    int64_t line = 0;
    const char* what = nullptr;
};

namespace detail {

inline bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Why the byte at a place where a number must start cannot start one.
inline const char* not_a_number(char c) {
    if (c == '+' || c == '-') return "a sign before a number";
    if (c == '\r') return "a carriage return";
    if (c == '\t') return "a tab";
    if (c == ' ' || c == '\n' || c == '\v' || c == '\f') return "extra blanks or line breaks";
    return "a byte that is not a digit";
}

}  // namespace detail

// Checks the `size` bytes at `s` against the canonical form.
inline departure check(const char* s, std::size_t size) {
    using detail::is_digit;
    std::size_t i = 0;
    int64_t line = 1;
    int64_t n = 0;
    int64_t numbers = 0;  // read so far, n included
    for (;;) {
        if (i == size) return {line, numbers == 0 ? "no number" : "fewer parents than n - 1"};
        if (!is_digit(s[i])) return {line, detail::not_a_number(s[i])};
        const std::size_t start = i;
        int64_t value = 0;
        for (; i < size && is_digit(s[i]); ++i)
            value = value < (int64_t{1} << 58) ? value * 10 + (s[i] - '0') : value;
        if (s[start] == '0' && i - start > 1) return {line, "leading zeros"};
        if (++numbers == 1) {
            if (value < 1) return {line, "n below 1"};
            n = value;
        }
        const bool last = numbers == n;
        if (i == size) return {line, "no final newline"};
        const char sep = s[i];
        const char expected = numbers == 1 || last ? '\n' : ' ';
        if (sep != expected) {
            if (sep == '\r') return {line, "a carriage return"};
            if (sep == '\t') return {line, "a tab"};
            if (sep == '\n') return {line, "fewer parents than n - 1"};
            if (sep == ' ' && last) return {line, "more parents than n - 1"};
            if (sep == ' ') return {line, "n not alone on line 1"};
            return {line, is_digit(sep) || sep == '+' || sep == '-' ? "a byte that is not a digit"
                                                                    : detail::not_a_number(sep)};
        }
        ++i;
        if (sep == '\n') ++line;
        if (last) {
            if (i == size) return {};
            for (std::size_t j = i; j < size; ++j)
                if (!(s[j] == ' ' || (s[j] >= '\t' && s[j] <= '\r')))
                    return {line, "text after the last parent"};
            return {line, s[i] == '\r' ? "a carriage return" : "extra blanks or line breaks"};
        }
        if (i < size && !is_digit(s[i]))
            return {line, s[i] == ' ' || s[i] == '\n' ? "extra blanks or line breaks"
                                                      : detail::not_a_number(s[i])};
    }
}

}  // namespace canonical
