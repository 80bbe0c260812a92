// Making the plan's tests (see make_tests.hpp).
#include "make_tests.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "file_read.hpp"
#include "file_write.hpp"
#include "jobs.hpp"
#include "output.hpp"
#include "process_runner.hpp"
#include "programs.hpp"
#include "progress.hpp"
#include "stop_signal.hpp"
#include "text.hpp"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t max_test_bytes = uint64_t{64} << 20;  // a test is at most 64 MiB

bool is_planned(const problem& p, const std::string& name) {
    for (const plan_entry& e : p.plan)
        if (e.name == name) return true;
    return false;
}

bool is_answer_of(const std::string& name, const build_state& s) {
    if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".out") != 0) return false;
    return s.tests.count(name.substr(0, name.size() - 4)) > 0;
}

// Refuses a file of DIR/tests/ the kit did not make; removes its own leftover temporaries. A
// planned test the manifest does not know (a lost or older cache) is `unowned`: made again and
// kept only when its bytes are what its plan line makes (then it is the build's own).
bool check_tests_dir(const problem& p,
                     const build_state& s,
                     std::set<std::string>& unowned,
                     std::string& error) {
    std::error_code ec;
    const std::string dir = tests_dir(p);
    if (!fs::exists(dir)) return fs::create_directories(dir, ec) || !ec;
    for (const fs::directory_entry& d : fs::directory_iterator(dir, ec)) {
        const std::string n = d.path().filename().string();
        if (n[0] == '.' || s.tests.count(n) || is_answer_of(n, s)) continue;
        const std::string base =
            n.size() > 4 && n.compare(n.size() - 4, 4, ".out") == 0 ? n.substr(0, n.size() - 4) : n;
        if (is_planned(p, base)) {
            if (base == n) unowned.insert(n);
            continue;
        }
        error = dir + "/" + n +
                " was not made by treekit build; it is never overwritten: move it away (a "
                "hand-made test goes into the plan as `NAME: file PATH`)";
        return false;
    }
    if (ec) error = "cannot list " + dir + ": " + ec.message();
    return !ec;
}

struct job {
    const plan_entry* entry;
    std::string key;
    std::vector<std::string> argv;  // empty for `file`
    std::string source;             // for `file`: the test's bytes
    std::string error;
    bool unowned = false;  // a file of its name is there that the manifest does not know
    bool refused = false;  // ...and it is not what the line makes: the build stops, status 2
};

// A regular file's bytes, at most max_test_bytes; false with `error` naming what it is.
bool read_regular(const std::string& path, std::string& out, std::string& error) {
    uint64_t size = 0;
    const int fd = open_regular(path, true, size);
    if (fd < 0 && not_regular(errno))
        return error = path + " is not a regular file (a FIFO, a device or a folder is never read)",
               false;
    if (fd < 0) return error = "cannot read " + path + ": " + error_text(errno), false;
    if (size > max_test_bytes) {
        close(fd);
        return error = path + " holds more than 64 MiB (a test is at most 64 MiB)", false;
    }
    const bool read = read_all(fd, out);
    const int err = errno;
    close(fd);
    if (!read) return error = "cannot read " + path + ": " + error_text(err), false;
    if (out.size() > max_test_bytes)  // it grew while it was read
        return error = path + " holds more than 64 MiB (a test is at most 64 MiB)", false;
    return true;
}

// What else a generator's test depends on: the regular files of its own folder and the files
// of the problem folder its arguments name, each by name and content.
std::string inputs_of(const problem& p, const plan_entry& e) {
    std::string key;
    std::error_code ec;
    const fs::path own = fs::path(p.dir) / e.words[0];
    std::vector<std::string> files;
    for (const fs::directory_entry& d : fs::directory_iterator(own.parent_path(), ec))
        if (d.is_regular_file(ec) && d.path().filename() != own.filename())
            files.push_back(d.path().string());
    std::sort(files.begin(), files.end());
    for (std::size_t i = 1; i < e.words.size(); ++i) {
        const std::string arg = p.dir + "/" + e.words[i];
        if (e.words[i].find("..") == std::string::npos && fs::is_regular_file(arg, ec))
            files.push_back(arg);
    }
    for (const std::string& f : files) key += f.substr(p.dir.size()) + '\0' + file_hash(f) + '\0';
    return key;
}

// The key of one plan line and how to make its test; false with j.error set.
bool plan_job(const problem& p, std::map<std::string, program>& programs, job& j) {
    const plan_entry& e = *j.entry;
    std::string content;
    if (e.kind == plan_entry::gen) {
        j.argv = {self_path(), "gen"};
    } else if (e.kind == plan_entry::file) {
        if (!read_regular(p.dir + "/" + e.words[1], j.source, j.error)) return false;
        content = j.source;
    } else {
        const std::string path = p.dir + "/" + e.words[0];
        std::error_code ec;
        if (!fs::is_regular_file(path, ec)) {
            j.error = "no program " + e.words[0] + " in " + p.dir +
                      " (a plan line is `gen ...`, `file PATH`, or a program of the folder by "
                      "its path from it, such as gens/make.py; programs on PATH are not run)";
            return false;
        }
        if (!programs.count(path)) programs[path] = prepare_program(p, path);
        const program& g = programs[path];
        if (g.fault) {
            j.refused = true;
            j.error = "cannot compile the generator " + e.words[0] + ": " +
                      std::string(first_line(g.error));
            return false;
        }
        if (g.executable.empty()) {
            j.error = "the generator " + e.words[0] + ": " + g.state + ": " +
                      std::string(first_line(g.error));
            return false;
        }
        content = hex_key(g.hash) + '\0' + inputs_of(p, e);
        j.argv = {"/usr/bin/env", "-C", fs::absolute(p.dir).string(), g.executable};
    }
    for (std::size_t i = 1; i < e.words.size() && e.kind != plan_entry::file; ++i)
        j.argv.push_back(e.words[i]);
    j.key = hex_key(content_hash(std::string(kit_version()) + '\0' + e.line + '\0' + content));
    return true;
}

// Says once that the generators run without a PID namespace, and what that leaves open.
void say_uncontained(const std::string& why) {
    static std::once_flag once;
    std::call_once(once, [&] {
        std::fprintf(stderr,
                     "treekit build: the generators run without a PID namespace of their own "
                     "(%s): a process a generator starts may outlive a build that is killed "
                     "(SIGKILL)\n",
                     why.c_str());
    });
}

// Writes the job's test into `fd`: the file's bytes, or what the generator prints. False with
// j.error set when it fails.
bool fill_test(job& j, int fd, const std::string& target) {
    bool ok = true;
    std::string err;
    if (j.argv.empty()) {
        errno = 0;
        ok = write_all(fd, j.source.data(), j.source.size());
        if (!ok) j.error = "cannot write " + target + ": " + error_text(errno != 0 ? errno : EIO);
    } else {
        run_options o;
        o.out = stdout_target::descriptor;
        o.out_fd = fd;
        o.wall_seconds = 300;
        o.file_size_bytes = max_test_bytes;  // beyond it: SIGXFSZ
        o.own_pid_namespace = true;          // nothing the generator starts outlives the build
        const run_outcome r = run_program(j.argv, "", o);
        if (!r.uncontained.empty()) say_uncontained(r.uncontained);
        err = r.err;
        if (r.signal == SIGXFSZ) {
            ok = false;
            j.error = "the generator wrote more than 64 MiB (a test is at most 64 MiB)";
        } else if (!r.exited_ok()) {
            ok = false;
            j.error = "the generator failed (" + how_it_ended(r, o) + ")";
            if (!r.err.empty()) j.error += ": " + shortened(first_line(r.err), 200);
        }
    }
    if (ok && lseek(fd, 0, SEEK_END) <= 0) {
        ok = false;
        j.error = "the generator printed nothing on its standard output";
        if (!err.empty())
            j.error += " (its standard error: " + shortened(first_line(err), 200) + ")";
    }
    return ok;
}

// Runs one job into DIR/tests/NAME through a staged file, which a stop removes; sets j.error
// when it fails.
void run_job(const problem& p, job& j) {
    const std::string target = tests_dir(p) + "/" + j.entry->name;
    staged_output out;
    if (!out.open(target, j.error)) return;
    const bool ok = fill_test(j, out.fd(), target);
    // A test there that the manifest does not know stays only when it is what the line makes.
    if (ok && j.unowned && file_hash(out.temp()) != file_hash(target)) {
        j.refused = true;
        j.error = target +
                  " was not made by treekit build; it is never overwritten: move it away (a "
                  "hand-made test goes into the plan as `NAME: file PATH`)";
        return;
    }
    if (ok && out.commit(j.error)) return;
    std::error_code ec;
    if (!j.unowned) fs::remove(target, ec);  // the old test of this line is stale now
}

bool unchanged(const problem& p, const build_state& s, const job& j) {
    const auto it = s.tests.find(j.entry->name);
    if (it == s.tests.end() || it->second.key != j.key) return false;
    uint64_t size = 0;
    int64_t mtime = 0;
    // The stamp first (cheap), then the bytes: an edit that restored the size and time is seen.
    const std::string path = tests_dir(p) + "/" + j.entry->name;
    return file_stamp(path, size, mtime) && size == it->second.size &&
           mtime == it->second.mtime_ns && !it->second.hash.empty() &&
           file_hash(path) == it->second.hash;
}

}  // namespace

bool plan_line_key(const problem& p, const plan_entry& e, std::string& key, std::string& error) {
    std::map<std::string, program> programs;
    job j{&e, "", {}, "", ""};
    if (!plan_job(p, programs, j)) return error = j.error, false;
    key = j.key;
    return true;
}

bool make_tests(const problem& p,
                build_state& state,
                int jobs,
                progress_line& progress,
                made_tests& out,
                std::string& error) {
    std::set<std::string> unowned;
    if (!check_tests_dir(p, state, unowned, error)) return false;
    std::map<std::string, program> programs;
    std::vector<job> todo;
    std::map<std::string, made_test> kept;
    std::vector<job> jobs_of_plan;
    for (const plan_entry& e : p.plan) {
        job j{&e, "", {}, "", ""};
        if (plan_job(p, programs, j)) {
            jobs_of_plan.push_back(std::move(j));
            continue;
        }
        if (j.refused) return error = "plan line `" + e.text() + "`: " + j.error, false;
        out.errors.push_back("plan line `" + e.text() + "`: " + j.error);
    }
    // Each made test's bytes hashed again, on the jobs at once.
    std::vector<char> same(jobs_of_plan.size(), 0);
    run_in_order(
        jobs_of_plan.size(), jobs,
        [&](std::size_t i) { same[i] = unchanged(p, state, jobs_of_plan[i]); },
        [](std::size_t) { return true; });
    for (std::size_t i = 0; i < jobs_of_plan.size(); ++i) {
        job& j = jobs_of_plan[i];
        if (same[i]) {
            kept[j.entry->name] = state.tests[j.entry->name];
        } else {
            j.unowned = unowned.count(j.entry->name) > 0;
            todo.push_back(std::move(j));
        }
    }
    for (const auto& [name, t] : state.tests) {
        if (kept.count(name)) continue;
        bool to_make = false, planned = false;
        for (const job& j : todo) to_make = to_make || j.entry->name == name;
        for (const plan_entry& e : p.plan) planned = planned || e.name == name;
        std::error_code ec;
        fs::remove(tests_dir(p) + "/" + name + ".out", ec);
        if (to_make) continue;  // replaced, or removed when its generator fails
        fs::remove(tests_dir(p) + "/" + name, ec);
        if (!planned) out.removed.push_back(name);
    }
    run_in_order(
        todo.size(), jobs, [&](std::size_t i) { run_job(p, todo[i]); },
        [&](std::size_t i) {
            progress.advance();
            job& j = todo[i];
            if (!j.error.empty()) {
                out.errors.push_back("plan line `" + j.entry->text() + "`: " + j.error);
                return true;
            }
            made_test m{j.key, 0, 0, "", ""};
            const std::string path = tests_dir(p) + "/" + j.entry->name;
            file_stamp(path, m.size, m.mtime_ns);
            m.hash = file_hash(path);
            kept[j.entry->name] = m;
            out.made.push_back(j.entry->name);
            return true;
        });
    state.tests = kept;
    for (const job& j : todo)
        if (j.refused) return error = j.error, false;
    return true;
}
