// Small text helpers of the kit: escaping names and captured output for one-line display,
// shortening, natural order of names, hashing contents. O(length) each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// `s` with control characters, backslashes and bytes from 0x7f up as \n, \t, \\, \xNN.
std::string escaped(std::string_view s);
// The escaped first `limit` bytes of `s`, with "... (N bytes)" when more was cut.
std::string shortened(std::string_view s, std::size_t limit = 80);
// The first line of `s`, without its newline.
std::string_view first_line(std::string_view s);
// Natural order: runs of digits compare by value ("2" before "10"), the rest byte by byte.
bool natural_less(const std::string& a, const std::string& b);
// A 64-bit hash of `s` (FNV-1a of the bytes, then mixed): equal contents, equal hashes.
uint64_t content_hash(std::string_view s);
// strerror(err) without strerror's shared buffer, so any thread may call it.
std::string error_text(int err);
// A decimal unsigned 64-bit integer: digits only, at least one, no sign, no overflow.
bool parse_decimal_u64(std::string_view s, uint64_t& v);
// `v` with `decimals` digits after the point ("0.50" for 0.5 and 2).
std::string fixed_point(double v, int decimals);
// The words of `s`: its runs of bytes that are not white space, in order.
std::vector<std::string> words_of(std::string_view s);
