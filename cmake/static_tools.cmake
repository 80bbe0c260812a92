# How the five tools (and the bench's floor and baseline, built like them) are linked.
# Fully static where a configure-time check shows that a static C++ program links and runs here:
# a run then neither loads nor relocates shared libraries, a good part of a short run's cost.
# Else the C++ runtime alone is static where that links and runs; else the tools link as any
# program does. Never static in sanitizer builds (their runtimes are shared libraries). The check
# runs the program through CMAKE_CROSSCOMPILING_EMULATOR in cross builds. A failed check only
# costs speed: the build goes on.
#   TREE_TOOLS_LINK_OPTIONS: the link options chosen (cached result of the check)
#   tree_tools_link_like_a_tool(TARGET): applies them to TARGET
include(CheckCXXSourceRuns)
include(CMakePushCheckState)

set(tree_tools_link_probe [=[
#include <iostream>
#include <string>
#include <vector>
int main() {
    std::vector<std::string> v{"static", "link"};
    std::string s;
    for (const auto& w : v) s += w;
    std::cout.flush();
    return s.size() == 10 ? 0 : 1;
}
]=])

if(TREE_TOOLS_SANITIZE)
    set(TREE_TOOLS_LINK_OPTIONS "")
else()
    cmake_push_check_state(RESET)
    set(CMAKE_REQUIRED_QUIET ON)
    set(CMAKE_REQUIRED_LINK_OPTIONS -static)
    check_cxx_source_runs("${tree_tools_link_probe}" TREE_TOOLS_STATIC_RUNS)
    if(NOT TREE_TOOLS_STATIC_RUNS)
        set(CMAKE_REQUIRED_LINK_OPTIONS -static-libstdc++ -static-libgcc)
        check_cxx_source_runs("${tree_tools_link_probe}" TREE_TOOLS_STATIC_RUNTIME_RUNS)
    endif()
    cmake_pop_check_state()
    if(TREE_TOOLS_STATIC_RUNS)
        set(TREE_TOOLS_LINK_OPTIONS -static)
        message(STATUS "The tools are linked statically")
    elseif(TREE_TOOLS_STATIC_RUNTIME_RUNS)
        set(TREE_TOOLS_LINK_OPTIONS -static-libstdc++ -static-libgcc)
        message(STATUS "The tools are linked with the C++ runtime static (-static does not run)")
    else()
        set(TREE_TOOLS_LINK_OPTIONS "")
        message(STATUS "The tools are linked dynamically (no static linking runs here)")
    endif()
endif()

function(tree_tools_link_like_a_tool target)
    if(TREE_TOOLS_LINK_OPTIONS)
        target_link_options(${target} PRIVATE ${TREE_TOOLS_LINK_OPTIONS})
    endif()
endfunction()
