// Small text helpers of the kit: the one way a name is shown, escaping captured output for
// one-line display, shortening, natural order of names, hashing contents. O(length) each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A file name (a test, an answer, a folder, a solution) as every output shows it: text, JSON,
// CSV, the page and GEN. Valid UTF-8 stays as it is; a byte that is not part of valid UTF-8 is
// \xNN (two lower-case hex digits), a backslash \\, a newline \n, a tab \t, and any other
// control character (C0, DEL and the C1 controls U+0080..U+009F) its bytes as \xNN. The result
// is valid UTF-8 on one line, and the name can be read back from it.
std::string display_name(std::string_view name);
// `s` with each byte that is not part of valid UTF-8 as \xNN and every other byte as it is:
// free text (a note, a reason) made fit for JSON and the page.
std::string utf8_text(std::string_view s);
// `s` with control characters, backslashes and bytes from 0x7f up as \n, \t, \\, \xNN.
std::string escaped(std::string_view s);
// The escaped first `limit` bytes of `s`, with "... (N bytes)" when more was cut.
std::string shortened(std::string_view s, std::size_t limit = 80);
// The first line of `s`, without its newline.
std::string_view first_line(std::string_view s);
// The first `count` lines of `s` (each with its newline), or all of it.
std::string first_lines(const std::string& s, int count);
// Natural order: runs of digits compare by value ("2" before "10"), the rest byte by byte.
bool natural_less(const std::string& a, const std::string& b);
// A 64-bit hash of `s` (FNV-1a of the bytes, then mixed with the length): equal contents, equal
// hashes. The build's cache keys and records hold it, so its values never change.
uint64_t content_hash(std::string_view s);
// content_hash a byte at a time, for a pass that reads the bytes for other facts too: from
// content_hash_basis, each byte folded in by content_hash_step, then content_hash_end with the
// number of bytes gives content_hash of those bytes.
constexpr uint64_t content_hash_basis = 0xcbf29ce484222325ULL;
inline uint64_t content_hash_step(uint64_t h, unsigned char c) {
    return (h ^ c) * 0x100000001b3ULL;
}
uint64_t content_hash_end(uint64_t h, uint64_t size);
// content_hash of bytes given piece by piece, for a text that is never built whole: value() is
// content_hash of all the bytes added, in order (by the steps above).
class content_hasher {
public:
    void add(char c) {
        h_ = content_hash_step(h_, static_cast<unsigned char>(c));
        ++size_;
    }
    void add(std::string_view s) {
        for (const char c : s) add(c);
    }
    uint64_t value() const { return content_hash_end(h_, size_); }

private:
    uint64_t h_ = content_hash_basis;
    uint64_t size_ = 0;
};
// strerror(err) without strerror's shared buffer, so any thread may call it.
std::string error_text(int err);
// A decimal unsigned 64-bit integer: digits only, at least one, no sign, no overflow.
bool parse_decimal_u64(std::string_view s, uint64_t& v);
// `v` with `decimals` digits after the point ("0.50" for 0.5 and 2).
std::string fixed_point(double v, int decimals);
// The words of `s`: its runs of bytes that are not white space, in order.
std::vector<std::string> words_of(std::string_view s);
// `k` and the noun for it: "1 test", "3 tests" (counted(k, "test", "tests")).
std::string counted(std::size_t k, const char* one, const char* many);

// The parts of `s` between the separators `sep` ("a,,b" -> "a", "", "b"; "" -> one empty part).
std::vector<std::string> split_at(const std::string& s, char sep);
