// The setter's programs (solutions, and generators of the plan): each made runnable once per
// content. A .cpp or .c file is compiled in the sandbox (one file, as a judge system takes it:
// kit/sandbox/sandbox_compile.hpp) with problem.yaml's command into .treekit/compiled/HASH
// (HASH of the kit's version, the command, the compiler's identity and the source), a .py file is
// copied there with a `#!/usr/bin/env python3` line, an executable file runs as it is. A compile
// error is kept beside (HASH.ce), so a broken source is not compiled again either; a compile the
// sandbox could not run is kept nowhere. Expect lines
// are read from the first 20 lines. Cost: one compile per new content; a cached one a stat.
// Verified by kit/problem/tests/problem_build_test.cpp.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "problem.hpp"

struct program {
    std::string path;        // the source or executable, as found
    std::string name;        // its file name
    std::string executable;  // what runs, empty when it cannot (a compile error)
    std::string state;       // "compiled", "cached", "as is" or "CE"
    std::string error;       // the compile error's first lines, or why it cannot run
    uint64_t hash = 0;       // of what runs (the key of its results)
    // The subtasks of its `expect:` line ("none" an empty list); unset without a line.
    std::optional<std::vector<std::string>> expect;
    std::string expect_else;   // "; else TLE": how every other subtask fails ("" for any way)
    std::string expect_error;  // a malformed expect line
    bool fault = false;        // it could not be made for a fault of the kit or the machine
};

// Makes `path` runnable; compiles on the calling thread when needed.
program prepare_program(const problem& p, const std::string& path);

// The regular files at the top of `dir` by name, in byte order; hidden ones (a name starting
// with '.') and folders are passed over. False with `error` for a link or a special file there:
// "DIR/NAME is a symbolic link: RULE" ("... is not a regular file: RULE"), RULE saying what the
// folder holds; or when `dir` cannot be listed.
bool folder_files(const std::string& dir,
                  const std::string& rule,
                  std::vector<std::string>& names,
                  std::string& error);

// The solutions in DIR/solutions/ (every file not hidden), in natural order.
std::vector<std::string> solution_files(const problem& p, std::string& error);

// The expect line of `text`'s first 20 lines; sets e.expect or e.expect_error.
void read_expect_line(const std::string& text, program& e);

class sandbox;

// The one sandbox of this process, which every compile, the statement's TeX runs and the build's
// judging go through, opened at its first use (its missing parts said on standard error); null with
// `error` when it cannot be had.
sandbox* process_sandbox(std::string& error);

// Opens process_sandbox (prepare_program opens it at its first compile otherwise); false with
// `error` when it cannot be had, or, with `require`, when a part of it is missing.
bool open_compile_sandbox(bool require, std::string& error);

// Whether prepare_program(p, path) would compile (or copy) a source: a .cpp, .c or .py file
// whose runnable form for its content is in .treekit/compiled/ neither made nor refused. Reads
// the file.
bool needs_making(const problem& p, const std::string& path);
