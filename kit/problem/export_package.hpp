// The work of treekit export: the package a judge system takes whole, written by kit/package
// from the built problem folder (export_input.hpp) into OUT, which must not exist and must lie
// outside the folder (a package's tests, answers and solutions are secret). `kattis` is a Kattis
// problem package (one zip archive with package_options::zip), `cms` a CMS task folder, `all`
// OUT/kattis, OUT/cms, OUT/csv (the report's --export csv) and OUT/page (the build's report.html
// with the statement's PDF it links) in one staged folder renamed at the end.
#pragma once

#include <string>

#include "package.hpp"
#include "problem.hpp"

// The package of `format` (kattis, cms or all) of the built folder `p` into OUT; what went into
// it in `in` and the package's notes in `said`. False with `error` naming why (OUT exists or lies
// inside the folder, the folder is not built or changed since, what the package refuses, a
// file error).
bool export_package(const std::string& format,
                    const problem& p,
                    const std::string& out,
                    const package::package_options& options,
                    package::package_input& in,
                    package::notes& said,
                    std::string& error);
