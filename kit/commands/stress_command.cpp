// treekit stress [OPTIONS] SEED ROUNDS [MAXN]: rounds of drawn trees on which the four gates and
// the height probe are checked against one another (run_gate_stress), or, with --solution, on which
// a setter's solution is compared with a reference and its first fault shrunk
// (run_solution_stress). SIGINT and SIGTERM are caught first, for both forms: the runs going are
// killed at once and the "stopped" text or JSON is printed. Exit status: 0 no fault, 1 a fault
// (or, of the gates, no round cross-checked), 2 a usage or file error (a lost output, a --save
// directory that cannot take the input, a worker process that died), 130/143 stopped by
// SIGINT/SIGTERM. Cost: that of the rounds (gate_stress.hpp, solution_stress.hpp). Verified by
// kit/stress/tests.
#include "cli.hpp"
#include "exit_status.hpp"
#include "gate_stress.hpp"
#include "solution_stress.hpp"
#include "stop_signal.hpp"
#include "stress_cli.hpp"

int stress_command(int argc, char** argv) {
    start_command();
    stop_on_signals();
    stress_options o;
    int status = code(exit_code::ok);
    if (!parse_stress_command_line(argc, argv, o, status)) return status;
    return o.solution.empty() ? run_gate_stress(o) : run_solution_stress(o);
}
