// What a gate's reading makes of some bytes, taken two ways: by input_reader (from a memory
// block or from a descriptor that delivers the bytes in given chunks) and by formatted
// extraction from a std::istringstream in the classic locale, the reference.
// A trace is the values read one after another until the first failed read, and what the
// trailing-input check (one char read, white space skipped) gives after the first `reads`
// values. Time O(bytes) per trace.
// Verified: with a planted reader fault (\v not taken as white space, or the negative limit
// one too small) the fuzz target reports a difference within a minute from an empty corpus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct reader_trace {
    std::vector<int64_t> values;  // the values read before the first failed read
    int reads = 0;                // values taken before the trailing-input check
    bool trailing_found = false;  // the check read a char ...
    char trailing = 0;            // ... this one
};

// The reference: `in >> long long` and `in >> char` on a std::istringstream.
reader_trace trace_stream(const std::string& bytes, int reads);
// input_reader on a memory block.
reader_trace trace_memory(const std::string& bytes, int reads);
// input_reader on a socket that delivers the bytes in records of the given sizes (each
// non-zero; they add up to the size of `bytes`, at most 16 KiB), so that every record is one
// refill of the reader's buffer.
reader_trace trace_chunked(const std::string& bytes,
                           const std::vector<std::size_t>& chunks,
                           int reads);

std::string describe(const reader_trace& t);
bool operator==(const reader_trace& a, const reader_trace& b);

// Runs the traces on one fuzz input (the reference; input_reader from memory and in chunks) and
// aborts with a report when they differ. The
// first byte picks how many values the trailing check comes after, the second how the bytes
// are split into chunks; the rest are the bytes read.
void check_reader_on(const uint8_t* data, std::size_t size);
