// Preparing the setter's programs and reading their expect lines (see programs.hpp). Compilers
// run on the kit's process runner with a deadline, never through a shell. Verified by
// kit/problem/tests/problem_build_test.cpp.
#include "programs.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>

#include "build_state.hpp"
#include "cli.hpp"
#include "file_write.hpp"
#include "gate_table.hpp"
#include "process_runner.hpp"
#include "text.hpp"

namespace fs = std::filesystem;

namespace {

std::string extension(const std::string& path) {
    const std::string ext = fs::path(path).extension().string();
    return ext;
}

// The first `count` lines of `s`.
std::string first_lines(const std::string& s, int count) {
    std::size_t at = 0;
    for (int i = 0; i < count && at != std::string::npos; ++i) {
        at = s.find('\n', at);
        if (at != std::string::npos) ++at;
    }
    return at == std::string::npos ? s : s.substr(0, at);
}

// Runs the compile command `form` ({source}, {binary} replaced); "" when it worked, else the
// compiler's first lines.
std::string compile(const std::string& form, const std::string& source, const std::string& out) {
    std::vector<std::string> argv;
    for (std::string w : words_of(form)) {
        for (const auto& [from, to] :
             {std::pair<std::string, std::string>{"{source}", source}, {"{binary}", out}}) {
            for (std::size_t at = w.find(from); at != std::string::npos; at = w.find(from, at))
                w.replace(at, from.size(), to), at += to.size();
        }
        argv.push_back(w);
    }
    if (argv.empty()) return "the compile command is empty";
    const std::string compiler = find_on_path(argv[0]);
    if (compiler.empty()) return "no compiler " + argv[0] + " on PATH";
    argv[0] = compiler;
    run_options o;
    o.wall_seconds = 300;
    const run_outcome r = run_program(argv, "", o);
    if (r.exit_status == 0 && !r.timed_out) return "";
    std::string text = first_lines(r.err.empty() ? r.out : r.err, 8);
    if (text.empty()) text = how_it_ended(r, o) + "\n";
    return text;
}

// The cached or new runnable form of a source in .treekit/compiled/.
void make_runnable(const problem& p,
                   const std::string& form,
                   const std::string& source,
                   program& e) {
    const std::string dir = cache_dir(p) + "/compiled";
    const std::string base = dir + "/" + hex_key(e.hash);
    std::string error;
    if (is_executable_file(base)) {
        e.executable = base, e.state = "cached";
        return;
    }
    if (read_file(base + ".ce", e.error)) {
        e.state = "CE";
        return;
    }
    fs::create_directories(dir);
    static std::atomic<int> made{0};
    const std::string temp =
        base + ".new-" + std::to_string(getpid()) + "-" + std::to_string(made++);
    if (form.empty()) {  // python: the source behind a #! line
        std::string text =
            source.rfind("#!", 0) == 0 ? source : "#!/usr/bin/env python3\n" + source;
        std::ofstream(temp, std::ios::binary) << text;
        chmod(temp.c_str(), 0755);
    } else {
        e.error = compile(form, fs::absolute(e.path).string(), temp);
    }
    if (!e.error.empty()) {
        fs::remove(temp);
        e.state = "CE";
        replace_file(base + ".ce", e.error, error);
        return;
    }
    fs::rename(temp, base);
    e.executable = base, e.state = "compiled";
}

}  // namespace

std::string find_on_path(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string d = end > start ? dirs.substr(start, end - start) : ".";
        if (is_executable_file(d + "/" + name)) return d + "/" + name;
        start = end + 1;
    }
    return "";
}

void read_expect_line(const std::string& text, program& e) {
    std::istringstream in(first_lines(text, 20));
    for (std::string line; std::getline(in, line);) {
        const std::size_t at = line.find("expect:");
        if (at == std::string::npos) continue;
        std::string rest = line.substr(at + 7);
        for (const char* closer : {"*/", "-->"})
            if (rest.find(closer) != std::string::npos) rest.erase(rest.find(closer));
        std::replace(rest.begin(), rest.end(), ',', ' ');
        std::vector<std::string> subtasks;
        for (const std::string& w : words_of(rest)) {
            bool known = w == "none";
            for (const gate_constants& g : gate_table) known = known || w == g.subtask;
            if (!known) {
                e.expect_error =
                    "expect: unknown subtask '" + escaped(w) + "' (full, binary, 500, 50, or none)";
                return;
            }
            if (w != "none") subtasks.push_back(w);
        }
        if (subtasks.empty() && rest.find("none") == std::string::npos) {
            e.expect_error = "expect: no subtask named (write `expect: none` for none)";
            return;
        }
        e.expect = subtasks;
        return;
    }
}

program prepare_program(const problem& p, const std::string& path) {
    program e;
    e.path = path;
    e.name = fs::path(path).filename().string();
    const std::string ext = extension(path);
    std::string text;
    if (!read_file(path, text)) {
        e.state = "CE", e.error = "cannot read " + path + "\n";
        return e;
    }
    const bool source = ext == ".cpp" || ext == ".c" || ext == ".py";
    if (source || text.rfind("#!", 0) == 0) read_expect_line(text, e);
    if (!source) {
        e.hash = content_hash(text);
        if (is_executable_file(path)) {
            e.executable = fs::absolute(path).string(), e.state = "as is";
        } else {
            e.state = "CE", e.error = "not a .cpp, .c or .py file, nor an executable\n";
        }
        return e;
    }
    const std::string form = ext == ".cpp" ? p.compile_cpp : ext == ".c" ? p.compile_c : "";
    e.hash = content_hash(std::string(kit_version()) + '\0' + form + '\0' + ext + '\0' + text);
    make_runnable(p, form, text, e);
    // Absolute: a generator runs in the problem folder, judge's links point from elsewhere.
    if (!e.executable.empty()) e.executable = fs::absolute(e.executable).string();
    return e;
}

std::vector<std::string> solution_files(const problem& p, std::string& error) {
    std::vector<std::string> names;
    std::error_code ec;
    const std::string dir = p.dir + "/solutions";
    if (!fs::exists(dir)) return names;
    for (const fs::directory_entry& d : fs::directory_iterator(dir, ec)) {
        const std::string n = d.path().filename().string();
        if (n.empty() || n[0] == '.' || !d.is_regular_file()) continue;
        names.push_back(n);
    }
    if (ec) error = "cannot list " + dir + ": " + ec.message();
    std::sort(names.begin(), names.end(), natural_less);
    for (std::string& n : names) n = dir + "/" + n;
    return names;
}
