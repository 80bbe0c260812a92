// What treekit build keeps in DIR/.treekit/ between builds: the manifest (each test it made,
// with the key it was made under and the file's size and time, and the keys of the report and
// of the judging the cached documents belong to, and the hashes of the cache's files). Loaded and
// saved as JSON (nlohmann-json), saved staged. Cost: one small file. Verified by
// kit/problem/tests/problem_build_test.cpp.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "file_read.hpp"
#include "problem.hpp"

struct made_test {
    std::string key;  // of the plan line, the generator's content and the kit's version
    uint64_t size = 0;
    int64_t mtime_ns = 0;
    std::string hash;  // hex_key(content_hash) of the bytes made, checked by build and export
    std::string answer_hash;  // the same of the answer the report wrote (DIR/tests/NAME.out)
};

// hex_key(content_hash) of the file's bytes; "" when it cannot be read.
std::string file_hash(const std::string& path);

struct build_state {
    std::map<std::string, made_test> tests;  // by name: the files of DIR/tests the kit made
    std::string report_key, judge_key;       // of report.json and judge.json in the cache
    // The hash of report.json, judge.json, facts.json and runs.json as the build wrote them:
    // an edited document is made again by the build and refused by export, an edited cache
    // file is not read.
    std::map<std::string, std::string> doc_hashes;
};

// Takes the lock of DIR/.treekit (its file `lock`, made first with `create`), held until the
// process ends: one build, or clean, of a folder at a time. False with `error`: `held` when
// another process holds it, else "cannot open|lock DIR/.treekit/lock: REASON". Without `create`
// an absent lock file is no build running (true).
bool lock_cache(const problem& p, bool create, const std::string& held, std::string& error);

// An absent (or unreadable) manifest is an empty state; one of another version keeps the
// names of the tests it made (they are still the kit's own) with their keys void.
build_state load_state(const problem& p);
bool save_state(const problem& p, const build_state& s, std::string& error);

// A 16-digit hex form of a hash.
std::string hex_key(uint64_t v);

// The size and modification time of `path`; false when it is no regular file.
bool file_stamp(const std::string& path, uint64_t& size, int64_t& mtime_ns);
