// The work of treekit clean: removes what treekit build made in a problem folder and nothing
// else. Each test the manifest names (held to the plan's rule for names) goes while its bytes
// are what the build made, and its answer while it is the one the report wrote; DIR/tests goes
// when that leaves it empty; DIR/report.html when it is one of the cached pages (with the
// statement's link or without), DIR/statement.pdf when it is one the build made (the kit's mark
// in it); then DIR/.treekit but its uuid (the problem's identity in the packages, made by
// export, not by the build). A file changed since the build is kept and named. Under the
// build's lock, so never beside a build.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// What a clean removed and kept.
struct cleaned {
    bool built = true;  // false: the folder has no .treekit, and nothing was removed
    std::size_t tests = 0, answers = 0;
    bool page = false, statement = false;
    bool uuid = false;              // DIR/.treekit/uuid was kept
    std::vector<std::string> kept;  // changed since the build
};

// Cleans the problem folder `dir` into `c`; false with `error` (not a folder, a link where the
// build writes, a build running, a file that cannot be removed).
bool clean_folder(const std::string& dir, cleaned& c, std::string& error);
