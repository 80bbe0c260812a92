// The common options of cli.hpp on CLI11: --tools, --jobs/-j, --timeout, the number rule, and
// parse_options, which turns CLI11's help and errors into the kit's statuses (0 after --help on
// standard output, 2 after "COMMAND: what is wrong" on standard error); the start and the end
// of every command. O(arguments). Verified by kit/lib/tests/kit_lib_test.cpp and the commands'
// own tests.
#include "cli.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "file_write.hpp"
#include "gate_table.hpp"
#include "jobs.hpp"
#include "process_runner.hpp"
#include "text.hpp"

std::string own_directory(const char* argv0) {
    char buf[PATH_MAX];
    const ssize_t len = readlink("/proc/self/exe", buf, sizeof buf - 1);
    std::string path =
        len > 0 ? std::string(buf, static_cast<std::size_t>(len)) : std::string(argv0 ? argv0 : "");
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

void add_common_options(CLI::App& app, common_options& o, const char* argv0) {
    o.tools = own_directory(argv0);
    o.jobs = all_cores();
    // The defaults of --tools and --jobs are shown in words, not as this machine's values:
    // the help is the manual page, made on the build machine.
    app.add_option("--tools", o.tools,
                   "directory of the " + number_word(gate_count + 1) +
                       " tools (default: the folder of the installed tools, beside treekit)")
        ->type_name("DIR");
    app.add_option("-j,--jobs", o.jobs, "how many runs at once, 1..1024 (default: every core)")
        ->type_name("N")
        ->transform(whole_number_in(1, 1024, "runs at once"));
    app.add_option("--timeout", o.timeout, "seconds a tool may run, 0.001..86400")
        ->type_name("SECONDS")
        ->check(number_in(min_timeout, max_timeout, "seconds"))
        ->capture_default_str();
}

namespace {

// A bound as the messages show it: whole numbers in full, others in the shortest %g form.
std::string bound_text(double v) {
    char s[64];
    if (std::fabs(v) < 1e15 && v == std::floor(v))
        std::snprintf(s, sizeof s, "%.0f", v);
    else
        std::snprintf(s, sizeof s, "%g", v);
    return s;
}

// True when `text` is a decimal number: an optional sign, digits with an optional fraction
// (at least one digit), an optional exponent with digits.
bool decimal_number_syntax(const std::string& text) {
    std::size_t i = 0, digits = 0;
    const auto run_of_digits = [&]() {
        std::size_t k = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++k;
        return k;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    digits += run_of_digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        digits += run_of_digits();
    }
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (run_of_digits() == 0) return false;
    }
    return i == text.size();
}

// The refusal of `text` in words: the value escaped ('' when empty), what a number of `unit` must
// be, and its range.
std::string refusal(const std::string& text,
                    const char* kind,
                    const std::string& unit,
                    const std::string& low,
                    const std::string& high) {
    return (text.empty() ? "''" : escaped(text)) + " is not a " + kind +
           (unit.empty() ? "" : " of " + unit) + " in " + low + ".." + high;
}

// An optional sign and decimal digits: false when the text is not that or the digits pass
// 2^64 - 1.
bool sign_and_magnitude(const std::string& text, bool& negative, uint64_t& magnitude) {
    const std::size_t i = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    negative = i == 1 && text[0] == '-';
    return parse_decimal_u64(std::string_view(text).substr(i), magnitude);
}

}  // namespace

bool parse_number_in(const std::string& text,
                     double low,
                     double high,
                     const std::string& unit,
                     double& value,
                     std::string& error) {
    double v = 0;
    bool ok = decimal_number_syntax(text);
    if (ok) {
        v = std::strtod(text.c_str(), nullptr);
        ok = std::isfinite(v) && low <= v && v <= high;
    }
    if (!ok) {
        error = refusal(text, "number", unit, bound_text(low), bound_text(high));
        return false;
    }
    value = v;
    return true;
}

bool parse_whole_number_in(const std::string& text,
                           int64_t low,
                           int64_t high,
                           const std::string& unit,
                           int64_t& value,
                           std::string& error) {
    bool negative = false;
    uint64_t magnitude = 0;
    const uint64_t limit = uint64_t{1} << 63;
    bool ok = sign_and_magnitude(text, negative, magnitude) &&
              (negative ? magnitude <= limit : magnitude < limit);
    const int64_t v =
        negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    if (!ok || v < low || v > high) {
        error = refusal(text, "whole number", unit, std::to_string(low), std::to_string(high));
        return false;
    }
    value = v;
    return true;
}

bool parse_unsigned_number_in(const std::string& text,
                              uint64_t low,
                              uint64_t high,
                              const std::string& unit,
                              uint64_t& value,
                              std::string& error) {
    bool negative = false;
    uint64_t v = 0;
    if (!sign_and_magnitude(text, negative, v) || (negative && v != 0) || v < low || v > high) {
        error = refusal(text, "whole number", unit, std::to_string(low), std::to_string(high));
        return false;
    }
    value = v;
    return true;
}

CLI::Validator number_in(double low, double high, const std::string& unit) {
    return CLI::Validator(
        [=](std::string& text) {
            double v = 0;
            std::string error;
            return parse_number_in(text, low, high, unit, v, error) ? std::string() : error;
        },
        "");
}

namespace {

// A CLI11 transform by `parse` (text, value, error): the value is handed on in plain digits, since
// CLI11 would read a leading 0 as octal.
template <class T, class Parse>
CLI::Validator in_plain_digits(Parse parse) {
    return CLI::Validator(
        [=](std::string& text) {
            T v = 0;
            std::string error;
            if (!parse(text, v, error)) return error;
            text = std::to_string(v);
            return std::string();
        },
        "");
}

}  // namespace

CLI::Validator whole_number_in(int64_t low, int64_t high, const std::string& unit) {
    return in_plain_digits<int64_t>([=](const std::string& t, int64_t& v, std::string& e) {
        return parse_whole_number_in(t, low, high, unit, v, e);
    });
}

CLI::Validator unsigned_number_in(uint64_t low, uint64_t high, const std::string& unit) {
    return in_plain_digits<uint64_t>([=](const std::string& t, uint64_t& v, std::string& e) {
        return parse_unsigned_number_in(t, low, high, unit, v, e);
    });
}

namespace {

// The first argument before "--" that looks like an option ("-x", "--name", "--name=value";
// not a negative number) and that `app` does not have, or "".
std::string unknown_option(CLI::App& app, int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--") break;
        if (a.size() < 2 || a[0] != '-' || (a[1] >= '0' && a[1] <= '9') || a[1] == '.') continue;
        const std::string name = a.substr(0, a.find('='));
        if (app.get_option_no_throw(name) == nullptr) return name;
    }
    return "";
}

// The help as GNU programs give it, and as help2man reads it for the manual page: the usage
// line first ("Usage: treekit gen [OPTIONS] FAMILY N SEED [LABELS]"), then what the command
// does, then its arguments and options.
class usage_first : public CLI::Formatter {
public:
    std::string make_help(const CLI::App* app,
                          std::string name,
                          CLI::AppFormatMode mode) const override {
        if (mode == CLI::AppFormatMode::Sub) return make_expanded(app);
        return make_usage(app, name) + make_description(app) + make_positionals(app) +
               make_groups(app, mode) + make_subcommands(app, mode) + "\n" + make_footer(app);
    }
};

}  // namespace

bool parse_options(CLI::App& app, int argc, char** argv, int& status) {
    app.formatter(std::make_shared<usage_first>());
    try {
        app.parse(argc, argv);
        return true;
    } catch (const CLI::CallForHelp&) {
    } catch (const CLI::CallForAllHelp&) {
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) {
            status = 0;
            return false;
        }
        // CLI11 reports a missing argument before an unknown option; the unknown option is
        // the more useful news.
        std::string message = e.what();
        if (dynamic_cast<const CLI::RequiredError*>(&e)) {
            const std::string unknown = unknown_option(app, argc, argv);
            if (!unknown.empty()) message = "unknown option " + unknown;
        }
        status = report_usage_error(app.get_name(), message);
        return false;
    }
    std::fputs(app.help().c_str(), stdout);
    status = code(finish_output(app.get_name().c_str(), exit_code::ok));
    return false;
}

int report_usage_error(const std::string& command, const std::string& what) {
    std::fprintf(stderr, "%s: %s\nRun with --help for more information.\n", command.c_str(),
                 what.c_str());
    return code(exit_code::usage);
}

int report_failure(const std::string& command, const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", command.c_str(), what.c_str());
    return code(exit_code::file_error);
}

exit_code finish_output(const char* command, exit_code status) {
    std::string error;
    if (flush_standard_output(error)) return status;
    std::fprintf(stderr, "%s: %s\n", command, error.c_str());
    return exit_code::lost_output;
}

bool is_executable_file(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string number_word(int count) {
    const char* const words[] = {"no",  "one",   "two",   "three", "four", "five",
                                 "six", "seven", "eight", "nine",  "ten"};
    return count >= 0 && count <= 10 ? words[count] : std::to_string(count);
}

std::string gate_count_word() {
    return number_word(gate_count);
}

int gate_by_subtask(const std::string& name) {
    for (int g = 0; g < gate_count; ++g)
        if (name == gate_table[g].subtask) return g;
    return -1;
}

std::string subtask_list() {
    std::string s;
    for (const gate_constants& g : gate_table)
        s += (s.empty() ? "" : ", ") + std::string(g.subtask);
    return s;
}

std::string gate_list() {
    std::string s;
    for (const gate_constants& g : gate_table) s += (s.empty() ? "" : ", ") + std::string(g.name);
    return s;
}

bool tools_present(const char* command, const common_options& o) {
    std::vector<std::string> names;
    for (const gate_constants& g : gate_table) names.push_back(g.name);
    names.push_back(probe_name);
    bool ok = true;
    for (const std::string& name : names) {
        const std::string path = o.tools + "/" + name;
        if (!is_executable_file(path)) {
            std::fprintf(stderr,
                         "%s: %s is not an executable (set the tools' directory with --tools)\n",
                         command, path.c_str());
            ok = false;
        }
    }
    return ok;
}

void start_command() {
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    // Standard output closed: held by /dev/null opened for reading only, so that every write
    // fails (EBADF) and the output shows as lost, rather than vanishing into a device that
    // takes it. open takes the lowest free number; when standard input is closed too, that is
    // 0, and the guard below opens 0 again.
    if (fcntl(1, F_GETFD) == -1 && errno == EBADF) {
        const int got = open("/dev/null", O_RDONLY);
        if (got >= 0 && got != 1) {
            dup2(got, 1);
            close(got);
        }
    }
    guard_standard_descriptors();
}
