# Amalgamates the input validator: SOURCES (in order) with every header they include by quotes,
# each once, found in the including file's folder or in INCLUDE_DIRS, into one C++ file OUTPUT
# that needs nothing but the C++ standard library; and EMBED, a C++ file defining
# `const char tree_gates_source[]` as that text, which the package writer drops into the
# package. Paths in the text are shown relative to ROOT.
# cmake -DSOURCES=a|b -DINCLUDE_DIRS=x|y -DROOT=dir -DOUTPUT=file -DEMBED=file -P amalgamate.cmake
cmake_minimum_required(VERSION 3.20)

set(included "")

# The text of `file` with its quoted includes replaced by their own expanded text (or by
# nothing when that header is in already), its `#pragma once` gone; into `out`.
function(expand file out)
    file(READ "${file}" text)
    string(REPLACE "\n#pragma once\n" "\n" text "${text}")
    get_filename_component(here "${file}" DIRECTORY)
    string(REGEX MATCHALL "\n#include \"[^\"]+\"" directives "${text}")
    foreach(directive ${directives})
        string(REGEX REPLACE "\n#include \"([^\"]+)\"" "\\1" name "${directive}")
        set(found "")
        foreach(dir "${here}" ${INCLUDE_DIRS})
            if(NOT found AND EXISTS "${dir}/${name}")
                get_filename_component(found "${dir}/${name}" REALPATH)
            endif()
        endforeach()
        if(NOT found)
            message(FATAL_ERROR "${file}: ${name} not found")
        endif()
        list(FIND included "${found}" seen)
        if(seen EQUAL -1)
            list(APPEND included "${found}")
            set(included "${included}" PARENT_SCOPE)
            expand("${found}" inner)
            set(included "${included}" PARENT_SCOPE)
            file(RELATIVE_PATH shown "${ROOT}" "${found}")
            set(replacement "\n// ---- ${shown}\n${inner}// ---- end of ${shown}")
        else()
            set(replacement "")
        endif()
        string(REPLACE "${directive}" "${replacement}" text "${text}")
    endforeach()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(result "// tree_gates: the input validator of this package, one self-contained C++17 source.\n\
// Made from the gates' own code (the gate table, the reader, the tree and shape checks) and\n\
// the validator's main by amalgamating them; build with any C++17 compiler, e.g.\n\
//   c++ -std=c++17 -O2 -o tree_gates tree_gates.cpp\n\
// Usage: tree_gates [SUBTASK] < input   (exit 42: valid; 43: not, with the reason on stderr)\n")
string(REPLACE "|" ";" SOURCES "${SOURCES}")
string(REPLACE "|" ";" INCLUDE_DIRS "${INCLUDE_DIRS}")
foreach(source ${SOURCES})
    get_filename_component(source "${source}" REALPATH)
    list(APPEND included "${source}")
    expand("${source}" text)
    file(RELATIVE_PATH shown "${ROOT}" "${source}")
    string(APPEND result "\n// ==== ${shown}\n${text}")
endforeach()

set(delimiter "tree_gates")  # at most 16 characters
string(FIND "${result}" ")${delimiter}\"" clash)
if(NOT clash EQUAL -1)
    message(FATAL_ERROR "the validator's text holds the raw string's delimiter")
endif()
file(WRITE "${OUTPUT}.tmp" "${result}")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
file(WRITE "${EMBED}.tmp"
     "// Made by amalgamate.cmake from the validator's sources: do not edit.\n"
     "extern const char tree_gates_source[];\n"
     "const char tree_gates_source[] = R\"${delimiter}(${result})${delimiter}\";\n")
file(RENAME "${EMBED}.tmp" "${EMBED}")
