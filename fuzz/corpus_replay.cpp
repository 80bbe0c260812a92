// Replays fuzz inputs without libFuzzer: runs the reader comparison of the fuzz target on
// every file named on the command line, or in a folder named there. Lets every build (g++,
// with or without sanitizers) check the seed corpus and any saved crash input.
// Time O(total bytes). Verified: aborts on a file that the planted reader fault misreads.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "reader_trace.hpp"

namespace {

void replay_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    check_reader_on(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t files = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path arg(argv[i]);
        std::vector<std::filesystem::path> paths;
        if (std::filesystem::is_directory(arg)) {
            for (const auto& e : std::filesystem::directory_iterator(arg))
                if (e.is_regular_file()) paths.push_back(e.path());
        } else {
            paths.push_back(arg);
        }
        for (const auto& p : paths) {
            replay_file(p);
            ++files;
        }
    }
    if (files == 0) {
        std::fprintf(stderr, "corpus_replay: no input files\n");
        return 1;
    }
    std::printf("corpus_replay: %zu inputs, reader matches formatted extraction\n", files);
    return 0;
}
