// The common options of cli.hpp on CLI11: --tools, --jobs/-j, --timeout, and parse_options,
// which turns CLI11's help and errors into the kit's statuses (0 after --help on standard
// output, 2 after "COMMAND: what is wrong" on standard error). O(arguments). Verified by
// kit/lib/tests/kit_lib_test.cpp and the commands' own tests.
#include "cli.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>

#include "file_write.hpp"
#include "gate_table.hpp"
#include "jobs.hpp"
#include "process_runner.hpp"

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
    app.add_option("--tools", o.tools, "directory of the five tools (default: beside this command)")
        ->type_name("DIR")
        ->capture_default_str();
    app.add_option("-j,--jobs", o.jobs, "how many runs at once, 1..1024 (default: every core)")
        ->type_name("N")
        ->check(CLI::Range(1, 1024))
        ->capture_default_str();
    app.add_option("--timeout", o.timeout, "seconds a tool may run, more than 0")
        ->type_name("SECONDS")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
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

}  // namespace

bool parse_options(CLI::App& app, int argc, char** argv, int& status) {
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
    std::string error;
    if (!flush_standard_output(error)) {
        std::fprintf(stderr, "%s: %s\n", app.get_name().c_str(), error.c_str());
        status = 1;
        return false;
    }
    status = 0;
    return false;
}

int report_usage_error(const std::string& command, const std::string& what) {
    std::fprintf(stderr, "%s: %s\nRun with --help for more information.\n", command.c_str(),
                 what.c_str());
    return 2;
}

bool is_executable_file(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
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
    guard_standard_descriptors();
    std::signal(SIGXFSZ, SIG_IGN);
}
