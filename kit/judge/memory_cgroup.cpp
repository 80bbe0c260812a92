// cgroup v2 memory groups for judge's runs (see memory_cgroup.hpp). Cost: a few small reads
// and writes of cgroup files per run. Verified by kit/judge/tests/judge_test.cpp on whichever
// limit this machine offers.
#include "memory_cgroup.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "text.hpp"

namespace {

bool read_small(const std::string& path, std::string& text) {
    std::ifstream f(path);
    if (!f) return false;
    std::ostringstream b;
    b << f.rdbuf();
    text = b.str();
    return true;
}

// Writes `text` to a cgroup control file; false with `error` (the file and errno's text).
bool write_control(const std::string& path, const std::string& text, std::string& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + path + ": " + error_text(errno);
        return false;
    }
    const ssize_t w = ::write(fd, text.data(), text.size());
    const int e = errno;
    ::close(fd);
    if (w != static_cast<ssize_t>(text.size())) {
        error = "cannot write " + text + " to " + path + ": " + error_text(w < 0 ? e : EIO);
        return false;
    }
    return true;
}

bool has_word(const std::string& text, const std::string& word) {
    for (const std::string& w : words_of(text))
        if (w == word) return true;
    return false;
}

// The mount point of the cgroup v2 hierarchy and its root inside the namespace, from
// /proc/self/mountinfo: "ID PARENT MAJ:MIN ROOT MOUNTPOINT OPTIONS... - TYPE SOURCE ...".
bool cgroup2_mount(std::string& point, std::string& root) {
    std::ifstream f("/proc/self/mountinfo");
    for (std::string line; std::getline(f, line);) {
        const std::size_t dash = line.find(" - ");
        if (dash == std::string::npos) continue;
        std::istringstream tail(line.substr(dash + 3));
        std::string type;
        tail >> type;
        if (type != "cgroup2") continue;
        std::istringstream head(line.substr(0, dash));
        std::string id, parent, dev;
        head >> id >> parent >> dev >> root >> point;
        return !point.empty();
    }
    return false;
}

// This process's group in the cgroup v2 hierarchy, from the "0::PATH" line of
// /proc/self/cgroup.
bool own_cgroup_path(std::string& path) {
    std::ifstream f("/proc/self/cgroup");
    for (std::string line; std::getline(f, line);)
        if (line.compare(0, 3, "0::") == 0) {
            path = line.substr(3);
            return !path.empty();
        }
    return false;
}

}  // namespace

memory_cgroups::~memory_cgroups() {
    if (!base_.empty()) ::rmdir(base_.c_str());
}

bool memory_cgroups::open(std::string& why) {
    std::string point, root, path;
    if (!cgroup2_mount(point, root)) {
        why = "no cgroup v2 hierarchy is mounted";
        return false;
    }
    if (!own_cgroup_path(path)) {
        why = "this process is in no cgroup v2 group";
        return false;
    }
    // The path is relative to the namespace's root; the mount shows the hierarchy from `root`.
    if (root != "/" && path.compare(0, root.size(), root) == 0) path = path.substr(root.size());
    std::string own = point + (path == "/" ? "" : path);
    std::string text;
    if (!read_small(own + "/cgroup.controllers", text) || !has_word(text, "memory")) {
        why = "no memory controller in the cgroup v2 group " + own;
        return false;
    }
    std::string error;
    if (!read_small(own + "/cgroup.subtree_control", text) || !has_word(text, "memory")) {
        if (!write_control(own + "/cgroup.subtree_control", "+memory", error)) {
            why = error;
            return false;
        }
    }
    const std::string base = own + "/kit-judge-" + std::to_string(::getpid());
    if (::mkdir(base.c_str(), 0755) != 0) {
        why = "cannot make " + base + ": " + error_text(errno);
        return false;
    }
    if (!write_control(base + "/cgroup.subtree_control", "+memory", error)) {
        ::rmdir(base.c_str());
        why = error;
        return false;
    }
    base_ = base;
    // One trial group: memory.max must be there and take a value.
    const std::string trial = make_run_group(uint64_t{64} << 20, error);
    if (trial.empty()) {
        ::rmdir(base_.c_str());
        base_.clear();
        why = error;
        return false;
    }
    close_run_group(trial);
    return true;
}

std::string memory_cgroups::make_run_group(uint64_t limit_bytes, std::string& error) {
    uint64_t k;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        k = next_++;
    }
    const std::string dir = base_ + "/run-" + std::to_string(k);
    if (::mkdir(dir.c_str(), 0755) != 0) {
        error = "cannot make " + dir + ": " + error_text(errno);
        return "";
    }
    if (!write_control(dir + "/memory.max", std::to_string(limit_bytes), error)) {
        ::rmdir(dir.c_str());
        return "";
    }
    std::string ignored;
    write_control(dir + "/memory.swap.max", "0", ignored);  // absent without swap accounting
    return dir;
}

memory_cgroups::run_usage memory_cgroups::close_run_group(const std::string& dir) {
    run_usage u;
    std::string text;
    if (read_small(dir + "/memory.peak", text)) {
        std::istringstream in(text);
        u.peak_known = static_cast<bool>(in >> u.peak_bytes);
    }
    if (read_small(dir + "/memory.events", text)) {
        std::istringstream in(text);
        std::string key;
        uint64_t value = 0;
        while (in >> key >> value)
            if (key == "oom_kill") u.oom_kills = value;
    }
    // Whatever the run left behind (it was killed with its process group, but a child may
    // have left that group) goes with the group.
    std::string ignored;
    for (int i = 0; i < 200; ++i) {
        if (::rmdir(dir.c_str()) == 0 || errno != EBUSY) break;
        write_control(dir + "/cgroup.kill", "1", ignored);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return u;
}
