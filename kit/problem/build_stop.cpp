// The leftovers of a killed treekit build (see build_stop.hpp).
#include "build_stop.hpp"

#include <string>
#include <vector>

#include "file_write.hpp"

void sweep_build_leftovers(const problem& p) {
    std::vector<std::string> removed;
    std::string error;
    for (const std::string& dir : {tests_dir(p), cache_dir(p), cache_dir(p) + "/compiled"})
        remove_leftovers(dir, removed, error);
}
