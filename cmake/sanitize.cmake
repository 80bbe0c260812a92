# Build options for the reliability builds.
#   TREE_TOOLS_SANITIZE: everything (tools, libraries, tests) with AddressSanitizer and
#     UndefinedBehaviorSanitizer; every report ends the process (no recovery) with status 86,
#     built into every executable by sanitizer_defaults.cpp (not left to environment variables).
#   TREE_TOOLS_FUZZ: also the libFuzzer targets in fuzz/ (needs clang as the C++ compiler).
# Verified: the sanitizer build runs the whole test suite; the tests sanitizer_exit_status_heap
# and sanitizer_exit_status_overflow run a planted out-of-bounds read and a planted signed
# overflow and expect status 86 from each, with the sanitizers' environment variables empty.
option(TREE_TOOLS_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(TREE_TOOLS_FUZZ "Build the libFuzzer targets (clang only)" OFF)

set(TREE_TOOLS_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
                               -fno-omit-frame-pointer)
if(TREE_TOOLS_SANITIZE)
    add_compile_options(${TREE_TOOLS_SANITIZER_FLAGS})
    add_link_options(${TREE_TOOLS_SANITIZER_FLAGS})
    # Linked into every executable defined after this point (libraries do not need it).
    # Itself uninstrumented, so that it also links into a program built with -fno-sanitize=all.
    add_library(tree_tools_sanitizer_defaults OBJECT ${CMAKE_CURRENT_LIST_DIR}/sanitizer_defaults.cpp)
    target_compile_options(tree_tools_sanitizer_defaults PRIVATE -fno-sanitize=all)
    link_libraries("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:tree_tools_sanitizer_defaults>")
endif()
if(TREE_TOOLS_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TREE_TOOLS_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
endif()
