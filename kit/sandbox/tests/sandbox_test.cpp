// The sandbox from the inside: shell probes run through it show an empty writable working
// folder as HOME, a clean environment, uid 65534 (when root), only descriptors 0, 1 and 2, a
// /proc of the run's own few processes, no network but lo, a root of the run's own (none of the
// host's folders, a folder of the caller's and its name nowhere, the kit's programs masked, no
// terminal, the system-call filter in force); files put in and collected out; each forced
// fallback says what is missing; a missing guard is an error.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "kit_test_util.hpp"
#include "sandbox.hpp"

using namespace kit_test;

namespace {

std::string probe(sandbox& box, const std::string& script) {
    const sandboxed_outcome o = box.run({"/bin/sh", "-c", script}, "", sandbox_limits{});
    EXPECT_EQ(o.setup_error, "") << script;
    EXPECT_TRUE(o.run.exited_ok()) << script << ": " << how_it_ended(o.run) << o.run.err;
    return o.run.out;
}

// What `ls /` shows in a run of a system program: the run's own folders and those of the
// system's folders that the host has.
std::string root_listing() {
    std::vector<std::string> names = {"box", "dev", "etc", "proc", "tmp"};
    for (const char* d : {"usr", "bin", "sbin", "lib", "lib32", "lib64", "libx32"})
        if (fs::exists(std::string("/") + d)) names.push_back(d);
    std::sort(names.begin(), names.end());
    std::string s;
    for (const std::string& n : names) s += n + " ";
    return s;
}

}  // namespace

TEST(Sandbox, FromTheInside) {
    scratch_dir hidden;
    spit(hidden / "answer.out", "42\n");
    sandbox box;
    std::string error;
    ASSERT_TRUE(box.open({sandbox_mode::full, bin("run_guard")}, error)) << error;
    if (!box.has_namespaces()) GTEST_SKIP() << "no namespaces here: " << box.missing()[0];
    const std::string uid = geteuid() == 0 ? "65534" : std::to_string(geteuid());
    const struct {
        std::string script;
        std::string out;
    } probes[] = {
        {"ls -A; echo x > f && cat f && test \"$HOME\" = \"$PWD\" && echo home", "x\nhome\n"},
        {"echo \"$LANG\"; env | grep -c KIT_SECRET || true", "C\n0\n"},
        // The caller's PATH is kept (a setter's wrapper may call the tools by name).
        {"echo \"$PATH\"", std::string(std::getenv("PATH") ? std::getenv("PATH") : "") + "\n"},
        {"id -u", uid + "\n"},
        {"ls /proc/$$/fd", "0\n1\n2\n"},
        // The shell counts by its own glob, so no other process of the probe may or may not be
        // there yet: the run's /proc shows its init and the shell alone.
        {"set -- /proc/[0-9]*; echo $#", "2\n"},
        {"tail -n +3 /proc/net/dev | cut -d: -f1 | tr -d ' '", "lo\n"},
        {"touch /kit-probe /usr/kit-probe /etc/kit-probe 2>/dev/null || echo read-only",
         "read-only\n"},
        {"touch /tmp/kit-probe && echo tmp", "tmp\n"},
        // Nothing of the host but the system's folders, a few of /etc and a minimal /dev.
        {"ls / | tr '\\n' ' '", root_listing()},
        {"ls /dev | tr '\\n' ' '", "fd full null random shm stderr stdin stdout urandom zero "},
        {"ls -A /tmp /box", "/box:\n\n/tmp:\n"},
        {"ls " + hidden.path + " 2>/dev/null || echo gone", "gone\n"},
        {"grep -c -e " + hidden.path + " -e kit-run /proc/self/mountinfo || true", "0\n"},
        // The kit's own programs: not there, or empty and not to be run.
        {"for p in " + bin("gate_full") + " " + bin("run_guard") +
             "; do test -x $p && echo $p; done; echo none",
         "none\n"},
        // No terminal, and the filter's refusals.
        {"cat /dev/tty 2>/dev/null || echo no-tty", "no-tty\n"},
        {"unshare -U true 2>/dev/null || echo no-ns", "no-ns\n"},
        // The default limits: a 64 MiB stack and 64 MiB files.
        {"grep -e 'Max stack size' -e 'Max file size' /proc/self/limits | tr -s ' '",
         "Max file size 67108864 67108864 bytes \nMax stack size 67108864 67108864 bytes \n"},
    };
    scoped_env secret{{"KIT_SECRET", "1"}};
    for (const auto& p : probes) EXPECT_EQ(probe(box, p.script), p.out) << p.script;
    EXPECT_EQ(box.missing(), std::vector<std::string>{}) << box.description();
}

TEST(Sandbox, AProgramRunsFromACopyAndFilesGoInAndOut) {
    sandbox box;
    std::string error;
    ASSERT_TRUE(box.open({sandbox_mode::full, bin("run_guard")}, error)) << error;
    if (!box.has_namespaces()) GTEST_SKIP() << "no namespaces here: " << box.missing()[0];
    scratch_dir d;
    // A program of the caller's: neither its name nor its folder is seen from inside.
    const std::string program = d / "secret-name";
    spit(program,
         "#!/bin/sh\necho \"$0\"; cat /proc/$$/cmdline | tr '\\0' ' '; echo\n"
         "grep -c secret-name /proc/self/mountinfo\ncat in.txt > out.txt\n");
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    spit(d / "in.txt", "given\n");
    const struct {
        std::string collect;  // the working folder's file to collect
        std::string got;      // what the collected copy holds
    } cases[] = {{"out.txt", "given\n"}, {"missing.txt", ""}};
    for (const auto& c : cases) {
        const std::string out = d / ("collected-" + c.collect);
        sandbox_files files{{{d / "in.txt", "in.txt"}}, c.collect, out, {}};
        const sandboxed_outcome o = box.run({program}, "", sandbox_limits{}, files);
        ASSERT_EQ(o.setup_error, "");
        EXPECT_EQ(o.run.out, "/program\n/bin/sh /program \n0\n") << o.run.err;
        EXPECT_EQ(slurp(out), c.got) << c.collect;
    }
    // A link planted where the collected file should be is not followed.
    const std::string out = d / "collected-link";
    const sandboxed_outcome o = box.run({"/bin/sh", "-c", "ln -s /etc/passwd out.txt"}, "",
                                        sandbox_limits{}, sandbox_files{{}, "out.txt", out, {}});
    EXPECT_TRUE(o.run.exited_ok()) << o.run.err;
    EXPECT_EQ(slurp(out), "");
}

// A signal the kit's caller ignores (SIGURG and SIGWINCH: not among those the process runner
// resets) is at its default in the solution, in every mode: the guard resets what it was started
// with ignored.
TEST(Sandbox, TheCallersIgnoredSignalsAreDefaultInTheSolution) {
    struct restore {
        ~restore() {
            signal(SIGURG, SIG_DFL);
            signal(SIGWINCH, SIG_DFL);
        }
    } restored;
    signal(SIGURG, SIG_IGN);
    signal(SIGWINCH, SIG_IGN);
    const uint64_t callers = (uint64_t{1} << (SIGURG - 1)) | (uint64_t{1} << (SIGWINCH - 1));
    for (sandbox_mode m : {sandbox_mode::none, sandbox_mode::full}) {
        sandbox box;
        std::string error;
        ASSERT_TRUE(box.open({m, bin("run_guard")}, error)) << error;
        const std::string line = probe(box, "exec grep SigIgn /proc/self/status");
        ASSERT_EQ(line.compare(0, 8, "SigIgn:\t"), 0) << line;
        // (glibc's own two signals may show as ignored: its start-up sets them)
        EXPECT_EQ(std::stoull(line.substr(8), nullptr, 16) & callers, 0u)
            << sandbox_mode_text(m) << ": " << line;
    }
}

// Folders asked for read-only are there at their own path and cannot be written; one the host
// lacks is left out; a path into a folder the root makes itself, or with a .. part, is refused.
// Two sandboxes of one process open at once (the compiles' and a stress's runs) each keep their
// cgroups, and their runs at the same time each end as they should: neither takes the other's
// group or the names of its runs.
TEST(Sandbox, TwoSandboxesOfOneProcessKeepTheirOwnGroups) {
    sandbox first, second;
    std::string error;
    ASSERT_TRUE(first.open({sandbox_mode::full, bin("run_guard")}, error)) << error;
    ASSERT_TRUE(second.open({sandbox_mode::full, bin("run_guard")}, error)) << error;
    EXPECT_EQ(first.has_cgroup(), second.has_cgroup());
    EXPECT_EQ(first.description(), second.description());
    sandboxed_outcome a, b;
    std::thread other([&] {
        a = first.run({"/bin/sh", "-c", "echo first"}, "", sandbox_limits{});
    });
    b = second.run({"/bin/sh", "-c", "echo second"}, "", sandbox_limits{});
    other.join();
    EXPECT_EQ(a.setup_error, "");
    EXPECT_EQ(b.setup_error, "");
    EXPECT_EQ(a.run.out, "first\n") << a.run.err;
    EXPECT_EQ(b.run.out, "second\n") << b.run.err;
}

TEST(Sandbox, ReadOnlyFoldersAreBoundAtTheirOwnPath) {
    sandbox box;
    std::string error;
    ASSERT_TRUE(box.open({sandbox_mode::full, bin("run_guard")}, error)) << error;
    if (!box.has_namespaces()) GTEST_SKIP() << "no namespaces here";
    const std::string host = "/var/lib/dpkg";  // on every Debian system
    ASSERT_TRUE(fs::is_directory(host));
    const sandboxed_outcome o =
        box.run({"/bin/sh", "-c",
                 "test -f " + host + "/status && echo read; touch " + host +
                     "/kit-probe 2>/dev/null || echo read-only; ls /var /var/lib | tr '\\n' ' '"},
                "", sandbox_limits{}, sandbox_files{{}, "", "", {host, "/var/no-such-folder"}});
    EXPECT_EQ(o.setup_error, "");
    EXPECT_EQ(o.run.out, "read\nread-only\n/var: lib  /var/lib: dpkg ") << o.run.err;
    for (const std::string bad : {"/tmp/x", "/usr/lib", "/var/../etc", "/etc", "relative"}) {
        const sandboxed_outcome r =
            box.run({"/bin/true"}, "", sandbox_limits{}, sandbox_files{{}, "", "", {bad}});
        EXPECT_NE(r.setup_error, "") << bad;
    }
}

// A kit program installed among the system's programs is masked in every run's root.
TEST(Sandbox, TheKitsProgramsAreMaskedWhereverTheyAreInstalled) {
    const std::string installed = "/usr/local/bin/gate_full";
    if (geteuid() != 0 || fs::exists(installed) || !fs::is_directory("/usr/local/bin"))
        GTEST_SKIP() << "needs root and no " << installed;
    fs::copy_file("/bin/true", installed);
    struct remove_after {
        std::string path;
        ~remove_after() { ::unlink(path.c_str()); }
    } cleanup{installed};
    sandbox box;
    std::string error;
    ASSERT_TRUE(box.open({sandbox_mode::full, bin("run_guard")}, error)) << error;
    if (!box.has_namespaces()) GTEST_SKIP() << "no namespaces here";
    EXPECT_EQ(probe(box, installed + " 2>/dev/null && echo ran || echo masked"), "masked\n");
    EXPECT_EQ(probe(box, "gate_full 2>/dev/null && echo ran || echo masked"), "masked\n");
    // (and outside a run it is there)
    EXPECT_EQ(run({installed}).exit_status, 0);
}

TEST(Sandbox, EachForcedFallbackSaysWhatIsMissing) {
    const struct {
        sandbox_mode mode;
        std::vector<std::string> starts;  // the start of each missing() line
    } cases[] = {
        {sandbox_mode::no_cgroup, {"no cgroup (asked for): memory is limited per process"}},
        {sandbox_mode::no_namespaces, {"no namespaces (asked for): a process that leaves"}},
        {sandbox_mode::none,
         {"no namespaces (asked for)", "no cgroup (asked for)", "neither namespaces nor"}},
    };
    for (const auto& c : cases) {
        sandbox box;
        std::string error;
        ASSERT_TRUE(box.open({c.mode, bin("run_guard")}, error)) << error;
        std::vector<std::string> got;
        for (const std::string& m : box.missing()) got.push_back(m);
        // A machine without namespaces or a cgroup adds its own lines; these must be there.
        for (const std::string& s : c.starts) {
            bool found = false;
            for (const std::string& m : got) found = found || m.compare(0, s.size(), s) == 0;
            EXPECT_TRUE(found) << sandbox_mode_text(c.mode) << ": " << s;
        }
        // Whatever is missing, the run still works and starts in an empty folder.
        EXPECT_EQ(probe(box, "ls -A; echo ok"), "ok\n") << sandbox_mode_text(c.mode);
    }
    sandbox box;
    std::string error;
    EXPECT_FALSE(box.open({sandbox_mode::full, "/nonexistent/run_guard"}, error));
    EXPECT_TRUE(has(error, "cannot find the run guard")) << error;
}
