// The sandbox from the inside: shell probes run through it show an empty writable working
// folder as HOME, a clean environment, uid 65534 (when root), only descriptors 0, 1 and 2, a
// /proc of the run's own few processes, no network but lo, a read-only root and a hidden folder
// empty; each forced fallback says what is missing; a missing guard is an error.
#include <gtest/gtest.h>
#include <unistd.h>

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

}  // namespace

TEST(Sandbox, FromTheInside) {
    scratch_dir hidden;
    spit(hidden / "answer.out", "42\n");
    sandbox box;
    std::string error;
    ASSERT_TRUE(box.open({sandbox_mode::full, {hidden.path}, bin("run_guard")}, error)) << error;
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
        {"touch /kit-probe /tmp/kit-probe 2>/dev/null || echo read-only", "read-only\n"},
        {"ls -A " + hidden.path + " | wc -l", "0\n"},
        // The default limits: a 64 MiB stack and 64 MiB files.
        {"grep -e 'Max stack size' -e 'Max file size' /proc/self/limits | tr -s ' '",
         "Max file size 67108864 67108864 bytes \nMax stack size 67108864 67108864 bytes \n"},
    };
    scoped_env secret{{"KIT_SECRET", "1"}};
    for (const auto& p : probes) EXPECT_EQ(probe(box, p.script), p.out) << p.script;
    EXPECT_EQ(box.missing(), std::vector<std::string>{}) << box.description();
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
        ASSERT_TRUE(box.open({c.mode, {}, bin("run_guard")}, error)) << error;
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
    EXPECT_FALSE(box.open({sandbox_mode::full, {}, "/nonexistent/run_guard"}, error));
    EXPECT_TRUE(has(error, "cannot find the run guard")) << error;
}
