// libFuzzer target: input_reader, one read at a time as the gates read, against formatted
// extraction from a std::istringstream, on arbitrary bytes (see
// reader_trace.hpp for how an input is taken apart). Any difference in the values read, in
// where reading fails or in what the trailing-input check says aborts with the traces.
// Time O(bytes) per input.
// Verified: finds a planted off-by-one in the overflow limit within seconds from the corpus.
#include <cstddef>
#include <cstdint>

#include "reader_trace.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    check_reader_on(data, size);
    return 0;
}
