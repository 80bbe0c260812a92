// The leftovers of a killed treekit build (see build_stop.hpp).
#include "build_stop.hpp"

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

void remove_temporaries(const std::string& dir, const std::string& mark) {
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec))
        if (e.path().filename().string().find(mark) != std::string::npos) fs::remove(e.path(), ec);
}

}  // namespace

void sweep_build_leftovers(const problem& p) {
    remove_temporaries(tests_dir(p), ".treekit-new-");
    remove_temporaries(cache_dir(p) + "/compiled", ".new-");
}
