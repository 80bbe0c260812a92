// The kit library beside the runner: jobs taken in order for every number of jobs and stopped
// at the first refusal; staged files against a write cut short by a file-size limit and
// against symbolic links and other non-files; the text helpers and the display of names (read
// back); progress kept off a non-terminal; the common options and the number rule by their exact
// errors; the table printer against names of several bytes a character and a wide cell; lost
// output of the commands (standard output full, closed or a broken pipe) as status 2
// with one line saying so; files read whole at every size, from an offset, from a pipe and
// through a link, and the errors of what cannot be read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "cli.hpp"
#include "file_read.hpp"
#include "file_write.hpp"
#include "jobs.hpp"
#include "kit_test_util.hpp"
#include "process_runner.hpp"
#include "progress.hpp"
#include "signal_dispositions.hpp"
#include "stop_signal.hpp"
#include "text.hpp"
#include "text_table.hpp"

using namespace kit_test;

namespace {

// The names in directory d, sorted.
std::vector<std::string> listing(const std::string& d) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(d)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(Jobs, ResultsInOrderForEveryNumberOfJobs) {
    const std::size_t count = 300;
    for (int jobs = 1; jobs <= 8; ++jobs) {
        SCOPED_TRACE(jobs);
        const std::size_t window = order_window(jobs);
        std::vector<std::size_t> ring(window);
        std::atomic<std::size_t> running{0}, most_running{0};
        std::vector<std::size_t> taken;
        std::mutex m;
        std::size_t last_taken_plus_one = 0;
        bool beyond_window = false;
        const std::size_t kept = run_in_order(
            count, jobs,
            [&](std::size_t i) {
                {
                    std::lock_guard<std::mutex> lock(m);
                    if (i >= last_taken_plus_one + window) beyond_window = true;
                }
                const std::size_t now = ++running;
                for (std::size_t seen = most_running; now > seen;)
                    if (most_running.compare_exchange_weak(seen, now)) break;
                // Uneven work: later indices often finish first.
                if (i % 7 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
                ring[i % window] = i * i;
                --running;
            },
            [&](std::size_t i) {
                taken.push_back(ring[i % window] == i * i ? i : count);
                std::lock_guard<std::mutex> lock(m);
                last_taken_plus_one = i + 1;
                return true;
            });
        EXPECT_EQ(kept, count);
        std::vector<std::size_t> expected(count);
        for (std::size_t i = 0; i < count; ++i) expected[i] = i;
        EXPECT_EQ(taken, expected);
        EXPECT_FALSE(beyond_window);
        EXPECT_LE(most_running.load(), static_cast<std::size_t>(jobs));
        if (jobs == 1) {
            EXPECT_EQ(most_running.load(), 1u);
        }
    }
}

TEST(Jobs, StopsAtTheFirstRefusal) {
    for (int jobs : {1, 3, 8}) {
        std::atomic<std::size_t> started{0};
        std::vector<std::size_t> taken;
        const std::size_t kept = run_in_order(
            100000, jobs, [&](std::size_t) { ++started; },
            [&](std::size_t i) {
                taken.push_back(i);
                return i < 9;
            });
        EXPECT_EQ(kept, 9u);
        EXPECT_EQ(taken.size(), 10u);
        EXPECT_EQ(taken.back(), 9u);
        EXPECT_LE(started.load(), 10 + order_window(jobs));
    }
    EXPECT_EQ(run_in_order(
                  0, 4, [](std::size_t) {}, [](std::size_t) { return true; }),
              0u);
    EXPECT_GE(all_cores(), 1);
}

TEST(Jobs, AnExceptionInWorkReachesTheCaller) {
    std::vector<std::size_t> taken;
    EXPECT_THROW(run_in_order(
                     50, 4,
                     [](std::size_t i) {
                         if (i == 20) throw std::runtime_error("boom");
                     },
                     [&](std::size_t i) {
                         taken.push_back(i);
                         return true;
                     }),
                 std::runtime_error);
    EXPECT_EQ(taken.size(), 20u);
}

TEST(StagedFiles, AWriteCutShortLeavesTheOldFilesWhole) {
    scratch_dir d;
    spit(d / "a.out", "old a\n");
    spit(d / "b.out", "old b\n");
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        // Files of at most 4 KiB: a.out's new content fits, b.out's does not (EFBIG).
        signal(SIGXFSZ, SIG_IGN);
        const struct rlimit small { 4096, 4096 };
        setrlimit(RLIMIT_FSIZE, &small);
        std::string error;
        bool ok;
        {
            staged_files files;
            ok = files.stage(d / "a.out", "new a\n", error) &&
                 files.stage(d / "b.out", std::string(100000, 'b'), error) && files.commit(error);
        }
        ssize_t w = write(report[1], error.data(), error.size());
        (void)w;
        _exit(ok ? 0 : 1);
    }
    close(report[1]);
    std::string error;
    char buf[256];
    ssize_t got;
    while ((got = read(report[0], buf, sizeof buf)) > 0) error.append(buf, got);
    close(report[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1);
    EXPECT_EQ(error, "cannot write " + (d / "b.out") + ": File too large");
    EXPECT_EQ(slurp(d / "a.out"), "old a\n");
    EXPECT_EQ(slurp(d / "b.out"), "old b\n");
    EXPECT_EQ(listing(d.path), (std::vector<std::string>{"a.out", "b.out"}));

    // In-process: staged but never committed, everything as it was and no temporary left.
    {
        staged_files files;
        ASSERT_TRUE(files.stage(d / "a.out", "new a\n", error)) << error;
        ASSERT_TRUE(files.stage(d / "b.out", "new b\n", error)) << error;
    }
    EXPECT_EQ(listing(d.path), (std::vector<std::string>{"a.out", "b.out"}));
    EXPECT_EQ(slurp(d / "a.out"), "old a\n");
}

TEST(StagedFiles, CommitReplacesAndKeepsTheMode) {
    scratch_dir d;
    spit(d / "kept", "old\n");
    chmod((d / "kept").c_str(), 0640);
    std::string error;
    staged_files files;
    ASSERT_TRUE(files.stage(d / "kept", "new\n", error)) << error;
    ASSERT_TRUE(files.stage(d / "fresh", "fresh\n", error)) << error;
    ASSERT_TRUE(files.commit(error)) << error;
    EXPECT_EQ(slurp(d / "kept"), "new\n");
    EXPECT_EQ(slurp(d / "fresh"), "fresh\n");
    struct stat st {};
    stat((d / "kept").c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(listing(d.path), (std::vector<std::string>{"fresh", "kept"}));
}

TEST(StagedFiles, RefusesWhatIsNotARegularFile) {
    scratch_dir d, outside;
    spit(outside / "victim", "precious\n");
    fs::create_symlink(outside / "victim", d / "link.out");
    fs::create_symlink(outside / "nowhere", d / "dangling.out");
    fs::create_directory(d / "dir.out");
    const struct {
        std::string path, error;
    } cases[] = {
        {d / "link.out", d / "link.out" + " is a symbolic link"},
        {d / "dangling.out", d / "dangling.out" + " is a symbolic link"},
        {d / "dir.out", d / "dir.out" + " is not a regular file"},
        {d / "missing/x.out",
         "cannot write " + (d / "missing/x.out") + ": No such file or directory"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(replace_file(c.path, "written\n", error));
        EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(slurp(outside / "victim"), "precious\n");
    EXPECT_FALSE(fs::exists(outside / "nowhere"));
    EXPECT_EQ(listing(d.path), (std::vector<std::string>{"dangling.out", "dir.out", "link.out"}));
}

// Each size on both sides of the first read's end (fstat's size and a byte more), and 3 MiB;
// read_all from an offset and from a pipe, which fstat gives no size for; read_file through a
// link, and its errors with errno: a missing file, a folder, a FIFO and a device.
TEST(ReadFile, TakesEveryByteWhereverItStartsAndWhateverTheFile) {
    scratch_dir d;
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4095},
                                   std::size_t{4096}, std::size_t{3} << 20}) {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
        spit(d / "f", bytes);
        std::string got = "old";
        EXPECT_TRUE(read_file(d / "f", got));
        EXPECT_TRUE(got == bytes) << size;
        const int fd = ::open((d / "f").c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::lseek(fd, static_cast<off_t>(size / 2), SEEK_SET),
                  static_cast<off_t>(size / 2));
        EXPECT_TRUE(read_all(fd, got));
        ::close(fd);
        EXPECT_TRUE(got == bytes.substr(size / 2)) << size;
    }
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    std::thread writer([&] {
        const std::string chunk(100000, 'x');
        for (int k = 0; k < 3; ++k) EXPECT_EQ(::write(p[1], chunk.data(), chunk.size()), 100000);
        ::close(p[1]);
    });
    std::string piped;
    EXPECT_TRUE(read_all(p[0], piped));
    writer.join();
    ::close(p[0]);
    EXPECT_EQ(piped, std::string(300000, 'x'));
    ASSERT_EQ(::symlink((d / "f").c_str(), (d / "link").c_str()), 0);
    std::string linked;
    EXPECT_TRUE(read_file(d / "link", linked));
    EXPECT_EQ(linked.size(), std::size_t{3} << 20);
    std::string none = "old";
    errno = 0;
    EXPECT_FALSE(read_file(d / "missing", none));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(none, "");
    errno = 0;
    EXPECT_FALSE(read_file(d.path, none));
    EXPECT_EQ(errno, EISDIR);
    // A FIFO is refused at once, where opening it to read would wait for a writer.
    ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0644), 0);
    errno = 0;
    EXPECT_FALSE(read_file(d / "fifo", none));
    EXPECT_EQ(errno, EINVAL);
    EXPECT_FALSE(read_file("/dev/zero", none));  // a device that never ends
}

TEST(Text, Helpers) {
    EXPECT_EQ(escaped(std::string("a\tb\n\\\x01\x7f\xff\r", 9)),
              "a\\tb\\n\\\\\\x01\\x7f\\xff\\x0d");
    EXPECT_EQ(shortened("abc", 5), "abc");
    EXPECT_EQ(shortened("abcdefgh\n", 4), "abcd... (9 bytes)");
    EXPECT_EQ(first_line("one\ntwo"), "one");
    EXPECT_EQ(first_line("one"), "one");
    const std::vector<std::string> sorted = {"",  "1",  "2",   "02",  "10",
                                             "a", "a2", "a2b", "a10", "b"};
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        for (std::size_t j = 0; j < sorted.size(); ++j)
            EXPECT_EQ(natural_less(sorted[i], sorted[j]), i < j) << sorted[i] << " " << sorted[j];
    }
    EXPECT_EQ(content_hash("abc"), content_hash(std::string("abc")));
    EXPECT_NE(content_hash("abc"), content_hash("abd"));
    EXPECT_NE(content_hash(""), content_hash(std::string(1, '\0')));
    // The values the build's cache files hold: a change would make every stored key stale.
    EXPECT_EQ(content_hash(""), 0xf52a15e9a9b5e89bULL);
    EXPECT_EQ(content_hash("7\n1 1 2 2 3 3\n"), 0xf2aeb35c03d36197ULL);
    content_hasher pieces;
    for (const char* piece : {"7", "\n1 1", "", " 2 2 3 3\n"}) pieces.add(piece);
    EXPECT_EQ(pieces.value(), content_hash("7\n1 1 2 2 3 3\n"));
    EXPECT_EQ(error_text(ENOSPC), "No space left on device");
}

namespace {

// display_name read back: \\, \n, \t and \xNN undone.
std::string undo_display_name(const std::string& s) {
    std::string r;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            r += s[i];
        } else if (s[i + 1] == 'x') {
            r += static_cast<char>(std::stoi(s.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            r += s[i + 1] == 'n' ? '\n' : s[i + 1] == 't' ? '\t' : s[i + 1];
            ++i;
        }
    }
    return r;
}

}  // namespace

// Names: valid UTF-8 as it is, everything else visibly escaped, and the name read back.
TEST(Text, DisplayName) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"01.in", "01.in"},
        {"\xd1\x82\xd0\xb5\xd1\x81\xd1\x82", "\xd1\x82\xd0\xb5\xd1\x81\xd1\x82"},  // Cyrillic
        {"\xe2\x82\xac \xf0\x9f\x8c\xb3", "\xe2\x82\xac \xf0\x9f\x8c\xb3"},        // 3 and 4 bytes
        {"bad\xff", "bad\\xff"},
        {"\xd1", "\\xd1"},                             // cut short
        {"\xc0\xaf", "\\xc0\\xaf"},                    // overlong
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},           // a surrogate
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // above U+10FFFF
        {"a\nb\tc d", "a\\nb\\tc d"},
        {"a\\xff", "a\\\\xff"},
        {std::string("\x01\x7f\r", 3), "\\x01\\x7f\\x0d"},
        {"\xc2\x85", "\\xc2\\x85"},  // a C1 control
        {"\xc2\xa0", "\xc2\xa0"},    // no-break space
    };
    for (const auto& [name, shown] : cases) {
        EXPECT_EQ(display_name(name), shown) << escaped(name);
        EXPECT_EQ(undo_display_name(shown), name) << escaped(name);
        EXPECT_EQ(utf8_text(shown), shown) << "valid UTF-8: " << escaped(shown);
    }
    EXPECT_EQ(utf8_text("a\xff\xd1\x82\n\\"), "a\\xff\xd1\x82\n\\");
    // Every short byte string: shown as valid UTF-8 on one line, and read back.
    for (uint32_t v = 0; v < (1u << 16); v += 7) {
        const std::string name = {static_cast<char>(v >> 8), static_cast<char>(v & 255)};
        const std::string shown = display_name(name);
        EXPECT_EQ(utf8_text(shown), shown) << escaped(name);
        EXPECT_EQ(shown.find_first_of("\n\t\r"), std::string::npos) << escaped(name);
        EXPECT_EQ(undo_display_name(shown), name) << escaped(name);
    }
}

// Columns are as wide as their widest cell in characters, not bytes: `ééé` (6 bytes) lines up
// with `abc`, a cell wider than its header widens the column, empty cells at a row's end take
// no room, and a short row ends where its cells do.
TEST(Text, TableCountsCharactersAndWidensToFit) {
    const std::string e3 = "\xc3\xa9\xc3\xa9\xc3\xa9", tree = "\xf0\x9f\x8c\xb3";
    EXPECT_EQ(text_columns(e3), 3u);
    EXPECT_EQ(text_columns(tree + "x"), 2u);
    EXPECT_EQ(table_text({{"solution", "full", "50", "expect"},
                          {"abc", "TLE 1.900", "AC 0.002", "met"},
                          {e3, "AC 0.010", "-", ""},
                          {tree, "WA 0.001"}}),
              "solution  full       50        expect\n"
              "abc       TLE 1.900  AC 0.002  met\n" +
                  e3 + "       AC 0.010   -\n" + tree + "         WA 0.001\n");
    EXPECT_EQ(table_text({}), "");
}

TEST(Progress, SilentWhenStandardErrorIsNoTerminal) {
    testing::internal::CaptureStderr();  // standard error becomes a file
    {
        progress_line p("tests", 1000);
        for (int i = 0; i < 1000; ++i) p.advance();
        p.clear();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(CommonOptions, ValuesAndErrors) {
    const struct {
        std::vector<std::string> args;
        bool go_on;
        int status;
        std::string err_has;
    } cases[] = {
        {{"-j", "3", "--timeout=0.5"}, true, 0, ""},
        {{"--jobs=1024", "--timeout", "7"}, true, 0, ""},
        {{"--jobs", "0"}, false, 2, "0"},
        {{"-j", "1025"}, false, 2, "1024"},
        {{"--timeout", "0"}, false, 2, "--timeout"},
        {{"--timeout", "soon"}, false, 2, "soon"},
        {{"--frobnicate"}, false, 2, "--frobnicate"},
        // Once taken for no deadline, or shown as a 309-digit bound.
        {{"--timeout", "nan"},
         false,
         2,
         "cmd: --timeout: nan is not a number of seconds in 0.001..86400\n"},
        {{"--timeout=inf"},
         false,
         2,
         "cmd: --timeout: inf is not a number of seconds in 0.001..86400\n"},
        {{"--timeout", "1e400"},
         false,
         2,
         "--timeout: 1e400 is not a number of seconds in 0.001..86400\n"},
        {{"--timeout", "-1"}, false, 2, "--timeout: -1 is not a number of seconds"},
        {{"--timeout", "0x10"}, false, 2, "--timeout: 0x10 is not a number of seconds"},
        {{"--timeout", "86400.5"}, false, 2, "0.001..86400\n"},
        {{"--timeout", "86400", "-j", "1"}, true, 0, ""},
        {{"-j", "0x3"},
         false,
         2,
         "cmd: --jobs: 0x3 is not a whole number of runs at once in 1..1024\n"},
    };
    for (const auto& c : cases) {
        CLI::App app("a command", "cmd");
        common_options o;
        add_common_options(app, o, "cmd");
        EXPECT_EQ(o.jobs, all_cores());
        EXPECT_FALSE(o.tools.empty());
        std::vector<std::string> args = {"cmd"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        int status = -1;
        testing::internal::CaptureStderr();
        const bool go_on = parse_options(app, static_cast<int>(argv.size()), argv.data(), status);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(go_on, c.go_on) << args[1];
        if (!go_on) {
            EXPECT_EQ(status, c.status);
            EXPECT_EQ(err.rfind("cmd: ", 0), 0u) << err;
            EXPECT_NE(err.find(c.err_has), std::string::npos) << err;
            EXPECT_NE(err.find("Run with --help for more information."), std::string::npos);
        }
    }
}

// A value the number rule takes is the value CLI11 stores: "010" is ten jobs, not octal 8.
TEST(CommonOptions, ValuesAreDecimal) {
    CLI::App app("a command", "cmd");
    common_options o;
    add_common_options(app, o, "cmd");
    std::vector<std::string> args = {"cmd", "-j", "010", "--timeout", "0010.5"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    int status = -1;
    ASSERT_TRUE(parse_options(app, static_cast<int>(argv.size()), argv.data(), status));
    EXPECT_EQ(o.jobs, 10);
    EXPECT_EQ(o.timeout, 10.5);
}

// The rule every command's own number options use, outside CLI11.
TEST(CommonOptions, NumberRule) {
    const struct {
        const char* text;
        bool ok;
        double value;
    } numbers[] = {
        {"2", true, 2},         {"+0.5", true, 0.5}, {".5", true, 0.5},   {"5.", true, 5},
        {"1e1", true, 10},      {"1E-1", true, 0.1}, {"", false, 0},      {".", false, 0},
        {"1e", false, 0},       {"e1", false, 0},    {"nan", false, 0},   {"-nan", false, 0},
        {"infinity", false, 0}, {"1 ", false, 0},    {" 1", false, 0},    {"0x1p3", false, 0},
        {"11", false, 0},       {"0.09", false, 0},  {"1e999", false, 0}, {"--1", false, 0},
    };
    for (const auto& c : numbers) {
        double v = -1;
        std::string error;
        EXPECT_EQ(parse_number_in(c.text, 0.1, 10, "seconds", v, error), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        } else {
            EXPECT_EQ(error, std::string(*c.text ? c.text : "''") +
                                 " is not a number of seconds in 0.1..10");
        }
    }
    const struct {
        const char* text;
        bool ok;
        int64_t value;
    } wholes[] = {
        {"1", true, 1},
        {"+7", true, 7},
        {"-3", true, -3},
        {"0009223372036854775807", true, INT64_MAX},
        {"-9223372036854775808", true, INT64_MIN},
        {"9223372036854775808", false, 0},
        {"99999999999999999999", false, 0},
        {"-9223372036854775809", false, 0},
        {"1.0", false, 0},
        {"0x10", false, 0},
        {"", false, 0},
        {"-", false, 0},
    };
    for (const auto& c : wholes) {
        int64_t v = -1;
        std::string error;
        EXPECT_EQ(parse_whole_number_in(c.text, INT64_MIN, INT64_MAX, "rounds", v, error), c.ok)
            << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    int64_t v = 0;
    std::string error;
    EXPECT_FALSE(parse_whole_number_in("0", 1, 1000000, "rounds", v, error));
    EXPECT_EQ(error, "0 is not a whole number of rounds in 1..1000000");
    // Up to 2^64 - 1, as seeds and rounds take it; with no unit the message names none.
    const struct {
        const char* text;
        bool ok;
        uint64_t value;
    } unsigneds[] = {
        {"18446744073709551615", true, UINT64_MAX},
        {"+5", true, 5},
        {"-0", true, 0},
        {"007", true, 7},
        {"18446744073709551616", false, 0},
        {"-1", false, 0},
        {"", false, 0},
        {"1e3", false, 0},
    };
    for (const auto& c : unsigneds) {
        uint64_t u = 1;
        EXPECT_EQ(parse_unsigned_number_in(c.text, 0, UINT64_MAX, "", u, error), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(u, c.value) << c.text;
        } else {
            EXPECT_EQ(error, std::string(*c.text ? c.text : "''") +
                                 " is not a whole number in 0..18446744073709551615");
        }
    }
}

// Output that cannot be written is lost output, status 2 with one line saying so, for every
// command and however it is lost: once, a closed standard output was taken by /dev/null (status
// 0, nothing written) and a broken pipe ended gen_tree by SIGPIPE.
TEST(LostOutput, EveryCommandSaysSoWithStatusTwo) {
    scratch_dir d;
    std::ofstream(d.path + "/01") << "3\n1 1\n";
    const struct {
        const char* command;
        std::vector<std::string> argv;
    } commands[] = {
        {"treekit gen", {bin("gen_tree"), "chain", "10", "1"}},
        {"treekit gen", {bin("gen_tree"), "chain", "300000", "1"}},  // lost while written
        {"treekit gen", {bin("gen_tree"), "--help"}},
        {"treekit report", {bin("testset_report"), "--tools", KIT_BIN_DIR, d.path}},
    };
    for (const auto& c : commands) {
        for (const auto& w : lost_output_ways) {
            run_options o;
            o.out = w.out;
            const run_outcome r = run(c.argv, "", o);
            SCOPED_TRACE(c.argv.back() + " " + w.reason);
            EXPECT_EQ(r.signal, 0);
            EXPECT_EQ(r.exit_status, 2);
            EXPECT_EQ(r.err, std::string(c.command) +
                                 ": cannot write standard output: " + w.reason + "\n");
        }
    }
}

// The going-on form of the stop (judge's and stress's): stop_signal tells the signal, the
// command goes on, and both the run in flight and a run started after the stop are killed (the
// child ignores SIGTERM, so only the stop's SIGKILL ends it before its deadline).
TEST(StopSignal, GoingOnFormKillsRunsInFlightAndLaterAndGoesOn) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        stop_on_signals();
        std::thread([] {
            usleep(200000);
            kill(getpid(), SIGTERM);
        }).detach();
        run_options o;
        o.wall_seconds = 60;
        const std::vector<std::string> argv = {bin("kit_runner_child"), "sleep-ignoring", "60"};
        const run_outcome in_flight = run_program(argv, "", o);
        const run_outcome later = run_program(argv, "", o);
        const bool killed = in_flight.signal == SIGKILL && !in_flight.timed_out &&
                            later.signal == SIGKILL && !later.timed_out;
        _exit(stop_signal == SIGTERM && killed ? 0 : 1);
    }
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
}

// The masks of /proc/self/status as the kernel writes them, and every bit where a line is missing
// or not 16 digits (a signal then counts as set aside, and is reset: never wrongly kept).
TEST(SignalDispositions, MasksAreReadFromTheirLinesAndAllBitsOtherwise) {
    const char* status =
        "\nName:\tx\nSigPnd:\t0000000000000000\nSigBlk:\t0000000000010000\n"
        "SigIgn:\t0000000000001004\nSigCgt:\t00000001800044a3\n";
    EXPECT_EQ(status_mask(status, "SigIgn"), 0x1004u);
    EXPECT_EQ(status_mask(status, "SigCgt"), 0x1800044a3u);
    EXPECT_EQ(status_mask(status, "SigQ"), ~uint64_t{0});
    EXPECT_EQ(status_mask("\nSigIgn:\t1004\n", "SigIgn"), ~uint64_t{0});
    EXPECT_EQ(status_mask("\nSigIgnored:\t0000000000001004\n", "SigIgn"), ~uint64_t{0});
    // This process: SIGPIPE ignored here is in its own mask, SIGTERM at its default is not.
    struct sigaction ign {
    }, old{};
    ign.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ign, &old);
    const signal_dispositions d = read_signal_dispositions();
    sigaction(SIGPIPE, &old, nullptr);
    EXPECT_NE(d.ignored >> (SIGPIPE - 1) & 1, 0u);
    if (signal(SIGTERM, SIG_DFL) == SIG_DFL) {
        EXPECT_EQ(d.ignored >> (SIGTERM - 1) & 1, 0u);
        EXPECT_EQ(d.caught >> (SIGTERM - 1) & 1, 0u);
    }
}
