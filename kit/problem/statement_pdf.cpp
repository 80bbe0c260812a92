// The statement's PDF (see statement_pdf.hpp). Verified by
// kit/problem/tests/statement_test.cpp.
#include "statement_pdf.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "file_write.hpp"
#include "package_files.hpp"
#include "programs.hpp"
#include "sandbox.hpp"
#include "sandbox_compile.hpp"
#include "stop_signal.hpp"
#include "text.hpp"

namespace fs = std::filesystem;

namespace {

constexpr const char* engine_name = "pdflatex";
constexpr const char* job = "treekit-statement";  // the wrapper's name; the kit's own prefix
// An entry of the PDF's document information that marks it as the build's.
constexpr const char* made_mark = "/TreekitBuild (statement)";

// Where Debian's texlive keeps what pdflatex reads besides /usr: its configuration, the
// formats and font maps; and the files whose bytes identify the engine with its macros.
const std::vector<std::string> tex_folders = {"/etc/texmf", "/var/lib/texmf"};
constexpr const char* tex_format = "/var/lib/texmf/web2c/pdftex/pdflatex.fmt";
constexpr const char* tex_files = "/var/lib/texmf/ls-R-TEXLIVEDIST";

sandbox_limits statement_limits() {
    sandbox_limits l;
    l.cpu_seconds = 60;
    l.wall_seconds = 120;
    l.memory_bytes = 1ull << 30;
    l.file_size_bytes = 64ull << 20;
    l.processes = 32;  // kpathsea may start mktexfmt or mktexpk
    l.output_bytes = 1u << 20;
    l.tmpfs_bytes = 512ull << 20;
    return l;
}

// What a statement compiles from: the engine, the files put into /box and the wrapper.
struct statement_inputs {
    std::string engine;  // resolved; "" when there is none (then `why`)
    std::string why;
    // The folder's files, then the samples, by name in /box: the bytes the key is made of,
    // which the runs are given (the files are not opened again).
    std::vector<std::pair<std::string, std::string>> files;
    std::string wrapper;
    std::string key;
    std::string body_text;  // the body's bytes
};

std::string cache_of(const problem& p) {
    return cache_dir(p) + "/statement";
}

std::string limits_text(const problem& p) {
    char t[64];
    std::snprintf(t, sizeof t, "%g second%s", p.time_limit, p.time_limit == 1 ? "" : "s");
    return "Time limit: " + std::string(t) + ", memory limit: " + std::to_string(p.memory_limit) +
           " MiB";
}

// The wrapper up to the body: the packages of a Kattis-format statement (those of latex-extra
// and plain-generic where installed), the kit's mark, \problemname with @LIMITS@, the
// environments and \illustration.
constexpr const char wrapper_head[] =
    R"(% treekit's wrapper of a statement in the Kattis format, made by treekit build.
\documentclass[11pt]{article}
\usepackage[utf8]{inputenc}
\usepackage[T1]{fontenc}
\usepackage{times}
\usepackage{amsmath,amssymb}
\usepackage{graphicx}
\usepackage{url}
\usepackage{verbatim}
\usepackage{fancyvrb}
\usepackage{listings}
\usepackage[a4paper,margin=2.5cm]{geometry}
\IfFileExists{wrapfig.sty}{\usepackage{wrapfig}}{}
\IfFileExists{subfigure.sty}{\usepackage{subfigure}}{}
\IfFileExists{ulem.sty}{\usepackage[normalem]{ulem}}{}
\usepackage[colorlinks=true,allcolors=blue]{hyperref}
\pdfinfo{@MARK@}\pdfinfoomitdate=1 \pdftrailerid{} \pdfsuppressptexinfo=-1
\newcommand{\problemname}[1]{\begin{center}\sffamily{\LARGE\bfseries #1}\\[2mm]
  {\large @LIMITS@}\end{center}}
\newenvironment{Input}{\section*{Input}}{}
\newenvironment{Output}{\section*{Output}}{}
\newenvironment{Interaction}{\section*{Interaction}}{}
\newcommand{\illustration}[3]{\ifdefined\wrapfigure
  \begin{wrapfigure}{r}{#1\textwidth}\includegraphics[width=#1\textwidth]{#2}\par
  \raggedleft\tiny #3\end{wrapfigure}\else
  \begin{flushright}\includegraphics[width=#1\textwidth]{#2}\\\tiny #3\end{flushright}\fi}
\begin{document}
)";

// The wrapper: its head, the body, then the samples.
std::string wrapper_text(const problem& p, const std::string& body, std::size_t samples) {
    std::string t = wrapper_head;
    t.replace(t.find("@MARK@"), 6, made_mark);
    t.replace(t.find("@LIMITS@"), 8, limits_text(p));
    t += "\\input{" + body + "}\n";
    if (samples) t += samples == 1 ? "\\section*{Sample}\n" : "\\section*{Samples}\n";
    for (std::size_t k = 1; k <= samples; ++k) {
        const std::string n = std::to_string(k), file = std::string(job) + "-sample-" + n;
        t += "\\textsf{\\textbf{Sample input " + n + "}}\n\\VerbatimInput[frame=single]{" + file +
             ".in}\n\\textsf{\\textbf{Sample output " + n + "}}\n\\VerbatimInput[frame=single]{" +
             file + ".ans}\n";
    }
    return t + "\\end{document}\n";
}

// The body: problem.en.tex, problem.tex, or the first problem.XX.tex; "" when none.
std::string body_of(const std::vector<std::string>& names) {
    for (const char* first : {"problem.en.tex", "problem.tex"})
        if (std::find(names.begin(), names.end(), first) != names.end()) return first;
    for (const std::string& n : names)
        if (n.size() == 14 && n.rfind("problem.", 0) == 0 && n.compare(10, 4, ".tex") == 0)
            return n;
    return "";
}

// The engine's identity: its resolved path and bytes, the format and TeX's file database.
std::string engine_identity(const std::string& engine) {
    static const std::string id =
        compiler_identity(engine) + " " + file_hash(tex_format) + " " + file_hash(tex_files);
    return id;
}

// The plan's samples that have answers (regular files, never followed through a link), put as
// treekit-statement-sample-K.in and .ans, their bytes' hashes added to `key`; how many.
std::size_t add_samples(const problem& p, statement_inputs& in, std::string& key) {
    std::size_t samples = 0;
    for (const plan_entry& e : p.plan) {
        const std::string test = tests_dir(p) + "/" + e.name, answer = test + ".out";
        std::string in_bytes, answer_bytes, not_regular;  // a link or a special file is left out
        if (!e.sample || !package::read_unlinked_file(test, in_bytes, not_regular) ||
            !package::read_unlinked_file(answer, answer_bytes, not_regular))
            continue;
        const std::string file = std::string(job) + "-sample-" + std::to_string(++samples);
        in.files.emplace_back(file + ".in", in_bytes);
        in.files.emplace_back(file + ".ans", answer_bytes);
        key += file + " " + hex_key(content_hash(in_bytes)) + " " +
               hex_key(content_hash(answer_bytes)) + "\n";
    }
    return samples;
}

// Everything the statement compiles from, and its key; a folder the engine cannot take gives
// a key too, with `why` (its failure is cached as any other).
bool gather(const problem& p, statement_inputs& in, std::string& error) {
    const std::string dir = p.dir + "/statement";
    std::vector<std::string> names;
    if (!folder_files(dir, "the statement is the folder's own files (links are refused)", names,
                      error))
        return false;
    const std::string body = body_of(names);
    std::string key = std::string(kit_version()) + "\n";
    for (const std::string& n : names) {
        std::string bytes;
        if (!package::read_unlinked_file(dir + "/" + n, bytes, error)) return false;
        key += n + " " + hex_key(content_hash(bytes)) + "\n";
        if (n == body) in.body_text = bytes;
        in.files.emplace_back(n, std::move(bytes));
        if (n.rfind(job, 0) == 0)
            in.why = "statement/" + n + ": names starting " + job + " are the kit's own";
    }
    if (body.empty()) in.why = "statement/ holds no problem.en.tex, problem.tex or problem.XX.tex";
    const std::size_t samples = add_samples(p, in, key);
    in.wrapper = wrapper_text(p, body, samples);
    in.engine = compiler_of(engine_name);
    key += in.wrapper + engine_identity(in.engine);
    in.key = hex_key(content_hash(key));
    return true;
}

}  // namespace

namespace {

// The engine's first error as its terminal shows it with -file-line-error: the line
// "./FILE:LINE: what" (or "! what") and those after it up to the "l.N ..." line that shows
// where, at most 6 lines; else the last lines it printed.
std::string first_error(const std::string& out) {
    std::istringstream in(out);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        const std::size_t colon = l.find(':', 2);
        const bool file_line = l.rfind("./", 0) == 0 && colon != std::string::npos &&
                               colon + 1 < l.size() &&
                               std::isdigit(static_cast<unsigned char>(l[colon + 1]));
        if (!file_line && l.rfind("! ", 0) != 0) continue;
        std::string text;
        for (std::size_t k = i; k < lines.size() && k < i + 6; ++k) {
            text += lines[k] + "\n";
            if (lines[k].rfind("l.", 0) == 0) break;
        }
        return text;
    }
    std::string tail;
    for (std::size_t k = lines.size() > 4 ? lines.size() - 4 : 0; k < lines.size(); ++k)
        tail += lines[k] + "\n";
    return tail;
}

// One pass of the engine on the wrapper, collecting `collect` into `to`; false with `error`
// when the sandbox could not run it, else `failure` empty when it made the file.
bool tex_pass(sandbox& box,
              const statement_inputs& in,
              const std::vector<sandbox_files::put>& puts,
              bool draft,
              const std::string& collect,
              const std::string& to,
              std::string& failure,
              std::string& error) {
    std::vector<std::string> argv = {in.engine, "-no-shell-escape", "-interaction=nonstopmode",
                                     "-halt-on-error", "-file-line-error"};
    if (draft) argv.push_back("-draftmode");
    argv.push_back(std::string(job) + ".tex");
    const sandbox_files files{puts, collect, to, tex_folders};
    const sandbox_limits limits = statement_limits();
    const sandboxed_outcome o = box.run(argv, "", limits, files);
    if (!o.setup_error.empty())
        return error = "cannot run pdflatex in the sandbox: " + o.setup_error, false;
    struct stat st {};
    if (o.run.exited_ok() && ::stat(to.c_str(), &st) == 0 && st.st_size > 0) return true;
    failure = first_error(o.run.out);
    if (!ended_by_own_word(o)) failure += stopped_by(o, limits, "pdflatex", "the TeX run") + "\n";
    if (o.run.exited_ok()) failure += "pdflatex made no " + collect + "\n";
    return true;
}

// The inputs' files and the wrapper written into the new folder `dir`, as the runs take them.
bool write_inputs(const statement_inputs& in,
                  const std::string& dir,
                  std::vector<sandbox_files::put>& puts,
                  std::string& error) {
    if (!make_dir(dir, error)) return false;
    for (const auto& [name, bytes] : in.files) {
        puts.push_back({dir + "/" + name, name});
        if (!write_new_file(puts.back().path, bytes, error)) return false;
    }
    puts.push_back({dir + "/" + job + ".tex", std::string(job) + ".tex"});
    return write_new_file(puts.back().path, in.wrapper, error);
}

// Both passes into `pdf`, in a folder of the build's own (its inputs are written beside it);
// `failure` says why there is none.
bool compile(const statement_inputs& in,
             const std::string& pdf,
             std::string& failure,
             std::string& error) {
    sandbox* box = process_sandbox(error);
    if (!box) return error = "cannot compile the statement: " + error, false;
    const std::string aux = pdf + ".aux";
    std::vector<sandbox_files::put> first;
    if (!write_inputs(in, pdf + ".inputs", first, error)) return false;
    std::vector<sandbox_files::put> second = first;
    second.push_back({aux, std::string(job) + ".aux"});
    const bool ran =
        tex_pass(*box, in, first, true, std::string(job) + ".aux", aux, failure, error) &&
        (!failure.empty() ||
         tex_pass(*box, in, second, false, std::string(job) + ".pdf", pdf, failure, error));
    std::error_code ec;
    if (!failure.empty()) fs::remove(pdf, ec);
    return ran;
}

// The cached result of `out.key`, if any: a PDF while it is the one the state records.
void cached(const problem& p, const build_state& state, statement_outcome& out) {
    const std::string base = cache_of(p) + "/" + out.key;
    const auto made = state.doc_hashes.find("statement.pdf");
    if (made != state.doc_hashes.end() && !made->second.empty() &&
        file_hash(base + ".pdf") == made->second) {
        out.ended = statement_outcome::end::made, out.pdf = base + ".pdf", out.cached = true;
    } else if (read_file(base + ".error", out.message)) {
        out.ended = statement_outcome::end::failed, out.cached = true;
    }
}

}  // namespace

const char* statement_state_text(statement_outcome::end e) {
    switch (e) {
        case statement_outcome::end::none:
            return "none";
        case statement_outcome::end::no_engine:
            return "no engine";
        case statement_outcome::end::made:
            return "made";
        case statement_outcome::end::failed:
            return "failed";
    }
    return "none";
}

namespace {

// A \problemname that is not problem.yaml's title (or name): the Kattis checker names the
// problem by the statement, CMS by the title. "" when they agree or there is none.
std::string title_warning(const problem& p, const std::string& body) {
    const std::string open = "\\problemname{";
    const std::size_t at = body.find(open);
    if (at == std::string::npos) return "";
    std::size_t end = at + open.size();
    for (int depth = 1; depth > 0; ++end) {
        if (end >= body.size()) return "";
        if (body[end] == '\\')
            ++end;
        else
            depth += body[end] == '{' ? 1 : body[end] == '}' ? -1 : 0;
    }
    const std::string named = body.substr(at + open.size(), end - 1 - at - open.size());
    const std::string title = p.title.empty() ? p.name : p.title;
    if (named == latex_text(title)) return "";
    return "\\problemname{" + named + "} is not problem.yaml's title `" + title +
           "` (the Kattis checker names the problem by the statement, CMS by the title)";
}

// The inputs and the outcome's key, or none / no engine.
bool start(const problem& p, statement_inputs& in, statement_outcome& out, std::string& error) {
    out = statement_outcome{};
    std::error_code ec;
    if (!fs::is_directory(p.dir + "/statement", ec)) return true;
    if (!gather(p, in, error)) return false;
    out.warning = title_warning(p, in.body_text);
    if (in.engine.empty()) {
        out.ended = statement_outcome::end::no_engine;
        out.message =
            "no pdflatex on PATH: no statement.pdf is made (Debian's texlive-latex-base, "
            "texlive-latex-recommended and texlive-fonts-recommended have what it needs)";
        return true;
    }
    out.key = in.key;
    return true;
}

}  // namespace

bool statement_as_built(const problem& p,
                        const build_state& state,
                        statement_outcome& out,
                        std::string& error) {
    statement_inputs in;
    if (!start(p, in, out, error)) return false;
    if (!out.key.empty()) cached(p, state, out);
    return true;
}

bool make_statement(const problem& p,
                    build_state& state,
                    statement_outcome& out,
                    std::string& error) {
    statement_inputs in;
    if (!start(p, in, out, error)) return false;
    if (out.key.empty()) return true;  // no statement, or no engine
    cached(p, state, out);
    if (out.ended != statement_outcome::end::none) return true;
    std::error_code ec;
    fs::create_directories(cache_of(p), ec);
    if (ec) return error = "cannot make " + cache_of(p) + ": " + ec.message(), false;
    const std::string base = cache_of(p) + "/" + out.key;
    std::string failure = in.why.empty() ? "" : in.why + "\n";
    // The engine's PDF is collected into a staged folder (the sandbox makes a new file there),
    // then staged over the cache's file like every other file.
    std::string folder, bytes;
    if (!make_staged_folder(base + ".pdf", folder, error)) return false;
    const bool ran =
        failure.empty() ? compile(in, folder + "/statement.pdf", failure, error) : true;
    const bool read = ran && failure.empty() && read_file(folder + "/statement.pdf", bytes);
    remove_staged_folder(folder);
    if (!ran) return false;
    if (stop_signal != 0) return error = "stopped", false;  // the stop ends the build
    if (!failure.empty()) {
        out.ended = statement_outcome::end::failed, out.message = failure;
        return replace_file(base + ".error", failure, error);
    }
    if (!read) return error = "cannot read the PDF pdflatex made", false;
    if (!replace_file(base + ".pdf", bytes, error)) return false;
    out.ended = statement_outcome::end::made, out.pdf = base + ".pdf";
    state.doc_hashes["statement.pdf"] = hex_key(content_hash(bytes));
    return true;
}

bool is_built_statement(const std::string& path) {
    std::string bytes;
    return read_file(path, bytes) && bytes.rfind("%PDF-", 0) == 0 &&
           bytes.find(made_mark) != std::string::npos;
}

std::string latex_text(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '\\':
                out += "\\textbackslash{}";
                break;
            case '~':
                out += "\\textasciitilde{}";
                break;
            case '^':
                out += "\\textasciicircum{}";
                break;
            case '&':
            case '%':
            case '$':
            case '#':
            case '_':
            case '{':
            case '}':
                out += '\\', out += c;
                break;
            default:
                out += c;
        }
    }
    return out;
}
