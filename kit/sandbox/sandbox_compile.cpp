// Compiling as a sandbox run (see sandbox_compile.hpp). Verified by judge's table of attacks
// and treekit build's tests.
#include "sandbox_compile.hpp"

#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "cli.hpp"
#include "file_read.hpp"
#include "guard_root.hpp"
#include "text.hpp"

namespace {

// Keeps what follows the last slash: "a/b/sol.cpp" gives "sol.cpp", a path without a slash comes
// back whole, and one that ends in a slash gives an empty name.
std::string base_name(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The command's words with {source} and {binary} replaced.
std::vector<std::string> command_words(const std::string& form,
                                       const std::string& source,
                                       const std::string& binary) {
    // The form is split into words before the names go in, so a file name with a space in it stays
    // one argument.
    std::vector<std::string> argv;
    for (std::string w : words_of(form)) {
        for (const auto& [from, to] :
             {std::pair<std::string, std::string>{"{source}", source}, {"{binary}", binary}}) {
            // The search resumes after the inserted text. Starting again from the front would loop
            // forever on a value that contains its own placeholder.
            for (std::size_t at = w.find(from); at != std::string::npos; at = w.find(from, at))
                w.replace(at, from.size(), to), at += to.size();
        }
        argv.push_back(w);
    }
    return argv;
}

}  // namespace

// A name with a slash is returned as given, without a check that it exists; a bare name is tried
// in each PATH folder in order, and an empty result means none had it.
std::string find_on_path(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // The bound includes the size itself so that an empty last entry counts: in "/a:" the second
    // turn starts at 3, the size, and looks in the current folder.
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string d = end > start ? dirs.substr(start, end - start) : ".";
        if (is_executable_file(d + "/" + name)) return d + "/" + name;
        start = end + 1;
    }
    return "";
}

// The order of the tests decides which cause is named. Output, memory and wall limits come before
// the signals because a run ended by one of them may also show SIGKILL, which alone says little
// about the reason.
std::string stopped_by(const sandboxed_outcome& o,
                       const sandbox_limits& l,
                       const std::string& program,
                       const std::string& run) {
    const run_outcome& r = o.run;
    if (!r.output_limit.empty())
        return program + "'s " + r.output_limit + " went beyond " +
               std::to_string(l.output_bytes >> 10) + " KiB";
    if (o.oom_kills > 0 || o.memory_limit_reached)
        return run + " met its memory limit of " + std::to_string(l.memory_bytes >> 20) + " MiB";
    if (r.timed_out)
        return run + " met its wall limit of " + std::to_string(int(l.wall_seconds)) + " s";
    if (r.signal == SIGXCPU || r.signal == SIGKILL)
        return program + " was killed (" + signal_name(r.signal) + ") at its CPU limit of " +
               std::to_string(int(l.cpu_seconds)) + " s or another limit";
    if (r.signal == SIGXFSZ)
        return program + " met the file size limit of " + std::to_string(l.file_size_bytes >> 20) +
               " MiB";
    return program + " ended with " + how_it_ended(r);
}

// Any exit status counts here, not just 0. The memory tests are needed because a compiler driver
// can exit normally after one of its child processes was killed for memory.
bool ended_by_own_word(const sandboxed_outcome& o) {
    return o.run.exited() && o.oom_kills == 0 && !o.memory_limit_reached;
}

std::string system_program(const sandbox& box,
                           const std::string& name,
                           const std::string& what,
                           std::string& why) {
    const std::string found = find_on_path(name);
    if (found.empty()) return why = "no " + what + " " + name + " on PATH", "";
    char real[PATH_MAX];
    // Links are resolved first, so a link in /usr/bin to a program elsewhere is refused when the
    // run has its own root. Without namespaces the location doesn't matter and the test is
    // skipped.
    if (box.has_namespaces() && (!realpath(found.c_str(), real) || !in_system_folders(real)))
        return why = "the " + what + " " + found +
                     " is outside the system's folders (/usr, /bin, /lib), which is all a run "
                     "sees",
               "";
    return found;
}

sandbox_limits compile_limits() {
    sandbox_limits l;
    l.cpu_seconds = 60;
    l.wall_seconds = 120;
    // The unsigned long long literal matters: 2 << 30 is 2147483648, one more than a 32-bit int
    // holds.
    l.memory_bytes = 2ull << 30;
    l.stack_bytes = 64ull << 20;
    l.file_size_bytes = 256ull << 20;
    l.processes = 64;
    l.output_bytes = 64u << 10;
    l.tmpfs_bytes = 1ull << 30;  // the compiler's temporaries and the binary
    return l;
}

std::string compiler_of(const std::string& form) {
    const std::vector<std::string> words = words_of(form);
    return words.empty() ? "" : find_on_path(words[0]);
}

// The content hash makes the identity change when the compiler is replaced at the same path. A
// path that cannot be resolved stands for itself.
std::string compiler_identity(const std::string& compiler) {
    char real[PATH_MAX];
    if (!realpath(compiler.c_str(), real)) return compiler;
    std::string bytes;
    read_file(real, bytes);
    return std::string(real) + " " + std::to_string(content_hash(bytes));
}

compile_outcome compile_in_sandbox(sandbox& box,
                                   const std::string& form,
                                   const std::string& source_path,
                                   const std::string& binary_path) {
    compile_outcome c;
    const std::string source = base_name(source_path);
    // Drops the last suffix only: "sol.cpp" gives "sol", "a.b.cpp" gives "a.b". The source needs a
    // suffix for the two names to differ in the working folder.
    const std::string binary = source.substr(0, source.rfind('.'));
    std::vector<std::string> argv = command_words(form, source, binary);
    // A missing or unusable compiler is the machine's fault, not the source's: never cached.
    c.ended = compile_outcome::end::fault;
    if (argv.empty()) return c.message = "the compile command is empty\n", c;
    std::string why;
    const std::string compiler = system_program(box, argv[0], "compiler", why);
    if (compiler.empty()) return c.message = why + "\n", c;
    argv[0] = compiler;
    // From here a failure is put down to the source, unless the run reports a setup error.
    c.ended = compile_outcome::end::compile_error;
    const sandbox_limits limits = compile_limits();
    const sandboxed_outcome o =
        box.run(argv, "", limits, sandbox_files{{{source_path, source}}, binary, binary_path, {}});
    if (!o.setup_error.empty()) {
        c.ended = compile_outcome::end::fault;
        c.message = "cannot compile in the sandbox: " + o.setup_error + "\n";
        return c;
    }
    const run_outcome& r = o.run;
    if (r.exited_ok()) {
        std::ifstream made(binary_path, std::ios::binary | std::ios::ate);
        // Opening at the end makes tellg the file's size. Exit status 0 isn't enough, since a
        // binary that could not be collected leaves the file empty.
        if (made && made.tellg() > 0) return c.ended = compile_outcome::end::compiled, c;
        c.message = "the compiler made no " + binary + " (or one that is not a plain file)\n";
        return c;
    }
    // Standard output is used only when standard error is empty, for compilers that report there.
    std::string text = first_lines(r.err.empty() ? r.out : r.err, 8);
    if (!ended_by_own_word(o)) text += stopped_by(o, limits, "the compiler", "the compile") + "\n";
    c.message = text;
    return c;
}
