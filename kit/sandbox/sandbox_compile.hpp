// Compiling is a run: the compiler runs in the sandbox on a copy of the one source file, under
// compile limits, and sees the system's compilers and headers, never the folder the source came
// from. A source that includes a file beside it is a compile error with the compiler's message,
// as a judge system that takes one file per submission gives it.
//   - The command is words with {source} and {binary}; the source is copied into the run's
//     working folder under its own file name, {binary} is that name without its extension
//     (both relative, so that the compiler's messages name the file as the setter knows it),
//     and the binary is collected out of the working folder into `binary_path` (a new file).
//   - The compiler is argv[0] on PATH; it must lie in the system's folders (a run sees nothing
//     else).
//   - Ends: "compiled", "CE" with the compiler's first lines (its own exit status, or a compile
//     limit met: memory, CPU, wall, output, file size), or "fault" when the sandbox could not
//     run it (a kit or machine fault: not the source's, never to be cached).
// Cost: one sandbox run of the compiler plus the copy of the source and of the binary.
// Verified by kit/judge/tests/judge_attack_test.cpp (includes at compile time) and
// kit/problem/tests/problem_build_test.cpp.
#pragma once

#include <string>

#include "sandbox.hpp"

// The compile limits (stated in kit/README.md).
sandbox_limits compile_limits();

struct compile_outcome {
    enum class end { compiled, compile_error, fault } ended = end::fault;
    std::string message;  // the compiler's first lines, or what stopped it, or the fault
};

// Compiles `source_path` (a host file) with the command `form` into `binary_path`.
compile_outcome compile_in_sandbox(sandbox& box,
                                   const std::string& form,
                                   const std::string& source_path,
                                   const std::string& binary_path);

// What stopped a sandbox run that did not end by its program's own word: `program` names the
// program ("the compiler"), `run` the run ("the compile"): "the compile met its memory limit
// of 2048 MiB".
std::string stopped_by(const sandboxed_outcome& o,
                       const sandbox_limits& l,
                       const std::string& program,
                       const std::string& run);

// Whether a run ended by its program's own word (an exit, no limit met).
bool ended_by_own_word(const sandboxed_outcome& o);

// The program `name` on PATH, resolved, and in the system's folders when the sandbox has
// namespaces (a run sees nothing else); "" with `why`, the program named as `what` is ("no
// compiler c++ on PATH").
std::string system_program(const sandbox& box,
                           const std::string& name,
                           const std::string& what,
                           std::string& why);

// The compiler of `form` on PATH, resolved ("" when there is none), and what identifies it for a
// cache (its resolved path and the hash of its bytes).
std::string compiler_of(const std::string& form);
std::string compiler_identity(const std::string& compiler);
