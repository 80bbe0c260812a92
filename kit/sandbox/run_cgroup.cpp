// The sandbox's control groups, v2 or v1 (see run_cgroup.hpp). Cost: a few small reads and
// writes of cgroup files per run. Verified by kit/sandbox/tests/sandbox_test.cpp.
#include "run_cgroup.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "file_read.hpp"
#include "text.hpp"

namespace {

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

bool has_word(const std::string& text, const std::string& word, char sep = ' ') {
    std::string t = text;
    for (char& c : t)
        if (c == sep || c == '\n') c = ' ';
    for (const std::string& w : words_of(t))
        if (w == word) return true;
    return false;
}

// The value of `key` in a "key value" file (memory.events, cpu.stat, memory.oom_control).
bool keyed_value(const std::string& path, const std::string& key, uint64_t& value) {
    std::string text;
    if (!read_file(path, text)) return false;
    std::istringstream in(text);
    std::string k;
    uint64_t v = 0;
    while (in >> k >> v)
        if (k == key) {
            value = v;
            return true;
        }
    return false;
}

bool number_in(const std::string& path, uint64_t& value) {
    std::string text;
    if (!read_file(path, text)) return false;
    std::istringstream in(text);
    return static_cast<bool>(in >> value);
}

// Where a hierarchy is mounted, from /proc/self/mountinfo: "ID PARENT MAJ:MIN ROOT MOUNTPOINT
// OPTIONS... - TYPE SOURCE SUPER_OPTIONS". v2: type cgroup2; v1: type cgroup with the
// controller among its super options.
bool hierarchy_mount(const std::string& controller, std::string& point, std::string& root) {
    std::ifstream f("/proc/self/mountinfo");
    for (std::string line; std::getline(f, line);) {
        const std::size_t dash = line.find(" - ");
        if (dash == std::string::npos) continue;
        std::istringstream tail(line.substr(dash + 3));
        std::string type, source, options;
        tail >> type >> source >> options;
        if (controller.empty() ? type != "cgroup2"
                               : type != "cgroup" || !has_word(options, controller, ','))
            continue;
        std::istringstream head(line.substr(0, dash));
        std::string id, parent, dev;
        head >> id >> parent >> dev >> root >> point;
        return !point.empty();
    }
    return false;
}

// This process's group in a hierarchy, from /proc/self/cgroup ("0::PATH" for v2,
// "N:CONTROLLERS:PATH" for v1), as a folder under the hierarchy's mount point.
bool own_group(const std::string& controller, std::string& dir) {
    std::string point, root;
    if (!hierarchy_mount(controller, point, root)) return false;
    std::ifstream f("/proc/self/cgroup");
    for (std::string line; std::getline(f, line);) {
        const std::size_t a = line.find(':'), b = line.find(':', a + 1);
        if (a == std::string::npos || b == std::string::npos) continue;
        const std::string names = line.substr(a + 1, b - a - 1);
        if (controller.empty() ? line.compare(0, 3, "0::") != 0 : !has_word(names, controller, ','))
            continue;
        std::string path = line.substr(b + 1);
        // The path is relative to the namespace's root; the mount shows it from `root`.
        if (root != "/" && path.compare(0, root.size(), root) == 0) path = path.substr(root.size());
        dir = point + (path == "/" ? "" : path);
        return true;
    }
    return false;
}

// Kills every process in `dir` until it can be removed.
void empty_and_remove(const std::string& dir, bool v2) {
    std::string ignored, text;
    for (int i = 0; i < 400; ++i) {
        if (::rmdir(dir.c_str()) == 0 || errno != EBUSY) return;
        if (v2) {
            write_control(dir + "/cgroup.kill", "1", ignored);
        } else if (read_file(dir + "/cgroup.procs", text)) {
            for (const std::string& w : words_of(text)) ::kill(std::stoi(w), SIGKILL);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(i < 20 ? 1 : 5));
    }
}

// The name of a new sandbox's group below its process's own: "kit-PID" for the first of this
// process, "kit-PID.N" for the N-th after it, so that two sandboxes of one process (the
// compiles' and a stress's runs) never share a group or their runs' names.
std::string new_base_name() {
    static std::atomic<unsigned> made{0};
    const unsigned n = made++;
    return "kit-" + std::to_string(::getpid()) + (n == 0 ? "" : "." + std::to_string(n));
}

// The process id of a sandbox group's name ("kit-PID" or "kit-PID.N"), or 0.
uint64_t pid_of_base(const std::string& name) {
    uint64_t pid = 0;
    if (name.compare(0, 4, "kit-") != 0) return 0;
    const std::string digits = name.substr(
        4, name.find('.') == std::string::npos ? std::string::npos : name.find('.') - 4);
    return parse_decimal_u64(digits, pid) ? pid : 0;
}

// The groups of kit commands that were killed before they could remove theirs: every
// "kit-PID" (or "kit-PID.N") below `own` whose process is gone goes, with what is left in its
// runs' groups.
void remove_stale(const std::string& own, bool v2) {
    DIR* d = ::opendir(own.c_str());
    if (!d) return;
    std::vector<std::string> stale;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        const uint64_t pid = pid_of_base(name);
        if (pid > 0 && pid < (uint64_t{1} << 22) && ::kill(static_cast<pid_t>(pid), 0) != 0 &&
            errno == ESRCH)
            stale.push_back(own + "/" + name);
    }
    ::closedir(d);
    for (const std::string& base : stale) {
        if (DIR* runs = ::opendir(base.c_str())) {
            std::vector<std::string> dirs;
            while (const dirent* e = ::readdir(runs))
                if (std::string(e->d_name).compare(0, 4, "run-") == 0)
                    dirs.push_back(base + "/" + e->d_name);
            ::closedir(runs);
            for (const std::string& r : dirs) empty_and_remove(r, v2);
        }
        ::rmdir(base.c_str());
    }
}

}  // namespace

run_cgroups::~run_cgroups() {
    for (const std::string& b : bases_) ::rmdir(b.c_str());
}

bool run_cgroups::open(std::string& why) {
    std::string why_v2;
    if (open_v2(why_v2)) return true;
    std::string why_v1;
    if (open_v1(why_v1)) return true;
    why = why_v2 + "; " + why_v1;
    return false;
}

bool run_cgroups::open_v2(std::string& why) {
    std::string own, text, error;
    if (!own_group("", own)) {
        why = "no cgroup v2 group";
        return false;
    }
    if (!read_file(own + "/cgroup.controllers", text) || !has_word(text, "memory") ||
        !has_word(text, "pids")) {
        why = "no memory and pids controllers in the cgroup v2 group " + own;
        return false;
    }
    if (!write_control(own + "/cgroup.subtree_control", "+memory +pids", error)) {
        why = error;
        return false;
    }
    remove_stale(own, true);
    const std::string base = own + "/" + new_base_name();
    if (::mkdir(base.c_str(), 0755) != 0) {
        why = "cannot make " + base + ": " + error_text(errno);
        return false;
    }
    bases_ = {base};
    version_ = 2;
    has_pids_ = true;
    kind_ = "cgroup v2 (memory, pids)";
    if (!write_control(base + "/cgroup.subtree_control", "+memory +pids", error)) {
        why = error;
        ::rmdir(base.c_str());
        bases_.clear();
        return false;
    }
    return trial(why);
}

bool run_cgroups::open_v1(std::string& why) {
    std::vector<std::string> bases;
    has_pids_ = false;
    const std::string name = new_base_name();
    for (const char* c : {"memory", "cpuacct", "pids"}) {
        std::string own;
        if (!own_group(c, own)) {
            if (std::string(c) == "pids") continue;
            why = std::string("no cgroup v1 ") + c + " hierarchy";
            break;
        }
        remove_stale(own, false);
        const std::string base = own + "/" + name;
        if (::mkdir(base.c_str(), 0755) != 0 && errno != EEXIST) {
            why = "cannot make " + base + ": " + error_text(errno);
            break;
        }
        bases.push_back(base);
        if (std::string(c) == "pids") has_pids_ = true;
    }
    if (!why.empty() || bases.size() < 2) {
        for (const std::string& b : bases) ::rmdir(b.c_str());
        has_pids_ = false;
        return false;
    }
    bases_ = bases;
    version_ = 1;
    kind_ = has_pids_ ? "cgroup v1 (memory, cpuacct, pids)" : "cgroup v1 (memory, cpuacct)";
    return trial(why);
}

// One trial group: the limits must take.
bool run_cgroups::trial(std::string& why) {
    group g;
    if (make(uint64_t{64} << 20, 16, g, why)) {
        close(g);
        return true;
    }
    for (const std::string& b : bases_) ::rmdir(b.c_str());
    bases_.clear();
    return false;
}

bool run_cgroups::make(uint64_t memory_bytes, int processes, group& g, std::string& error) {
    const std::string name = "/run-" + std::to_string(next_++);
    g = group{};
    for (const std::string& b : bases_) {
        const std::string dir = b + name;
        if (::mkdir(dir.c_str(), 0755) != 0) {
            error = "cannot make " + dir + ": " + error_text(errno);
            close(g);
            return false;
        }
        g.dirs.push_back(dir);
        g.procs.push_back(dir + "/cgroup.procs");
    }
    const std::string mem = std::to_string(memory_bytes), pids = std::to_string(processes);
    std::string ignored;
    bool ok;
    if (version_ == 2) {
        ok = write_control(g.dirs[0] + "/memory.max", mem, error) &&
             write_control(g.dirs[0] + "/pids.max", pids, error);
        write_control(g.dirs[0] + "/memory.swap.max", "0", ignored);  // absent without swap
    } else {
        ok = write_control(g.dirs[0] + "/memory.limit_in_bytes", mem, error) &&
             (!has_pids_ || write_control(g.dirs[2] + "/pids.max", pids, error));
        write_control(g.dirs[0] + "/memory.memsw.limit_in_bytes", mem, ignored);
    }
    if (!ok) close(g);
    return ok;
}

run_cgroups::usage run_cgroups::close(const group& g) {
    usage u;
    if (g.dirs.empty()) return u;
    const std::string& m = g.dirs[0];
    uint64_t v = 0;
    if (version_ == 2) {
        u.peak_known = number_in(m + "/memory.peak", u.peak_bytes);
        keyed_value(m + "/memory.events", "oom_kill", u.oom_kills);
        u.limit_reached = keyed_value(m + "/memory.events", "max", v) && v > 0;
        if (keyed_value(m + "/cpu.stat", "usage_usec", v)) {
            u.cpu_known = true;
            u.cpu_seconds = static_cast<double>(v) / 1e6;
        }
    } else if (g.dirs.size() >= 2) {
        u.peak_known = number_in(m + "/memory.max_usage_in_bytes", u.peak_bytes);
        keyed_value(m + "/memory.oom_control", "oom_kill", u.oom_kills);
        u.limit_reached = number_in(m + "/memory.failcnt", v) && v > 0;
        if (number_in(g.dirs[1] + "/cpuacct.usage", v)) {
            u.cpu_known = true;
            u.cpu_seconds = static_cast<double>(v) / 1e9;
        }
    }
    // Whatever the run left behind goes with its groups (the pids group first, as v1 lists
    // every task in each hierarchy).
    for (std::size_t i = g.dirs.size(); i-- > 0;) empty_and_remove(g.dirs[i], version_ == 2);
    return u;
}
