# Cross build for 64-bit Arm Linux with Debian's cross compiler (g++-aarch64-linux-gnu,
# libc6-dev-arm64-cross); the tests run under qemu-user (qemu-aarch64) with the target's
# libraries from /usr/aarch64-linux-gnu. Debian's GoogleTest is built for the host only, so a
# cross build builds it from its sources:
#   cmake -S . -B B -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
#         -DTREE_TOOLS_GTEST_SOURCE=/usr/src/googletest
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(tree_tools_target_triple aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${tree_tools_target_triple}-gcc)
set(CMAKE_CXX_COMPILER ${tree_tools_target_triple}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${tree_tools_target_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Header-only packages (CLI11, nlohmann-json) are found on the host: they hold no code of their
# own for any processor. Compiled ones (GoogleTest, Google Benchmark) are not used from the host.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/${tree_tools_target_triple})
