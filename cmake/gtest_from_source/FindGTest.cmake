# Stands in for CMake's FindGTest when GoogleTest is built from its sources inside this build
# (TREE_TOOLS_GTEST_SOURCE): the targets GTest::gtest, GTest::gtest_main, GTest::gmock and
# GTest::gmock_main already exist, so find_package(GTest) only has to say so.
if(TARGET GTest::gtest AND TARGET GTest::gtest_main)
    set(GTest_FOUND TRUE)
    set(GTEST_FOUND TRUE)
    set(GTEST_LIBRARIES GTest::gtest)
    set(GTEST_MAIN_LIBRARIES GTest::gtest_main)
    set(GTEST_BOTH_LIBRARIES GTest::gtest GTest::gtest_main)
else()
    set(GTest_FOUND FALSE)
    if(GTest_FIND_REQUIRED)
        message(FATAL_ERROR "GoogleTest from source: the GTest targets were not created")
    endif()
endif()
