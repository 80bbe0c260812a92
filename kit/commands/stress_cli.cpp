// stress's command line (see stress_cli.hpp). Every number takes the kit's number rule
// (unsigned_number_in, number_in), since CLI11's own conversion takes -1 as 2^64 - 1, 0x10 and
// octal, and its ranges let NaN through.
// O(arguments). Verified by kit/stress/tests/stress_test.cpp (BadArgumentsAreNamed).
#include "stress_cli.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "exit_status.hpp"
#include "gate_table.hpp"
#include "text.hpp"

namespace {

const char command[] = "treekit stress";  // the name it speaks as, whichever started it

// Builds the range text for help strings only. The bounds that are enforced are the ones passed to
// add_decimal beside it, so a changed limit must be changed in both places. range_words(1,
// max_mib) gives "a whole number 1..1048576".
std::string range_words(uint64_t lo, uint64_t hi) {
    return "a whole number " + std::to_string(lo) + ".." + std::to_string(hi);
}

// A whole-number option or positional of `app` in lo..hi, counting `unit`, stored in `target`
// by its check, which reads the number once (the kit's rule: unsigned_number_in's message); the
// option's own callback has nothing left to do.
template <class T>
CLI::Option* add_decimal(CLI::App& app,
                         const std::string& name,
                         T& target,
                         uint64_t lo,
                         uint64_t hi,
                         const std::string& unit,
                         const std::string& help) {
    // Runs during parse_options, long after add_decimal has returned. That is why lo, hi and unit
    // are captured by copy, while target is a reference and must outlive the parse; the callers
    // here pass fields of their stress_options.
    const auto read_into = [&target, lo, hi, unit](std::string& text) {
        uint64_t x = 0;
        std::string error;
        // CLI11 reads a non-empty string from a validator as the error message and an empty one as
        // acceptance. On an error target is not written and keeps the value it had before.
        if (!parse_unsigned_number_in(text, lo, hi, unit, x, error)) return error;
        // The cast does not check for overflow, so hi must fit T wherever add_decimal is called.
        target = static_cast<T>(x);
        return std::string();
    };
    // Registering the option as a string keeps CLI11's numeric conversion out of the way. The
    // pointer is returned so that callers can chain type_name, required or needs onto it.
    return app
        .add_option_function<std::string>(
            name, [](const std::string&) {}, help)
        ->check(CLI::Validator(read_into, ""));
}

// The result is false in every case, so a parsing step can set the status, print the message and
// stop in one return statement.
bool usage_error(const std::string& what, int& status) {
    status = report_usage_error(command, what);
    return false;
}

// The family and labelling names into the round space.
bool take_names(const std::vector<std::string>& families,
                const std::vector<std::string>& labels,
                round_space& space,
                int& status) {
    // Stops at the first unknown name; the names before it are already in space by then, so the
    // caller must give up on a false result. An empty list adds nothing, and the help describes
    // that case as drawing from all.
    for (const std::string& f : families) {
        family_choice c;
        if (!parse_family(f, c))
            return usage_error("--families: unknown family '" + escaped(f) +
                                   "'; accepted: " + family_list() +
                                   " (|T| <= " + std::to_string(max_elongation) + ")",
                               status);
        // Order and repeats are kept: star,star adds two entries.
        space.families.push_back(c);
    }
    for (const std::string& l : labels) {
        labelling c;
        if (!parse_labelling(l, c))
            return usage_error(
                "--labels: unknown labelling '" + escaped(l) + "'; accepted: " + labelling_list(),
                status);
        space.labellings.push_back(c);
    }
    return true;
}

// --min-n against MAXN, a binary-only draw with no perfect size in range; a MAXN above every
// gate's bound is a warning.
bool check_space(const round_space& space, int& status) {
    // Equal bounds pass and leave a single size to draw.
    if (space.min_n > space.max_n)
        return usage_error("--min-n " + std::to_string(space.min_n) + " is above MAXN " +
                               std::to_string(space.max_n),
                           status);
    // An empty list stands for all families, so it must start as false here; starting from true,
    // the loop would leave it true and the default draw would be treated as binary only.
    bool only_binary = !space.families.empty();
    for (const family_choice& f : space.families)
        only_binary = only_binary && f.f == family::binary;
    // If even the largest perfect size up to MAXN is below --min-n, every smaller one is too. For
    // 64..100 the largest is 63, so the range is refused; 60..100 contains 63 and passes. A list
    // that names another family as well skips this test.
    if (only_binary && largest_perfect_binary(space.max_n) < space.min_n)
        return usage_error("--families binary: no perfect binary size 2^(d+1) - 1 lies in " +
                               std::to_string(space.min_n) + ".." + std::to_string(space.max_n),
                           status);
    const int64_t largest = largest_gate_bound();
    // This only warns: the function still returns true and the command goes on with the MAXN
    // given.
    if (space.max_n > largest)
        std::fprintf(stderr,
                     "%s: warning: MAXN %u is above %lld, the largest bound of the gates; every "
                     "gate refuses the trees above it\n",
                     command, space.max_n, static_cast<long long>(largest));
    return true;
}

// Finds an unusable folder before any round runs, instead of when a failing input has to be saved.
// It creates nothing. The status is set to the usage error first, so both early returns carry it,
// and is put back to ok only at the end.
bool check_save_dir(const std::string& dir, int& status) {
    struct stat st;
    status = code(exit_code::usage);
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "%s: --save %s is not a directory\n", command,
                     display_name(dir).c_str());
        return false;
    }
    // Creating a file in a directory takes search permission as well as write permission, hence
    // both flags.
    if (access(dir.c_str(), W_OK | X_OK) != 0) {
        std::fprintf(stderr, "%s: --save %s is not writable: %s\n", command,
                     display_name(dir).c_str(), error_text(errno).c_str());
        return false;
    }
    status = code(exit_code::ok);
    return true;
}

// --min-n, --families and --labels: the draw of every form.
void add_space_options(CLI::App& app,
                       stress_options& o,
                       std::vector<std::string>& families,
                       std::vector<std::string>& labels) {
    // Only the fixed range is checked at this point. The comparison with the largest n has to wait
    // until the whole command line is parsed, since that value may come later in the arguments.
    add_decimal(app, "--min-n", o.space.min_n, 1, max_nodes, "nodes",
                "the smallest n drawn, " + range_words(1, max_nodes) + " (default 1)")
        ->type_name("N");
    // Without allow_extra_args(false) a list option goes on taking the arguments after it: in
    // "--families star 7 100" the seed and the round count would be read as families. The commas
    // alone separate the names.
    app.add_option(
           "--families", families,
           "comma-separated families to draw from, as treekit gen takes them (default: all, "
           "elongated:T with T in -8..8)")
        ->type_name("LIST")
        ->delimiter(',')
        ->allow_extra_args(false);
    app.add_option("--labels", labels, "comma-separated labellings to draw from (default: all)")
        ->type_name("LIST")
        ->delimiter(',')
        ->allow_extra_args(false);
}

// Serves the SEED ROUNDS MAXN form only. The folder form calls add_space_options directly, because
// its --save means a new output folder and it has no --json.
void add_draw_options(CLI::App& app,
                      stress_options& o,
                      std::vector<std::string>& families,
                      std::vector<std::string>& labels) {
    app.add_option("--save", o.save_dir,
                   "where a failing input is saved (default: the current directory)")
        ->type_name("DIR");
    add_space_options(app, o, families, labels);
    app.add_flag("--json", o.json,
                 "print one JSON document on standard output instead of the text");
}

// 2^20 MiB is 1 TiB, the upper bound for both the memory and the stack limit.
constexpr uint64_t max_mib = uint64_t{1} << 20;

// --shrink-tries, --shrink-time and --require-sandbox, each needing `needs` when it is given.
void add_shrink_options(CLI::App& app, stress_options& o, CLI::Option* needs) {
    // The options are collected so that the dependency can be attached to all of them in one loop;
    // an option added here without joining the list would be accepted without --solution.
    std::vector<CLI::Option*> added = {
        add_decimal(app, "--shrink-tries", o.shrink_tries, 0, 1000000000, "trees",
                    "candidate trees a shrink may try, " + range_words(0, 1000000000) +
                        " (default 20000; 0: no shrink)")
            ->type_name("N"),
        app.add_flag("--require-sandbox", o.require_sandbox,
                     "exit 2 when a part of the sandbox (namespaces, the system-call filter, the "
                     "cgroup) cannot be had, instead of saying what that leaves open"),
        app.add_option("--shrink-time", o.shrink_seconds,
                       "seconds after which a shrink stops early, 0..1000000 (0: no time limit)")
            ->type_name("S")
            ->check(number_in(0, 1e6, "seconds"))
            ->capture_default_str()};
    // Null comes from the folder form, which has no --solution option to depend on.
    if (needs)
        for (CLI::Option* a : added) a->needs(needs);
}

void add_solution_options(CLI::App& app, stress_options& o) {
    CLI::Option_group* sol =
        app.add_option_group("solution", "stress a solution against a reference");
    // The pointer is kept because the options below name it in needs(solution): CLI11 then refuses
    // any of them given without --solution.
    CLI::Option* solution =
        sol->add_option("--solution", o.solution, "the solution to stress")->type_name("PATH");
    sol->add_option("--reference", o.reference,
                    "a tool of the gate table or a path (default: gate_full, or a small gate when "
                    "MAXN fits it)")
        ->type_name("TOOL_OR_PATH")
        ->needs(solution);
    sol->add_option("--time-limit", o.time_limit,
                    "CPU seconds per run of the solution, 0.001..100000")
        ->type_name("S")
        ->check(number_in(0.001, 1e5, "seconds"))
        ->capture_default_str()
        ->needs(solution);
    add_decimal(
        *sol, "--memory-limit", o.memory_limit_mib, 1, max_mib, "MiB",
        "MiB of memory per run of the solution, " + range_words(1, max_mib) + " (default 256)")
        ->type_name("MIB")
        ->needs(solution);
    add_decimal(*sol, "--stack-limit", o.stack_limit_mib, 1, max_mib, "MiB",
                "MiB of stack per run of the solution, " + range_words(1, max_mib) +
                    " (default 64, never above the memory limit)")
        ->type_name("MIB")
        ->needs(solution);
    add_shrink_options(*sol, o, solution);
}

}  // namespace

// Declares the options, parses, then makes the checks that involve several values at once. On
// false the caller should return status as it stands; o may be partly filled by then.
bool parse_stress_command_line(int argc, char** argv, stress_options& o, int& status) {
    CLI::App app{
        "Draws ROUNDS trees from SEED (n in 1..MAXN, default 100), runs the " + gate_count_word() +
            " gates and " + probe_name +
            " on each, and checks that exactly the gates whose subtask holds the tree "
            "accept it with one sum, and that the probe prints its height. The first fault is "
            "printed and its input saved as stress-SEED-ROUND.txt.\n"
            "Exit status: 0 no fault, 1 a fault (or no round cross-checked two gates), 2 a usage "
            "or file error, 130/143 stopped by SIGINT/SIGTERM.",
        command};
    add_common_options(app, o.common, argv[0]);
    std::vector<std::string> families, labels;
    add_draw_options(app, o, families, labels);
    add_solution_options(app, o);
    // CLI11 fills positionals in the order they are added, so SEED, ROUNDS and MAXN must be
    // declared in this order. SEED counts nothing, hence the empty unit.
    add_decimal(app, "SEED", o.space.seed, 0, UINT64_MAX, "", range_words(0, UINT64_MAX))
        ->type_name("UINT")
        ->required();
    add_decimal(app, "ROUNDS", o.rounds, 1, UINT64_MAX, "rounds",
                "number of rounds, " + range_words(1, UINT64_MAX))
        ->type_name("UINT")
        ->required();
    add_decimal(app, "MAXN", o.space.max_n, 1, max_nodes, "nodes",
                "the largest n drawn, " + range_words(1, max_nodes) + " (default 100)")
        ->type_name("UINT");
    if (!parse_options(app, argc, argv, status)) return false;
    // take_names must come before check_space, which reads the parsed families to recognise a
    // binary-only draw.
    if (!take_names(families, labels, o.space, status) || !check_space(o.space, status) ||
        !check_save_dir(o.save_dir, status))
        return false;
    // With --solution given, this check for the kit's tools is skipped.
    if (o.solution.empty() && !tools_present(command, o.common)) {
        status = code(exit_code::file_error);
        return false;
    }
    return true;
}

// Shares the draw and shrink options with the other form but takes its numbers as options, none of
// them required. dir and out are handed back as typed; neither folder is examined here.
bool parse_stress_folder_command_line(int argc,
                                      char** argv,
                                      stress_options& o,
                                      std::string& dir,
                                      std::string& out,
                                      int& status) {
    CLI::App app{
        "Stresses each solution of the problem folder DIR (as treekit build compiles it) with "
        "problem.yaml's limits, in the sandbox as judge runs it, on trees drawn for each subtask "
        "its expect line says it passes, against that subtask's gate; a solution that expects "
        "no subtask is skipped. The first fault of each is shrunk, its tree saved in "
        "DIR/.treekit/stress/NAME/ (or OUT/NAME/) and given with the treekit judge command that "
        "reproduces it.\n"
        "Exit status: 0 no fault, 1 a solution failed, 2 a usage or build error, 130/143 stopped "
        "by SIGINT/SIGTERM.",
        command};
    add_common_options(app, o.common, argv[0]);
    std::vector<std::string> families, labels;
    add_space_options(app, o, families, labels);
    add_shrink_options(app, o, nullptr);
    add_decimal(app, "--seed", o.space.seed, 0, UINT64_MAX, "",
                "the seed of the rounds, " + range_words(0, UINT64_MAX) + " (default 1)")
        ->type_name("UINT");
    add_decimal(app, "--rounds", o.rounds, 1, UINT64_MAX, "rounds",
                "rounds per solution, spread evenly over its subtasks, " +
                    range_words(1, UINT64_MAX) + " (default 200)")
        ->type_name("UINT");
    add_decimal(
        app, "--max-n", o.space.max_n, 1, max_nodes, "nodes",
        "the largest n drawn, " + range_words(1, max_nodes) + " (default: each subtask's bound)")
        ->type_name("N");
    app.add_option("--save", out,
                   "a new folder for the failing trees, OUT/NAME/ for each failing solution "
                   "(default: DIR/.treekit/stress/, replaced by each run)")
        ->type_name("OUT");
    app.add_option("DIR", dir, "the problem folder")->required();
    // These defaults must be set before parse_options, which overwrites them with the values
    // given; set afterwards, they would undo the user's choice. For max_n, 0 means "not given" and
    // cannot be typed, since --max-n accepts 1 and up.
    o.space.seed = 1;
    o.rounds = 200;
    o.space.max_n = 0;
    if (!parse_options(app, argc, argv, status)) return false;
    if (!take_names(families, labels, o.space, status)) return false;
    // check_space is not used here, because with max_n at 0 it would refuse every --min-n. So
    // --min-n 50 alone passes, while --min-n 50 --max-n 20 is refused.
    if (o.space.max_n != 0 && o.space.min_n > o.space.max_n)
        return usage_error("--min-n " + std::to_string(o.space.min_n) + " is above --max-n " +
                               std::to_string(o.space.max_n),
                           status);
    // Unlike in the other form, the tools are required on every run.
    if (!tools_present(command, o.common)) {
        status = code(exit_code::file_error);
        return false;
    }
    return true;
}
