// What judge's tests share: judge run as a process from the build's bin directory, on the tools
// there, with a capture large enough for its whole table.
#pragma once

#include <string>
#include <vector>

#include "kit_test_util.hpp"

namespace judge_test {

inline run_outcome judge(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {kit_test::bin("judge"), "--tools", KIT_BIN_DIR};
    argv.insert(argv.end(), args.begin(), args.end());
    run_options limits;
    limits.capture_bytes = std::size_t{1} << 20;
    return kit_test::run(argv, "", limits);
}

}  // namespace judge_test
