// What treekit's tests share: treekit run through its process, and a file of a problem folder
// edited in place. Header only; cost and verification are the tests'.
#pragma once

#include <string>
#include <vector>

#include "kit_test_util.hpp"

namespace treekit_test {

// The built treekit run with `args`, its output captured whole (up to 64 MiB), with a deadline
// of 600 s.
inline run_outcome treekit(const std::vector<std::string>& args) {
    std::vector<std::string> argv{kit_test::bin("treekit")};
    argv.insert(argv.end(), args.begin(), args.end());
    run_options o;
    o.capture_bytes = std::size_t{64} << 20;
    o.wall_seconds = 600;
    return kit_test::run(argv, "", o);
}

// `path` with its first `from` replaced by `to`; with `from` empty, `to` is its whole content.
inline void edit_file(const std::string& path, const std::string& from, const std::string& to) {
    std::string text = kit_test::slurp(path);
    if (!from.empty()) text.replace(text.find(from), from.size(), to);
    kit_test::spit(path, from.empty() ? to : text);
}

}  // namespace treekit_test
