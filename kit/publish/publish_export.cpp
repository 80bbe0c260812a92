// The ok tests and their answers written into a new folder in a judge system's layout:
//   kattis  data/secret/subtaskK-NAME/{testdata.yaml, TEST.in, TEST.ans} and
//           data/secret/testdata.yaml, as the Kattis problem package format (legacy version,
//           its sections on test data groups and on the default grader) describes them;
//   cms     input/inputK.txt, output/outputK.txt and gen/GEN with a "#ST: P" line opening each
//           subtask, as CMS's Italian import format (its YAML loader) reads them;
//   csv     tests.csv, one record per test (RFC 4180).
// The subtasks come from the report's own membership; they are written smallest first (the
// reverse of the gate table's order), as task statements number them. Every file goes into a
// folder made by mkdtemp beside the target and renamed onto it at the end; any failure removes
// that folder. Cost: one read of each ok test plus one write per copy. Verified by
// kit/publish/tests/publish_test.cpp, which reads each layout back.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "gate_table.hpp"
#include "publish.hpp"
#include "publish_plan.hpp"
#include "text.hpp"

namespace fs = std::filesystem;

namespace {

// Writes `data` to the new file `path` (never an existing one, never through a link) and syncs
// it; false with `error` when any of that fails.
bool write_new_file(const std::string& path, std::string_view data, std::string& error) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = "cannot write " + path + ": " + error_text(errno);
        return false;
    }
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t w = ::write(fd, data.data() + done, data.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            error = "cannot write " + path + ": " + error_text(w < 0 ? errno : EIO);
            ::close(fd);
            return false;
        }
        done += static_cast<std::size_t>(w);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        error = "cannot write " + path + ": " + error_text(errno);
        return false;
    }
    return true;
}

bool make_dir(const std::string& path, std::string& error) {
    if (::mkdir(path.c_str(), 0777) == 0) return true;
    error = "cannot create " + path + ": " + error_text(errno);
    return false;
}

// `dir` without trailing slashes ("/" stays).
std::string trimmed_dir(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

// True when `dir` may become the export: absent, or an empty folder that is no link.
bool target_free(const std::string& dir, std::string& error) {
    struct stat st;
    if (::lstat(dir.c_str(), &st) != 0) {
        if (errno == ENOENT) return true;
        error = "cannot use " + dir + ": " + error_text(errno);
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        error = dir + " is a symbolic link";
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = dir + " exists and is not a folder";
        return false;
    }
    std::error_code ec;
    if (!fs::is_empty(dir, ec) || ec) {
        error = ec ? "cannot read " + dir + ": " + ec.message() : dir + " exists and is not empty";
        return false;
    }
    return true;
}

// The subtasks to export, smallest first, with their points and ok tests; those without an ok
// test and without points are left out. When `scored`, false with `error` as assign_points.
bool plan_groups(const report_data& report,
                 const std::vector<double>& points,
                 bool scored,
                 std::vector<export_group>& groups,
                 std::string& error) {
    std::map<std::string, std::size_t> ok_index;
    for (std::size_t i = 0; i < report.tests.size(); ++i)
        if (report.tests[i].ok()) ok_index.emplace(report.tests[i].name, i);

    for (auto s = report.subtasks.rbegin(); s != report.subtasks.rend(); ++s) {
        if (s->gate < 0 || s->gate >= gate_count) continue;
        export_group g;
        g.gate = s->gate;
        for (const std::string& name : s->tests) {
            auto it = ok_index.find(name);
            if (it != ok_index.end()) g.tests.push_back(it->second);
        }
        groups.push_back(std::move(g));
    }
    if (scored && !assign_points(groups, points, error)) return false;
    std::vector<export_group> kept;
    for (export_group& g : groups)
        if (!g.tests.empty()) kept.push_back(std::move(g));
    groups = std::move(kept);
    return true;
}

// Reads test `t` again and checks that it is the snapshot the report judged.
bool reread(const report_data& report,
            const test_result& t,
            std::string& content,
            std::string& error) {
    listed_test lt{t.name, t.path.empty() ? report.dir + "/" + t.name : t.path};
    if (!read_test(lt, content, error)) return false;
    if (content_hash(content) != t.hash) {
        error = t.name + " changed since it was checked";
        return false;
    }
    return true;
}

// A Kattis file base for test `name`: the name without a trailing ".in"; empty when the result
// breaks the format's file name rule ([a-zA-Z0-9][a-zA-Z0-9_.-]*, ".in" then ends it well).
std::string kattis_base(const std::string& name) {
    std::string b = name;
    if (b.size() > 3 && b.compare(b.size() - 3, 3, ".in") == 0) b.resize(b.size() - 3);
    auto alnum = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    if (b.empty() || !alnum(b[0])) return "";
    for (char c : b)
        if (!alnum(c) && c != '_' && c != '.' && c != '-') return "";
    return b;
}

std::string subtask_folder(std::size_t k, int gate) {
    return "subtask" + std::to_string(k + 1) + "-" + gate_table[gate].subtask;
}

bool write_kattis(const std::string& root,
                  const report_data& report,
                  const std::vector<std::string>& answers,
                  const std::vector<export_group>& groups,
                  std::string& error) {
    const std::string secret = root + "/data/secret";
    if (!make_dir(root + "/data", error) || !make_dir(secret, error)) return false;
    double total = 0;
    for (const export_group& g : groups) total += g.points;
    const std::string top =
        "# One test group per subtask; a submission scores the sum of its groups' scores.\n"
        "on_reject: continue\n"
        "grader_flags: sum accept_if_any_accepted\n"
        "range: 0 " +
        number_text(total) + "\n";
    if (!write_new_file(secret + "/testdata.yaml", top, error)) return false;

    // Each test's base name, checked once: valid and not shared with another test.
    std::map<std::size_t, std::string> base;
    std::map<std::string, std::string> owner;
    for (const export_group& g : groups)
        for (std::size_t i : g.tests) {
            if (base.count(i)) continue;
            const std::string& name = report.tests[i].name;
            std::string b = kattis_base(name);
            if (b.empty()) {
                error = "test name " + display_name(name) + " is not a valid Kattis file name";
                return false;
            }
            auto [it, fresh] = owner.emplace(b, name);
            if (!fresh) {
                error = "tests " + display_name(it->second) + " and " + display_name(name) +
                        " would both be " + b + ".in";
                return false;
            }
            base[i] = b;
        }

    for (std::size_t k = 0; k < groups.size(); ++k) {
        const export_group& g = groups[k];
        const gate_constants& gc = gate_table[g.gate];
        const std::string folder = secret + "/" + subtask_folder(k, g.gate);
        const std::string p = number_text(g.points);
        const std::string yaml = "# Subtask " + std::string(gc.subtask) + " (" + gc.name +
                                 ", n <= " + std::to_string(gc.bound) + "): " + p +
                                 " points when every test passes.\n"
                                 "on_reject: break\n"
                                 "grader_flags: min\n"
                                 "accept_score: " +
                                 p +
                                 "\n"
                                 "reject_score: 0\n"
                                 "range: 0 " +
                                 p + "\n";
        if (!make_dir(folder, error) || !write_new_file(folder + "/testdata.yaml", yaml, error))
            return false;
    }
    // Test-major, so that each test is read once however many groups hold it.
    std::map<std::size_t, std::vector<std::size_t>> in_groups;
    for (std::size_t k = 0; k < groups.size(); ++k)
        for (std::size_t i : groups[k].tests) in_groups[i].push_back(k);
    std::string content;
    for (const auto& [i, ks] : in_groups) {
        if (!reread(report, report.tests[i], content, error)) return false;
        for (std::size_t k : ks) {
            const std::string stem =
                secret + "/" + subtask_folder(k, groups[k].gate) + "/" + base[i];
            if (!write_new_file(stem + ".in", content, error) ||
                !write_new_file(stem + ".ans", answers[i], error))
                return false;
        }
    }
    return true;
}

bool write_cms(const std::string& root,
               const report_data& report,
               const std::vector<std::string>& answers,
               const std::vector<export_group>& groups,
               std::string& error) {
    for (const export_group& g : groups)
        if (g.points != std::floor(g.points)) {
            error = "cms takes whole points; subtask " + std::string(gate_table[g.gate].subtask) +
                    " has " + number_text(g.points);
            return false;
        }
    if (!make_dir(root + "/input", error) || !make_dir(root + "/output", error) ||
        !make_dir(root + "/gen", error))
        return false;
    std::string gen =
        "# Each #ST line opens a subtask with its points; each line after it is one test case\n"
        "# (its number, then the name of the test it was exported from).\n";
    std::size_t k = 0;
    std::map<std::size_t, std::vector<std::size_t>> numbers;  // test -> its case numbers
    for (const export_group& g : groups) {
        gen += "#ST: " + number_text(g.points) + "\n";
        for (std::size_t i : g.tests) {
            gen += std::to_string(k) + " # test " + display_name(report.tests[i].name) + "\n";
            numbers[i].push_back(k++);
        }
    }
    std::string content;
    for (const auto& [i, ks] : numbers) {
        if (!reread(report, report.tests[i], content, error)) return false;
        for (std::size_t c : ks)
            if (!write_new_file(root + "/input/input" + std::to_string(c) + ".txt", content,
                                error) ||
                !write_new_file(root + "/output/output" + std::to_string(c) + ".txt", answers[i],
                                error))
                return false;
    }
    return write_new_file(root + "/gen/GEN", gen, error);
}

// One CSV field, quoted when it holds a comma, a quote or a line break (RFC 4180).
std::string csv_field(const std::string& s) {
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string q = "\"";
    for (char c : s) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

bool write_csv(const std::string& root,
               const report_data& report,
               const std::vector<std::string>& answers,
               const std::vector<export_group>& groups,
               std::string& error) {
    std::string out = "name,n,height,subtasks,answer\r\n";
    for (std::size_t i = 0; i < report.tests.size(); ++i) {
        const test_result& t = report.tests[i];
        if (!t.ok()) continue;
        std::string subs;
        for (const export_group& g : groups)
            for (std::size_t j : g.tests)
                if (j == i)
                    subs += (subs.empty() ? "" : " ") + std::string(gate_table[g.gate].subtask);
        std::string answer(first_line(answers[i]));
        out += csv_field(display_name(t.name)) + "," + (t.n_known ? std::to_string(t.n) : "") +
               "," + (t.height_known ? std::to_string(t.height) : "") + "," + csv_field(subs) +
               "," + csv_field(answer) + "\r\n";
    }
    return write_new_file(root + "/tests.csv", out, error);
}

}  // namespace

bool parse_export_format(const std::string& name, export_format& f) {
    if (name == "kattis")
        f = export_format::kattis;
    else if (name == "cms")
        f = export_format::cms;
    else if (name == "csv")
        f = export_format::csv;
    else
        return false;
    return true;
}

bool export_tests(export_format f,
                  const std::string& dir_given,
                  const report_data& report,
                  const std::vector<std::string>& answers,
                  const std::vector<double>& points,
                  std::string& error) {
    const std::string dir = trimmed_dir(dir_given);
    if (dir.empty() || dir == "/") {
        error = "cannot export into '" + dir_given + "'";
        return false;
    }
    if (answers.size() != report.tests.size()) {
        error = "export: " + std::to_string(answers.size()) + " answers for " +
                std::to_string(report.tests.size()) + " tests";
        return false;
    }
    for (std::size_t i = 0; i < report.tests.size(); ++i)
        if (report.tests[i].ok() && answers[i].empty()) {
            error = "no answer for " + display_name(report.tests[i].name);
            return false;
        }
    std::vector<export_group> groups;
    if (!plan_groups(report, points, f != export_format::csv, groups, error) ||
        !target_free(dir, error))
        return false;

    const std::size_t slash = dir.rfind('/');
    const std::string parent =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : dir.substr(0, slash));
    const std::string leaf = slash == std::string::npos ? dir : dir.substr(slash + 1);
    std::string temp = parent + "/." + leaf + ".export-XXXXXX";
    if (!::mkdtemp(temp.data())) {
        error = "cannot create a folder beside " + dir + ": " + error_text(errno);
        return false;
    }
    bool ok = f == export_format::kattis ? write_kattis(temp, report, answers, groups, error)
              : f == export_format::cms  ? write_cms(temp, report, answers, groups, error)
                                         : write_csv(temp, report, answers, groups, error);
    if (ok) {
        // mkdtemp made it private; the export gets a plain folder's mode.
        mode_t mask = ::umask(0);
        ::umask(mask);
        if (::chmod(temp.c_str(), 0777 & ~mask) != 0 || ::rename(temp.c_str(), dir.c_str()) != 0) {
            error = "cannot move the export to " + dir + ": " + error_text(errno);
            ok = false;
        }
    }
    if (!ok) {
        std::error_code ec;
        fs::remove_all(temp, ec);
        return false;
    }
    int pfd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (pfd >= 0) {
        ::fsync(pfd);
        ::close(pfd);
    }
    return true;
}
