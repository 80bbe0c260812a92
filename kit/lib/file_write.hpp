// Files written so that nothing is lost: each is written to a temporary file in its own
// directory and renamed over the old one only when every byte is on disk, so a failed write
// (a full disk, say) leaves the old file whole. A target that is a symbolic link or not a
// regular file is refused, never written through. staged_files does it for many files at
// once: all are written first, then all renamed; a failure before the renames leaves every
// old file as it was.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class staged_files {
public:
    staged_files() = default;
    ~staged_files();  // removes the temporaries not renamed
    staged_files(const staged_files&) = delete;
    staged_files& operator=(const staged_files&) = delete;

    // Writes `content` to a temporary file beside `path`; false and `error` set ("cannot write
    // PATH: No space left on device", "PATH is a symbolic link") when that fails.
    bool stage(const std::string& path, std::string_view content, std::string& error);
    // Renames every staged file over its target, in staging order; false and `error` set at the
    // first failure (those renamed before it stay renamed).
    bool commit(std::string& error);
    // Removes every temporary not yet renamed.
    void discard();

private:
    struct staged {
        std::string temp, target;
    };
    std::vector<staged> files_;
};

// One file the same way: stage and commit.
bool replace_file(const std::string& path, std::string_view content, std::string& error);

// Standard output written and flushed; false when some of it was lost (a full disk, a closed
// descriptor). Every kit command ends with it and exits non-zero, naming the reason, on false.
bool flush_standard_output(std::string& error);
