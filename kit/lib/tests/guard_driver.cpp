// A kit-like command for the descriptor tests: closes the descriptors named by its arguments
// ("0", "1", "2"; as if started without them), calls guard_standard_descriptors unless
// "noguard" is given, then runs the echo child on a known input, started both ways. Exit 0 when the
// child echoed it exactly, 1 otherwise (with the reason on standard error when that is open).
// Verified by its use in process_runner_test.cpp.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "process_runner.hpp"

int main(int argc, char** argv) {
    bool guard = true;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "noguard")
            guard = false;
        else
            close(std::stoi(a));
    }
    if (guard) guard_standard_descriptors();
    const std::string input = "one line\nand another\n";
    for (int round = 0; round < 3; ++round) {
        run_options o;
        if (round == 1) o.stack_bytes = std::size_t{8} << 20;  // the fork and exec path
        const run_outcome r = run_program({argv[1], "echo"}, input, o);
        if (!r.started || r.exit_status != 0 || r.out != input) {
            std::fprintf(stderr, "round %d: %s, out '%s'\n", round, how_it_ended(r).c_str(),
                         r.out.c_str());
            return 1;
        }
    }
    return 0;
}
