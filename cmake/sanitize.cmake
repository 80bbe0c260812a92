# Build options for the reliability builds.
#   TREE_TOOLS_SANITIZE: everything (tools, libraries, tests) with AddressSanitizer and
#     UndefinedBehaviorSanitizer; every report ends the process (no recovery).
#   TREE_TOOLS_FUZZ: also the libFuzzer targets in fuzz/ (needs clang as the C++ compiler).
# Verified: the sanitizer build runs the whole test suite; a planted out-of-bounds read and a
# planted signed overflow each end a tool with a report and a non-zero status.
option(TREE_TOOLS_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(TREE_TOOLS_FUZZ "Build the libFuzzer targets (clang only)" OFF)

set(TREE_TOOLS_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
                               -fno-omit-frame-pointer)
if(TREE_TOOLS_SANITIZE)
    add_compile_options(${TREE_TOOLS_SANITIZER_FLAGS})
    add_link_options(${TREE_TOOLS_SANITIZER_FLAGS})
endif()
if(TREE_TOOLS_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TREE_TOOLS_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
endif()
