// The reader's traces against std::istringstream (see reader_trace.hpp).
#include "reader_trace.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <locale>
#include <memory>
#include <sstream>

#include "input_reader.hpp"

namespace {

constexpr std::size_t chunked_limit = 16 << 10;
constexpr std::size_t max_chunks = 64;

// Every source behind one interface: up to `limit` values read (kept in `out` when given) until
// the first failed read, returning how many; then `in >> char`.
struct stream_source {
    std::istringstream in;
    explicit stream_source(const std::string& bytes) : in(bytes) {
        in.imbue(std::locale::classic());
    }
    int64_t take(int64_t limit, std::vector<int64_t>* out) {
        int64_t got = 0;
        for (long long v; got < limit && in >> v; ++got)
            if (out) out->push_back(v);
        return got;
    }
    bool read_char(char& c) { return static_cast<bool>(in >> c); }
};

// input_reader one read at a time, up to `limit` values, until the first failed read.
int64_t take_from(input_reader& in, int64_t limit, std::vector<int64_t>* out) {
    int64_t got = 0;
    for (int64_t x; got < limit && in.read(x); ++got)
        if (out) out->push_back(x);
    return got;
}

struct memory_source {
    input_reader in;
    explicit memory_source(const std::string& bytes) : in(bytes.data(), bytes.size()) {}
    int64_t take(int64_t limit, std::vector<int64_t>* out) { return take_from(in, limit, out); }
    bool read_char(char& c) { return in.read_char(c); }
};

// Values until the first failed read, from one fresh source; then the trailing check after
// `reads` values, from another.
template <class make_source>
reader_trace trace_with(make_source make, int reads) {
    reader_trace t;
    t.reads = reads;
    make()->take(INT64_MAX, &t.values);
    auto src = make();
    // Fewer values than `reads`: the value lists differ then, which is reported.
    if (src->take(reads, nullptr) < reads) return t;
    t.trailing_found = src->read_char(t.trailing);
    return t;
}

// A socket pair whose reading end holds `bytes` as records of the given sizes; the writing
// end is closed, so the reader sees end of input after the last record.
struct chunked_socket {
    int fd = -1;
    chunked_socket(const std::string& bytes, const std::vector<std::size_t>& chunks) {
        int sv[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sv) != 0) {
            std::perror("socketpair");
            std::abort();
        }
        std::size_t at = 0;
        for (std::size_t len : chunks) {
            if (send(sv[1], bytes.data() + at, len, MSG_DONTWAIT) != static_cast<ssize_t>(len)) {
                std::perror("send");
                std::abort();
            }
            at += len;
        }
        close(sv[1]);
        fd = sv[0];
    }
    ~chunked_socket() { close(fd); }
};

struct fd_source {
    chunked_socket sock;
    input_reader in;
    fd_source(const std::string& bytes, const std::vector<std::size_t>& chunks)
        : sock(bytes, chunks), in(sock.fd) {}
    int64_t take(int64_t limit, std::vector<int64_t>* out) { return take_from(in, limit, out); }
    bool read_char(char& c) { return in.read_char(c); }
};

std::string escaped(const std::string& bytes) {
    std::string s;
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            s += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            s += hex;
        }
    }
    return s;
}

// Record sizes from a one-byte seed: pseudo-random sizes up to a span the seed picks, at most
// max_chunks records, the last one taking the rest.
std::vector<std::size_t> chunk_sizes(std::size_t total, uint8_t seed) {
    std::vector<std::size_t> chunks;
    const std::size_t span = std::size_t{1} << (seed % 10);
    uint32_t state = seed * 2654435761u + 1;
    while (total > 0) {
        state = state * 1103515245u + 12345u;
        std::size_t len = 1 + (state >> 8) % span;
        if (len > total || chunks.size() + 1 == max_chunks) len = total;
        chunks.push_back(len);
        total -= len;
    }
    return chunks;
}

}  // namespace

reader_trace trace_stream(const std::string& bytes, int reads) {
    return trace_with([&] { return std::make_unique<stream_source>(bytes); }, reads);
}

reader_trace trace_memory(const std::string& bytes, int reads) {
    return trace_with([&] { return std::make_unique<memory_source>(bytes); }, reads);
}

reader_trace trace_chunked(const std::string& bytes,
                           const std::vector<std::size_t>& chunks,
                           int reads) {
    return trace_with([&] { return std::make_unique<fd_source>(bytes, chunks); }, reads);
}

std::string describe(const reader_trace& t) {
    std::string s = "values:";
    for (int64_t v : t.values) s += " " + std::to_string(v);
    s += " | fail; after " + std::to_string(t.reads) + " reads: ";
    s += t.trailing_found ? "char " + escaped(std::string(1, t.trailing)) : std::string("none");
    return s;
}

bool operator==(const reader_trace& a, const reader_trace& b) {
    return a.values == b.values && a.reads == b.reads && a.trailing_found == b.trailing_found &&
           (!a.trailing_found || a.trailing == b.trailing);
}

void check_reader_on(const uint8_t* data, std::size_t size) {
    if (size < 2) return;
    const std::string bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::size_t count = trace_stream(bytes, 0).values.size();
    const int reads = static_cast<int>(data[0] % (count + 1));
    const reader_trace want = trace_stream(bytes, reads);
    const std::vector<std::size_t> chunks = !bytes.empty() && bytes.size() <= chunked_limit
                                                ? chunk_sizes(bytes.size(), data[1])
                                                : std::vector<std::size_t>{};
    const reader_trace memory = trace_memory(bytes, reads);
    bool same = memory == want;
    reader_trace chunked;
    if (same && !chunks.empty()) {
        chunked = trace_chunked(bytes, chunks, reads);
        same = chunked == want;
    }
    if (same) return;
    std::fprintf(stderr, "reader differs from formatted extraction\n  input: \"%s\"\n",
                 escaped(bytes).c_str());
    std::fprintf(stderr, "  istringstream: %s\n  memory:        %s\n", describe(want).c_str(),
                 describe(memory).c_str());
    if (!chunks.empty()) {
        std::string sizes;
        for (std::size_t len : chunks) sizes += " " + std::to_string(len);
        std::fprintf(stderr, "  chunked:       %s\n  chunks:%s\n", describe(chunked).c_str(),
                     sizes.c_str());
    }
    std::abort();
}
