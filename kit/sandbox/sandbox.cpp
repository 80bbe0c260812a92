// The sandbox of sandbox.hpp: the guard found and probed, the cgroups opened, and each run
// started through the kit's process runner as "run_guard OPTIONS -- PROGRAM ARGS", its report
// line and its cgroup read back into one outcome. Cost: the guard's start and the cgroup files,
// about 2 ms a run. Verified by kit/sandbox/tests/sandbox_test.cpp.
#include "sandbox.hpp"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "guard_root.hpp"
#include "text.hpp"

// One sandbox object settles its means once and reuses them for each run. open() fixes the guard's
// path, scratch folder, uid and masks first, because try_parts() then starts real probes through
// run(), which reads them all. What the probes leave in the namespace, filter and cgroup members
// decides which options guard_args() passes. run() fills its outcome in layers: the process
// runner's result, then the guard's report line, then the cgroup's figures where they are known.
extern char** environ;

namespace {

// Taken only when the command is root: the guard sets both the uid and the gid of a run to it, and
// drops the supplementary groups.
constexpr long unprivileged_uid = 65534;

// "/usr/bin/x" gives "/usr/bin"; a program directly in "/" gives an empty string, which still
// joins correctly as "" + "/run_guard". readlink does not terminate the buffer, so the string is
// built from the returned length.
std::string own_folder() {
    char buf[PATH_MAX];
    const ssize_t len = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (len <= 0) return ".";
    const std::string path(buf, static_cast<std::size_t>(len));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The regular-file test matters because X_OK on a folder only means that it can be searched.
bool executable(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Empty when the path does not resolve, which is how kit_masks() passes over programs that are not
// installed.
std::string real_path(const std::string& path) {
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

// The kit's own programs and folders wherever a run's root would show them (resolved): each
// program of the kit by name in the system's program folders and in this command's own, and
// the folder of the guard in use. A run finds none of them to execute.
std::vector<std::string> kit_masks(const std::string& guard) {
    std::vector<std::string> dirs = {"/usr/bin",   "/usr/sbin", "/usr/local/bin", "/usr/local/sbin",
                                     "/usr/games", "/bin",      "/sbin",          own_folder()};
    std::vector<std::string> masks;
    // Masks are kept resolved because the guard compares them as text with the resolved path of
    // the program it is to run. Resolving also folds duplicates: where /bin is a link to /usr/bin,
    // both spellings end as one mask.
    auto add = [&](const std::string& path) {
        const std::string real = real_path(path);
        if (!real.empty() && in_system_folders(real) &&
            std::find(masks.begin(), masks.end(), real) == masks.end())
            masks.push_back(real);
    };
    for (const std::string& d : dirs)
        for (const std::string& name : words_of(KIT_PROGRAM_NAMES)) add(d + "/" + name);
    for (const char* d :
         {"/usr/libexec/tree-coverage-tools", "/usr/local/libexec/tree-coverage-tools",
          "/usr/share/tree-coverage-tools", "/usr/local/share/tree-coverage-tools"})
        add(d);
    if (guard.find('/') != std::string::npos) add(guard.substr(0, guard.rfind('/')));
    return masks;
}

// Seconds to the millisecond, in the form the guard's strtod reads: 1.5 becomes "1.500".
std::string number(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.3f", v);
    return b;
}

// The guard's report line, into the outcome; false when there was none.
bool read_report(const std::string& report, const std::string& path, sandboxed_outcome& o) {
    // Only the first line counts: the guard and its init share the pipe, so a late init may
    // already have reported when the guard adds its bare "timeout".
    std::istringstream in(report.substr(0, report.find('\n')));
    std::string word;
    if (!(in >> word)) return false;
    run_outcome& r = o.run;
    // The first number's meaning depends on the word: an exit status, a signal, CPU nanoseconds
    // for "timeout", or an errno. "exit 0 12000000 2048" becomes status 0, 0.012 s of CPU and
    // 2097152 bytes of peak memory.
    long long a = 0, cpu_ns = 0, rss_kib = 0;
    in >> a;
    if (word == "exit" || word == "signal") {
        in >> cpu_ns >> rss_kib;
        r.exit_status = word == "exit" ? static_cast<int>(a) : -1;
        r.signal = word == "signal" ? static_cast<int>(a) : 0;
        r.cpu_seconds = static_cast<double>(cpu_ns) / 1e9;
        r.peak_memory_bytes = static_cast<uint64_t>(rss_kib) * 1024;
    } else if (word == "timeout") {
        // "timeout CPU_NS MAXRSS_KIB", or a bare "timeout" when init did not answer.
        cpu_ns = a;
        in >> rss_kib;
        // After a bare "timeout" both numbers are still 0, so the CPU time and peak read as 0. The
        // status and signal are filled in as for a run ended by SIGKILL.
        r.timed_out = true;
        r.exit_status = -1;
        r.signal = 9;
        r.cpu_seconds = static_cast<double>(cpu_ns) / 1e9;
        r.peak_memory_bytes = static_cast<uint64_t>(rss_kib) * 1024;
    } else if (word == "noexec") {
        // A program that cannot be executed is told apart from a sandbox that could not be made:
        // setup_error stays empty here.
        r.started = false;
        r.start_error = "cannot run " + path + ": " + error_text(static_cast<int>(a));
    } else {
        // getline keeps the space before WHAT, so the message needs none after "sandbox:", and a
        // path with spaces in it stays whole.
        std::string what;
        std::getline(in, what);
        o.setup_error = "the run guard could not make the sandbox:" + what + ": " +
                        error_text(static_cast<int>(a));
    }
    return true;
}

// The empty scratch folders "kit-run-PID-XXXXXX" of commands that were killed (PID gone).
void remove_stale_scratch(const std::string& dir) {
    // With the error code, a folder that cannot be opened gives an empty loop instead of an
    // exception.
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        if (name.compare(0, 8, "kit-run-") != 0) continue;
        char* end = nullptr;
        const long pid = std::strtol(name.c_str() + 8, &end, 10);
        // Signal 0 only tests whether the process exists. ESRCH alone counts as gone: EPERM would
        // mean a live process of another user. rmdir leaves a folder that still has something in
        // it.
        if (pid > 0 && *end == '-' && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            rmdir(e.path().c_str());
    }
}

// How many processes `uid` has now (the owners of /proc's numbered folders).
int processes_of(uid_t uid) {
    int n = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        struct stat st {};
        // A process that ends between the listing and its stat is just not counted.
        if (name.find_first_not_of("0123456789") == std::string::npos &&
            stat(e.path().c_str(), &st) == 0 && st.st_uid == uid)
            ++n;
    }
    return n;
}

}  // namespace

// parse_sandbox_mode() compares against these same words, so a mode's spelling is changed here
// alone.
const char* sandbox_mode_text(sandbox_mode m) {
    switch (m) {
        case sandbox_mode::full:
            return "full";
        case sandbox_mode::no_cgroup:
            return "no-cgroup";
        case sandbox_mode::no_namespaces:
            return "no-namespaces";
        case sandbox_mode::none:
            return "none";
    }
    return "?";
}

// On an unknown word `m` keeps its value.
bool parse_sandbox_mode(const std::string& text, sandbox_mode& m) {
    for (sandbox_mode c : {sandbox_mode::full, sandbox_mode::no_cgroup, sandbox_mode::no_namespaces,
                           sandbox_mode::none})
        if (text == sandbox_mode_text(c)) {
            m = c;
            return true;
        }
    return false;
}

// The guard beside the command wins over the installed one; empty when neither can be executed.
std::string find_run_guard() {
    const std::string own = own_folder();
    for (const std::string& p :
         {own + "/run_guard", own + "/../libexec/tree-coverage-tools/run_guard"})
        if (executable(p)) return p;
    return "";
}

// Finds out what works by trying it. A part that is unwanted or fails does not stop the command;
// it adds a sentence to missing_ saying what is lost. The probes come before the cgroups are
// opened.
void sandbox::try_parts(bool want_ns, bool want_cgroup) {
    // The text begins by closing the parenthesis that "no namespaces (" opens, with the reason in
    // between.
    const std::string ns_means =
        "): a process that leaves the solution's group outlives its run unless the cgroup kills "
        "it; runs, compiles and the statement's TeX runs see the host's files where the run's "
        "uid may read them (the problem folder among them, which a statement can then show in "
        "its PDF), the kit's own programs, and path sockets unless the filter refuses sockets" +
        std::string(uid_ < 0 ? "; a run may signal its guard (same uid)" : "");
    std::string why = "asked for";
    // One guard start with the present settings. The guard answers on standard output whether the
    // filter loaded; when the probe fails, filter_ is left as it was.
    auto probe_once = [&](std::string& failed) {
        const sandboxed_outcome probe = run({guard_, "--probe"}, "", sandbox_limits{});
        if (!probe.run.exited_ok()) {
            failed = probe.setup_error.empty() ? how_it_ended(probe.run) : probe.setup_error;
            return false;
        }
        filter_ = probe.run.out == "filter yes\n";
        return true;
    };
    if (want_ns) {
        // Set before the probe, since run() and guard_args() read it to decide on --ns, and taken
        // back when the probe fails.
        namespaces_ = true;
        if (!probe_once(why)) namespaces_ = false;
    }
    if (!namespaces_) {
        missing_.push_back("no namespaces (" + why + ns_means);
        // This second probe, without namespaces, is there to learn about the filter; the reason
        // for the missing namespaces is already recorded.
        std::string ignored;
        probe_once(ignored);
    }
    if (!filter_)
        missing_.push_back(
            "no system-call filter (the run guard was built without libseccomp, or the kernel "
            "refused it): a run may make user and mount namespaces, use the kernel's keyrings "
            "(the run uid's own is kept between runs), lock files other runs see, and open "
            "sockets");
    // Reset, as it may still hold the namespaces' failure. When no cgroup is wanted, open() is not
    // called and this text is the reason given.
    why = "asked for";
    if (!want_cgroup || !cgroups_.open(why)) {
        missing_.push_back("no cgroup (" + why +
                           "): memory is limited per process by RLIMIT_AS (reserved memory "
                           "counts, each child gets the whole limit), CPU time counts only the "
                           "processes that were waited for, processes by RLIMIT_NPROC");
        if (!namespaces_)
            missing_.push_back(
                "neither namespaces nor a cgroup: a process that leaves the "
                "solution's group may outlive its run");
    } else if (!cgroups_.limits_processes()) {
        missing_.push_back("no pids controller: processes limited by RLIMIT_NPROC");
    }
}

sandbox::~sandbox() {
    if (!scratch_.empty()) rmdir(scratch_.c_str());
    if (net_holder_ > 0) {
        // Closing the input comes before the wait: the holder ends when its standard input does,
        // so the other order would wait forever.
        close(net_holder_input_);
        int st;
        while (waitpid(net_holder_, &st, 0) < 0 && errno == EINTR) {
        }
    }
}

// Failure here is silent and harmless to the runs: net_holder_ stays unset, --net is not passed,
// and each guard makes a network namespace of its own.
void sandbox::hold_network() {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]), close(in[1]);
        return;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // dup2 clears close-on-exec on descriptors 0 and 1 only; the pipes' other ends close at exec.
    // Were the holder to inherit in[1], it would keep its own input open and never see it end.
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    std::string guard = guard_, word = "--hold-net";
    char* argv[] = {guard.data(), word.data(), nullptr};
    pid_t pid = -1;
    const bool started = posix_spawn(&pid, guard_.c_str(), &fa, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&fa);
    // The parent must drop its copy of out[1], or the read below would block forever if the holder
    // died before writing.
    close(in[0]), close(out[1]);
    // Eight zeroed bytes for a read of six, so the text is terminated.
    char said[8] = {};
    const bool ready = started && read(out[0], said, 6) == 6 && std::string(said) == "ready\n";
    close(out[0]);
    struct stat st {};
    const std::string ns = "/proc/" + std::to_string(pid) + "/ns/net";
    if (ready && stat(ns.c_str(), &st) == 0) {
        // The inode goes to the guards along with the PID: a guard joins only if the namespace
        // still has that number, so a reused PID is not mistaken for the holder.
        net_holder_ = pid, net_holder_input_ = in[1], net_ino_ = st.st_ino;
        return;
    }
    close(in[1]);
    if (started) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

// Fails only when there is no guard to run or no scratch folder; any other shortcoming is left in
// missing_ and the sandbox opens with less.
bool sandbox::open(const sandbox_request& request, std::string& error) {
    guard_ = request.guard_path.empty() ? find_run_guard() : request.guard_path;
    if (guard_.empty() || !executable(guard_)) {
        error =
            "cannot find the run guard (run_guard beside this command or in "
            "../libexec/tree-coverage-tools/)";
        return false;
    }
    const char* tmp = std::getenv("TMPDIR");
    const std::string tmp_dir = tmp && *tmp ? tmp : "/tmp";
    remove_stale_scratch(tmp_dir);
    // The PID in the name lets a later command recognise the folder as stale. mkdtemp replaces the
    // X's in place, so `pattern` then holds the real name.
    std::string pattern = tmp_dir + "/kit-run-" + std::to_string(getpid()) + "-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        error = "cannot make a scratch folder " + pattern + ": " + error_text(errno);
        return false;
    }
    scratch_ = pattern;
    // mkdtemp makes the folder 0700; a run under another uid must be able to pass through it to
    // its working folder.
    chmod(scratch_.c_str(), 0755);
    if (geteuid() == 0)
        uid_ = unprivileged_uid;
    else
        own_processes_ = processes_of(getuid());
    const bool want_ns =
        request.mode == sandbox_mode::full || request.mode == sandbox_mode::no_cgroup;
    const bool want_cgroup =
        request.mode == sandbox_mode::full || request.mode == sandbox_mode::no_namespaces;
    // Before try_parts(), whose namespace probe already passes the masks to the guard.
    masks_ = kit_masks(guard_);
    try_parts(want_ns, want_cgroup);
    // Only for root: a guard with another effective uid does not try to join a shared network
    // namespace.
    if (namespaces_ && uid_ >= 0) hold_network();
    if (uid_ < 0 && !namespaces_)
        missing_.push_back("runs as the caller's own uid: a solution may write where you may");
    return true;
}

// For example "namespaces (pid, mount, network, ipc, uts), own root, filter, uid 65534, cgroup v2
// (memory, pids)".
std::string sandbox::description() const {
    std::string s =
        namespaces_ ? "namespaces (pid, mount, network, ipc, uts), own root" : "no namespaces";
    s += filter_ ? ", filter" : ", no filter";
    s += uid_ >= 0 ? ", uid " + std::to_string(uid_) : namespaces_ ? ", a user namespace" : "";
    s += ", " + (cgroups_.is_open() ? cgroups_.kind() : std::string("no cgroup (setrlimit)"));
    return s;
}

std::vector<std::string> sandbox::guard_args(const sandbox_limits& l,
                                             const run_cgroups::group* g) const {
    // The guard compares --parent with its actual parent and quits if they differ, which covers a
    // command that died before the guard had asked for its death signal.
    std::vector<std::string> a = {guard_, "--parent", std::to_string(getpid()), "--wall",
                                  number(l.wall_seconds)};
    auto add = [&](const char* o, const std::string& v) { a.insert(a.end(), {o, v}); };
    if (l.cpu_seconds > 0) add("--cpu", number(l.cpu_seconds));
    // The stack limit never exceeds the memory limit: 256 MiB of stack with 64 MiB of memory is
    // passed as 64 MiB.
    if (l.stack_bytes) add("--stack", std::to_string(std::min(l.stack_bytes, l.memory_bytes)));
    add("--fsize", std::to_string(l.file_size_bytes));
    add("--tmpfs", std::to_string(l.tmpfs_bytes));
    // Address space is limited only without a cgroup, which counts memory in use, not memory
    // reserved.
    if (!g && l.memory_bytes) add("--as", std::to_string(l.memory_bytes));
    // RLIMIT_NPROC counts every process of the uid: under the caller's own, those it has already.
    if (!g || !cgroups_.limits_processes())
        add("--nproc", std::to_string(l.processes + own_processes_));
    if (uid_ >= 0) add("--uid", std::to_string(uid_));
    const char* path = std::getenv("PATH");
    if (path && *path) add("--path", path);
    if (g)
        for (const std::string& p : g->procs) add("--join", p);
    if (namespaces_) {
        a.push_back("--ns");
        if (net_holder_ > 0)
            a.insert(a.end(), {"--net", std::to_string(net_holder_), std::to_string(net_ino_)});
        for (const std::string& m : masks_) add("--mask", m);
    }
    return a;
}

sandboxed_outcome sandbox::run(const std::vector<std::string>& argv,
                               std::string_view input,
                               const sandbox_limits& limits,
                               const sandbox_files& files) {
    sandboxed_outcome o;
    run_cgroups::group g;
    // A probe is known by the shape of its arguments and gets no cgroup.
    const bool probe = argv.size() == 2 && argv[1] == "--probe";
    // A failure here returns before a working folder exists or a guard has started, so there is
    // nothing to undo.
    if (cgroups_.is_open() && !probe &&
        !cgroups_.make(limits.memory_bytes, limits.processes, g, o.setup_error))
        return o;
    std::vector<std::string> a = guard_args(limits, cgroups_.is_open() && !probe ? &g : nullptr);
    // The working folder: in a namespace a tmpfs of the run's own on the shared empty folder;
    // else a fresh folder of its own, removed after.
    std::string work = scratch_;
    if (!namespaces_) {
        std::string pattern = scratch_ + "/run-XXXXXX";
        if (mkdtemp(pattern.data())) work = pattern;
        // The solution may run under another uid and has to write here, while mkdtemp leaves the
        // folder to its owner.
        chmod(work.c_str(), 0777);
    }
    a.insert(a.end(), {"--scratch", work});
    for (const sandbox_files::put& p : files.puts) a.insert(a.end(), {"--put", p.path, p.name});
    if (!files.collect_name.empty())
        a.insert(a.end(), {"--collect", files.collect_name, files.collect_path});
    if (namespaces_)
        for (const std::string& d : files.read_only) a.insert(a.end(), {"--read-only", d});
    if (probe) a.push_back("--probe");
    // The guard stops reading options here, so a solution's own arguments may begin with dashes.
    a.push_back("--");
    if (probe)
        a.push_back(guard_);
    else
        a.insert(a.end(), argv.begin(), argv.end());

    run_options ro;
    // The margin leaves room for the guard's 200 ms grace and its cleaning up: with a limit of 5 s
    // the runner waits 7 s.
    ro.wall_seconds = limits.wall_seconds + 2;  // the guard's own deadline comes first
    ro.capture_bytes = limits.output_bytes;
    ro.output_limit_bytes = limits.output_bytes;
    ro.report_pipe = true;
    const run_outcome guard = run_program(a, input, ro);
    o.run = guard;
    // The runner started the guard, not the solution, so its figures are dropped; these stay 0
    // unless the report or the cgroup supplies them.
    o.run.cpu_seconds = 0;
    o.run.peak_memory_bytes = 0;
    o.run.report.clear();
    if (!guard.started) {
        o.setup_error = guard.start_error;
    } else if (!read_report(guard.report, argv.empty() ? "" : argv[0], o) &&
               guard.output_limit.empty()) {
        // No report and no output limit reached: if the runner's own deadline passed it is a
        // timeout, otherwise the sandbox failed.
        if (guard.timed_out)
            o.run.timed_out = true;
        else
            o.setup_error = "the run guard ended without a report (" + how_it_ended(guard) + ")";
    }
    // A run stopped for too much output is not also shown as timed out.
    if (!guard.output_limit.empty()) o.run.timed_out = false;
    if (cgroups_.is_open() && !probe) {
        // Reached on every path once the groups were made, as close() also kills what is left in
        // them and removes them. Known cgroup figures replace those of the report line.
        const run_cgroups::usage u = cgroups_.close(g);
        o.cpu_by_cgroup = u.cpu_known;
        if (u.cpu_known) o.run.cpu_seconds = u.cpu_seconds;
        o.memory_by_cgroup = u.peak_known;
        if (u.peak_known) o.run.peak_memory_bytes = u.peak_bytes;
        o.oom_kills = u.oom_kills;
        o.memory_limit_reached = u.limit_reached;
    }
    // Only without namespaces is there a folder to delete. It goes after the cgroup is closed, so
    // that processes killed there are no longer writing into it.
    if (work != scratch_) {
        std::error_code ec;
        std::filesystem::remove_all(work, ec);
    }
    return o;
}
