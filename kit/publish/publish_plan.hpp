// Inside publish: how points are assigned (publish_points.cpp) and the file steps of the CSV
// export (publish_export.cpp).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "file_write.hpp"
#include "publish.hpp"

// `v` in its shortest decimal form ("25", "12.5").
std::string number_text(double v);

// Gives each of `groups` its points from `points` (per gate of the gate table; empty, or NaN
// for a subtask: it shares what the named ones leave of 100). False with `error` for points of
// the wrong count or sign, named points above 100 with a subtask left to share them, or a
// subtask without an ok test that would get points (with the --points value that leaves it
// out).
bool assign_points(std::vector<export_group>& groups,
                   const std::vector<double>& points,
                   std::string& error);
