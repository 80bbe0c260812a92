// What each tool must do with an input, worked out independently of the tools: reading by
// formatted extraction from a std::istringstream, the checks in their order with each gate's
// bound, the tree check (every node reached from node 1), the shape check where the gate table
// requires a perfect binary tree, the trailing-input check where the table says it is made,
// the coverage sum from the parent chains, and the probe's height of the part reached from
// node 1.
// Time O(bytes + n * height * log height).
// Verified: agrees with the five tools on every input of the sweep (tens of thousands) and
// disagrees with planted faults in them (a gate's bound one too large, a hang).
#pragma once

#include <cstdint>
#include <string>

#include "gate_table.hpp"

struct gate_verdict {
    int status = 0;   // 0 accepted, 1 rejected
    std::string out;  // exact standard output: "" or the answer line
    std::string err;  // exact standard error: "" or the diagnostic line
};

// The outcome gate `g` must give on `input`.
gate_verdict expected_gate(const gate_constants& g, const std::string& input);

// The height the probe must print: that of the part reached from node 1 down the child lists
// of the parents read (32-bit reads, up to the first failed one; a parent label outside 1..n
// attaches nothing); 0 when no n >= 1 is read.
int64_t expected_height(const std::string& input);

// The rejection line of check `c` of gate `g`.
std::string diagnostic_line(const gate_constants& g, const check_site& c);
