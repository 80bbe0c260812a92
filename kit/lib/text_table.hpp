// The one printer of the kit's text tables (the report's rows and limits, judge's and the
// build's solution-by-subtask tables): each column as wide as its widest cell, counted in
// characters, so that a name such as `ééé` lines up. O(total length). Verified by
// kit/lib/tests/kit_lib_test.cpp.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The columns `cell` takes: its characters, as display_name leaves a name valid UTF-8 (a
// continuation byte adds none).
std::size_t text_columns(std::string_view cell);

// The rows as lines, each ending in a newline: a cell padded to its column's width and two
// blanks before the next; nothing after a row's last cell that is not empty. Rows may have fewer
// cells than others.
std::string table_text(const std::vector<std::vector<std::string>>& rows);
