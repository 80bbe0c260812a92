// Preparing the setter's programs and reading their expect lines (see programs.hpp). Compilers
// run in the sandbox (sandbox_compile.hpp), never through a shell. Verified by
// kit/problem/tests/problem_build_test.cpp.
#include "programs.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>

#include "build_state.hpp"
#include "cli.hpp"
#include "file_write.hpp"
#include "gate_table.hpp"
#include "process_runner.hpp"
#include "sandbox_compile.hpp"
#include "stop_signal.hpp"
#include "text.hpp"

namespace fs = std::filesystem;

namespace {

struct process_box {
    sandbox box;
    bool opened = false;
    std::string error;
    std::once_flag once;
};

process_box& the_process_box() {
    static process_box b;
    return b;
}

}  // namespace

sandbox* process_sandbox(std::string& error) {
    process_box& b = the_process_box();
    std::call_once(b.once, [&b] {
        b.opened = b.box.open({sandbox_mode::full, ""}, b.error);
        if (b.opened)
            for (const std::string& m : b.box.missing())
                std::fprintf(stderr,
                             "treekit: the sandbox of the compiles, the statement and the "
                             "runs: %s\n",
                             m.c_str());
    });
    error = b.error;
    return b.opened ? &b.box : nullptr;
}

namespace {

std::string extension(const std::string& path) {
    const std::string ext = fs::path(path).extension().string();
    return ext;
}

// The identity of the compiler of `form`, once per form.
std::string compiler_key(const std::string& form) {
    static std::mutex m;
    static std::map<std::string, std::string> known;
    std::lock_guard<std::mutex> lock(m);
    auto it = known.find(form);
    if (it == known.end()) it = known.emplace(form, compiler_identity(compiler_of(form))).first;
    return it->second;
}

// The compile command of a source with extension `ext` ("" for a .py file).
std::string form_of(const problem& p, const std::string& ext) {
    return ext == ".cpp" ? p.compile_cpp : ext == ".c" ? p.compile_c : "";
}

// The key of a source's runnable form: of the kit's version, the command, the compiler's
// identity and the source.
uint64_t source_hash(const std::string& form, const std::string& ext, const std::string& text) {
    const std::string compiler = form.empty() ? "" : compiler_key(form);
    return content_hash(std::string(kit_version()) + '\0' + form + '\0' + compiler + '\0' + ext +
                        '\0' + text);
}

// Where the runnable form of the source of hash `hash` is kept (and its compile error, + ".ce").
std::string runnable_base(const problem& p, uint64_t hash) {
    return cache_dir(p) + "/compiled/" + hex_key(hash);
}

// An entry of .treekit/compiled/ is believed only with its seal, `entry.sum`: the hash of its
// bytes, written after it. A runnable form or a compile error swapped, damaged or left without
// its seal by a killed build is made again, never run or shown.
std::string seal_of(const std::string& bytes) {
    return hex_key(content_hash(bytes)) + "\n";
}

// Whether `entry` is there with the seal of its bytes; `bytes` gets them.
bool sealed_entry(const std::string& entry, std::string& bytes) {
    std::string seal;
    return read_file(entry, bytes) && read_file(entry + ".sum", seal) && seal == seal_of(bytes);
}

// Writes `bytes` into `entry`, then its seal; false with `error`.
bool write_sealed(const std::string& entry,
                  const std::string& bytes,
                  mode_t mode,
                  std::string& error) {
    return replace_file(entry, bytes, error, mode) &&
           replace_file(entry + ".sum", seal_of(bytes), error);
}

// What .treekit/compiled/ holds for the source of `base`: a runnable form, a compile error
// (into `ce`), or nothing believed.
enum class cached_form { runnable, compile_error, none };
cached_form cached_runnable(const std::string& base, std::string& ce) {
    std::string bytes;
    if (is_executable_file(base) && sealed_entry(base, bytes)) return cached_form::runnable;
    if (sealed_entry(base + ".ce", ce)) return cached_form::compile_error;
    ce.clear();
    return cached_form::none;
}

// The cached or new runnable form of a source in .treekit/compiled/.
void make_runnable(const problem& p,
                   const std::string& form,
                   const std::string& source,
                   program& e) {
    const std::string base = runnable_base(p, e.hash);
    const std::string dir = fs::path(base).parent_path().string();
    std::string error;
    switch (cached_runnable(base, e.error)) {
        case cached_form::runnable:
            e.executable = base, e.state = "cached";
            return;
        case cached_form::compile_error:
            e.state = "CE";
            return;
        case cached_form::none:
            break;
    }
    fs::create_directories(dir);
    std::string runnable;  // what goes into `base`
    if (form.empty()) {    // python: the source behind a #! line
        // Python 3 whatever its own #! line says (ours takes its place, so that a coding line
        // stays within the first two); a UTF-8 byte order mark goes, as Python 3 reads UTF-8
        // without it.
        std::string body = source.substr(source.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0);
        if (body.rfind("#!", 0) == 0)
            body = body.find('\n') == std::string::npos ? "" : body.substr(body.find('\n') + 1);
        runnable = "#!/usr/bin/env python3\n" + body;
    } else {
        // The compiler's binary is made in a staged folder (the sandbox collects it into a new
        // file), then staged over `base` like every other file.
        std::string folder;
        const bool staged = make_staged_folder(base, folder, error);
        sandbox* box = staged ? process_sandbox(error) : nullptr;
        const compile_outcome c =
            box ? compile_in_sandbox(*box, form, fs::absolute(e.path).string(), folder + "/binary")
                : compile_outcome{compile_outcome::end::fault, "cannot compile: " + error + "\n"};
        const bool read =
            c.ended == compile_outcome::end::compiled && read_file(folder + "/binary", runnable);
        if (staged) remove_staged_folder(folder);
        if (c.ended != compile_outcome::end::compiled) {
            e.state = "CE", e.error = c.message;
            // Only the compiler's word on the source is kept; a fault of the kit or the
            // machine is no verdict.
            if (c.ended == compile_outcome::end::compile_error)
                write_sealed(base + ".ce", e.error, target_mode, error);
            else
                e.fault = true;
            return;
        }
        if (!read) {
            e.state = "CE", e.error = "cannot read what the compiler made\n", e.fault = true;
            return;
        }
    }
    if (!write_sealed(base, runnable, 0755, error)) {
        e.state = "CE", e.error = "cannot compile: " + error + "\n", e.fault = true;
        return;
    }
    e.executable = base, e.state = "compiled";
}

}  // namespace

bool needs_making(const problem& p, const std::string& path) {
    const std::string ext = extension(path);
    std::string text;
    if ((ext != ".cpp" && ext != ".c" && ext != ".py") || !read_file(path, text)) return false;
    std::string ce;
    return cached_runnable(runnable_base(p, source_hash(form_of(p, ext), ext, text)), ce) ==
           cached_form::none;
}

bool open_compile_sandbox(bool require, std::string& error) {
    sandbox* box = process_sandbox(error);
    if (!box) return false;
    if (require && !box->missing().empty()) {
        error = "--require-sandbox: the sandbox of the compiles, the statement and the runs: " +
                box->missing()[0];
        return false;
    }
    return true;
}

namespace {

// Whether the text before "expect:" opens a comment: //, /*, #, <!-- or a block comment's *.
bool opens_comment(const std::string& before) {
    const std::size_t first = before.find_first_not_of(" \t");
    if (first != std::string::npos && before[first] == '*') return true;
    for (const char* opener : {"//", "/*", "#", "<!--"})
        if (before.find(opener) != std::string::npos) return true;
    return false;
}

// The subtasks of one expect line's text after "expect:", and its "; else VERDICT"; false with
// `error`.
bool parse_expect(std::string rest,
                  std::vector<std::string>& subtasks,
                  std::string& otherwise,
                  std::string& error) {
    for (const char* closer : {"*/", "-->"})
        if (rest.find(closer) != std::string::npos) rest.erase(rest.find(closer));
    const std::size_t semicolon = rest.find(';');
    if (semicolon != std::string::npos) {
        const std::vector<std::string> how = words_of(rest.substr(semicolon + 1));
        if (how.size() != 2 || how[0] != "else" ||
            (how[1] != "WA" && how[1] != "TLE" && how[1] != "RTE" && how[1] != "MLE"))
            return error =
                       "expect: after ';' `else WA`, `else TLE`, `else RTE` or `else MLE` "
                       "(how every other subtask fails)",
                   false;
        otherwise = how[1];
        rest.erase(semicolon);
    }
    std::replace(rest.begin(), rest.end(), ',', ' ');
    bool none = false;
    for (const std::string& w : words_of(rest)) {
        bool known = w == "none";
        for (const gate_constants& g : gate_table) known = known || w == g.subtask;
        if (!known)
            return error = "expect: unknown subtask '" + escaped(w) +
                           "' (full, binary, 500, 50, or none)",
                   false;
        if (std::find(subtasks.begin(), subtasks.end(), w) != subtasks.end() ||
            (none && w == "none"))
            return error = "expect: " + w + " is named twice", false;
        if (w == "none")
            none = true;
        else
            subtasks.push_back(w);
    }
    if (subtasks.empty() && !none)
        return error = "expect: no subtask named (write `expect: none` for none)", false;
    return true;
}

}  // namespace

void read_expect_line(const std::string& text, program& e) {
    std::istringstream in(first_lines(text, 20));
    bool found = false;
    for (std::string line; std::getline(in, line);) {
        const std::size_t at = line.find("expect:");
        if (at == std::string::npos || !opens_comment(line.substr(0, at))) continue;
        if (found) {
            e.expect.reset();
            e.expect_error =
                "expect: a second expect line (one per solution, in a comment "
                "within its first 20 lines)";
            return;
        }
        found = true;
        std::vector<std::string> subtasks;
        if (!parse_expect(line.substr(at + 7), subtasks, e.expect_else, e.expect_error)) return;
        e.expect = subtasks;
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
    const std::string form = form_of(p, ext);
    e.hash = source_hash(form, ext, text);
    make_runnable(p, form, text, e);
    // Absolute: a generator runs in the problem folder, judge's links point from elsewhere.
    if (!e.executable.empty()) e.executable = fs::absolute(e.executable).string();
    return e;
}

bool folder_files(const std::string& dir,
                  const std::string& rule,
                  std::vector<std::string>& names,
                  std::string& error) {
    std::error_code ec;
    for (const fs::directory_entry& d : fs::directory_iterator(dir, ec)) {
        const std::string n = d.path().filename().string();
        if (n[0] == '.') continue;
        const fs::file_type kind = d.symlink_status(ec).type();
        if (kind == fs::file_type::directory) continue;
        if (kind != fs::file_type::regular)
            return error =
                       escaped(dir + "/" + n) + " is " +
                       (kind == fs::file_type::symlink ? "a symbolic link" : "not a regular file") +
                       ": " + rule,
                   false;
        names.push_back(n);
    }
    if (ec) return error = "cannot list " + dir + ": " + ec.message(), false;
    std::sort(names.begin(), names.end());
    return true;
}

std::vector<std::string> solution_files(const problem& p, std::string& error) {
    std::vector<std::string> names;
    const std::string dir = p.dir + "/solutions";
    if (!fs::exists(dir)) return names;
    // A folder there holds notes or old solutions.
    if (!folder_files(dir,
                      "a solution is a file of the folder (links and special files are refused)",
                      names, error))
        return {};
    std::sort(names.begin(), names.end(), natural_less);
    for (std::string& n : names) n = dir + "/" + n;
    return names;
}
