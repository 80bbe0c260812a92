// tree_gates: the input validator of the Kattis package. `tree_gates [SUBTASK] < input` checks
// the input with the gate of SUBTASK (the gate table's first subtask when none is given) by the
// gates' own code: the same table, reader, tree check and shape check, and the trailing-input
// check where that gate has it; then that the text is canonical. Exit 42 when both hold; else
// 43 with one line on standard error: the gate's own diagnostic, word for word, or the
// departure from the canonical form, or what is wrong with the arguments.
// The build amalgamates this file with the gate code it includes into one self-contained
// source (see amalgamate.cmake), which the package carries and the judge system compiles.
// Time O(bytes + n); memory: the input's bytes, the gates' table.
// Verified: kit/package/tests/validator_test.cpp compiles the packaged source alone and
// compares it with the gate executables on the held tests and on mutated inputs.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "canonical_text.hpp"
#include "gate_table.hpp"
#include "input_reader.hpp"
#include "output.hpp"
#include "shape_check.hpp"
#include "tree.hpp"

namespace {

constexpr int valid_status = 42;
constexpr int invalid_status = 43;

// Set once the input is found valid. A gate's rejection ends the process through exit()
// (see reject() in tree.cpp) with the gates' status; the handler below turns that into 43.
bool input_valid = false;

void rejection_to_invalid() {
    if (!input_valid) std::_Exit(invalid_status);
}

[[noreturn]] void invalid(const char* first, const char* second, const char* third = "") {
    (output_line() << "tree_gates: " << first << second << third).write_to(2);
    std::_Exit(invalid_status);
}

// The gate whose subtask the arguments name.
const gate_constants& chosen_gate(int argc, char** argv) {
    if (argc <= 1) return gate_table[0];
    std::string accepted;
    for (int i = 0; i < gate_count; ++i) {
        const gate_constants& g = gate_table[i];
        if (argc == 2 && std::strcmp(argv[1], g.subtask) == 0) return g;
        accepted += std::string(accepted.empty() ? "" : ", ") + g.subtask;
    }
    if (argc > 2) invalid("one argument, the subtask, is accepted: ", accepted.c_str());
    invalid("unknown subtask '", argv[1], ("' (accepted: " + accepted + ")").c_str());
}

// All of standard input.
std::string read_all() {
    std::string data;
    char buf[1 << 16];
    for (;;) {
        const ssize_t r = ::read(0, buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) invalid("cannot read standard input: ", std::strerror(errno));
        if (r == 0) return data;
        data.append(buf, static_cast<std::size_t>(r));
    }
}

}  // namespace

int main(int argc, char** argv) {
    (void)probe_name;  // the table's header names the probe too: the one thing not used here
    const gate_constants& g = chosen_gate(argc, argv);
    const std::string data = read_all();
    std::atexit(rejection_to_invalid);
    static input_reader in(data.data(), data.size());
    static tree_table table;
    const tree_view t = read_tree(g, in, table);
    const bool tree_ok =
        g.shape == gate_shape::perfect_binary ? binary::assert_tree(t) : assert_tree(t);
    check(tree_ok, g, g.tree);
    if (g.checks_trailing) check_trailing_input(g, in);
    const canonical::departure d = canonical::check(data.data(), data.size());
    if (d.what != nullptr)
        invalid("not in canonical form: ", d.what,
                (" (line " + std::to_string(d.line) + ")").c_str());
    input_valid = true;
    return valid_status;
}
