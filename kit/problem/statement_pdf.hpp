// The statement's PDF, made by treekit build from DIR/statement/ (a statement body in the Kattis
// format: problem.en.tex, or problem.tex, or the first problem.XX.tex) as the contestants of a
// CMS task get it. The body goes into the kit's own wrapper (treekit-statement.tex: the
// packages such a statement uses, \problemname as a title with the time and memory limits, the
// Input and Output environments, \illustration), which shows each sample test with its answer
// after the body, as the Kattis format's own rendering does. pdflatex runs in the sandbox
// (kit/sandbox): the folder's regular files (each opened once without following a link, its
// bytes read then written for the run), the wrapper and the samples are put into /box, with
// -no-shell-escape, -interaction=nonstopmode, -halt-on-error, under the limits of
// statement_limits(), twice (the second pass reads the first one's .aux, as problemtools'
// problem2pdf runs it twice), and only the PDF is collected. TeX's own folders (/etc/texmf,
// /var/lib/texmf) are bound read-only. The PDF holds no date or trailer id, so one statement
// gives the same bytes every time, and its document information carries the kit's mark. The result
// is cached in DIR/.treekit/statement/KEY.pdf, or KEY.error for a statement that does not compile,
// KEY of the kit's version, the wrapper, every file put and the engine's identity (its resolved
// path and bytes, the format file and TeX's file database), so an unchanged statement is not
// compiled again; a run a stop signal ended is not cached. Cost: two pdflatex runs (under a second)
// for a new statement; else a hash of the folder, the samples and the engine's files (9.5 MB).
// Verified by kit/problem/tests/statement_test.cpp.
#pragma once

#include <string>

#include "build_state.hpp"
#include "problem.hpp"

struct statement_outcome {
    // none: no DIR/statement/; no_engine: pdflatex is not on PATH (message says so); made:
    // `pdf` holds it; failed: `message` holds the engine's first error lines, or why the folder
    // cannot be compiled.
    enum class end { none, no_engine, made, failed } ended = end::none;
    bool cached = false;  // made or failed before, taken from the cache
    std::string key;      // "" for none and no_engine
    std::string pdf;      // the PDF in the cache
    std::string message;  // one line or a few
    std::string warning;  // \problemname is not problem.yaml's title, or ""
};

// "none", "no engine", "made", "failed".
const char* statement_state_text(statement_outcome::end e);

// The statement's state as the folder is now, without compiling: its key, and the cached PDF or
// error when the cache holds one for that key (ended made or failed, cached; else `pdf` and
// `message` stay empty). A cached PDF counts while its hash is the one `state` records (doc_hashes'
// "statement.pdf"). False with `error` when the folder cannot be read (a link in it, say).
bool statement_as_built(const problem& p,
                        const build_state& state,
                        statement_outcome& out,
                        std::string& error);

// Makes the PDF unless the cache holds the result for the statement's key (after the report:
// the samples' answers are read from DIR/tests), and records the hash of a new one in `state`.
// False with `error` for a fault of the kit or the machine (the sandbox could not run, a write
// failed), never cached.
bool make_statement(const problem& p,
                    build_state& state,
                    statement_outcome& out,
                    std::string& error);

// Whether `path` holds a PDF the build made (its document information carries the kit's mark),
// which the build may write over and clean may remove (DIR/statement.pdf).
bool is_built_statement(const std::string& path);

// `text` as LaTeX sets it literally: its special characters escaped (\problemname of a title).
std::string latex_text(const std::string& text);
