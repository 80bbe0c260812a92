// Argument and path helpers shared by the kit's commands. O(length of the text). Verified
// through the commands' tests in kit/tests.
#pragma once

#include <cstdint>
#include <string>

// A decimal unsigned 64-bit integer: digits only, at least one, no overflow.
bool parse_u64(const std::string& s, uint64_t& v);

// The directory holding the running executable ("." when it cannot be found).
std::string own_directory(const char* argv0);
