// The numbering of a CMS task's cases, shared by the data export (kit/publish) and the CMS
// package (kit/package). CMS's Italian loader names case i "%03d" and takes a subtask's cases in
// the string order of those names, so past 1000 cases the plain numbers 0, 1, 2, ... would be
// taken out of GEN's order ("1000" sorts between "100" and "101"). O(count log count).
// Verified by both writers' read-backs of more than 1000 cases
// (kit/publish/tests/publish_test.cpp, kit/package/tests/package_test.cpp).
#pragma once

#include <cstddef>
#include <vector>

// The file number of each of `count` cases in GEN order: the number whose "%03d" name falls in
// that place of the string order of all `count` names. 0, 1, ... up to 1000 cases.
std::vector<std::size_t> cms_case_numbers(std::size_t count);
