// The manifest of DIR/.treekit/ (see build_state.hpp). Verified by
// kit/problem/tests/problem_build_test.cpp.
#include "build_state.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "file_write.hpp"
#include "text.hpp"

using nlohmann::json;

std::string hex_key(uint64_t v) {
    // Sixteen digits and the closing NUL; the zero padding keeps each key the same length, so 255
    // becomes 00000000000000ff.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// An flock belongs to the open file, so on success the descriptor is left open on purpose: closing
// it would drop the lock. O_CLOEXEC keeps it out of the programs the build executes, which could
// otherwise hold the lock after the build has ended.
bool lock_cache(const problem& p, bool create, const std::string& held, std::string& error) {
    const std::string path = cache_dir(p) + "/lock";
    const int lock = create ? open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)
                            : open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (lock < 0 && !create && errno == ENOENT) return true;
    if (lock < 0) return error = "cannot open " + path + ": " + error_text(errno), false;
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting, which is how
    // `held` is told from a real error.
    if (flock(lock, LOCK_EX | LOCK_NB) == 0) return true;  // the lock goes with the process
    error = errno == EWOULDBLOCK ? held : "cannot lock " + path + ": " + error_text(errno);
    close(lock);
    return false;
}

bool file_stamp(const std::string& path, uint64_t& size, int64_t& mtime_ns) {
    struct stat st {};
    // lstat does not follow links, so a symlink gives false even when it points to a regular file;
    // `size` and `mtime_ns` are then left as they were.
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    size = static_cast<uint64_t>(st.st_size);
    // Widened to 64 bits before the multiplication; 5 s and 7 ns give 5000000007.
    mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

std::string file_hash(const std::string& path) {
    std::string bytes;
    // An empty file still hashes to 16 digits, so "" means only that the read failed.
    return read_file(path, bytes) ? hex_key(content_hash(bytes)) : "";
}

build_state load_state(const problem& p) {
    build_state s;
    std::string text;
    if (!read_file(cache_dir(p) + "/manifest.json", text)) return s;
    try {
        const json j = json::parse(text);
        // Another version's keys are void, but the files it made are still the kit's own.
        const bool same = j.at("version") == kit_version();
        // A name not fit for a test is none of the kit's (a manifest from elsewhere may name
        // anything): dropped, so that nothing outside DIR/tests is ever touched through it.
        for (const auto& [name, t] : j.at("tests").items())
            if (fit_test_name(name))
                s.tests[name] = {same ? t.at("key").get<std::string>() : "", t.at("size"),
                                 t.at("mtime_ns"), t.value("hash", ""), t.value("answer_hash", "")};
        // An empty key marks the cached document as belonging to no known inputs.
        s.report_key = same ? j.at("report_key").get<std::string>() : "";
        s.judge_key = same ? j.at("judge_key").get<std::string>() : "";
        if (same && j.contains("doc_hashes"))
            s.doc_hashes = j.at("doc_hashes").get<std::map<std::string, std::string>>();
    } catch (const json::exception&) {
        // A fresh state, not `s`, which may already hold some of the tests read before the bad
        // entry.
        return build_state{};
    }
    return s;
}

bool save_state(const problem& p, const build_state& s, std::string& error) {
    json j;
    j["version"] = kit_version();
    // Set before the loop so that a state without tests is written as {} and not null.
    j["tests"] = json::object();
    for (const auto& [name, t] : s.tests)
        j["tests"][name] = {{"key", t.key},
                            {"size", t.size},
                            {"mtime_ns", t.mtime_ns},
                            {"hash", t.hash},
                            {"answer_hash", t.answer_hash}};
    j["report_key"] = s.report_key;
    j["judge_key"] = s.judge_key;
    j["doc_hashes"] = s.doc_hashes;
    return replace_file(cache_dir(p) + "/manifest.json", j.dump(1) + "\n", error);
}
