# cmake -DBUILD_DIR=B -DOUT=O -P lintian_test.cmake
# Packages build B with cpack -G DEB into the scratch folder O (emptied first) and runs lintian
# on the .deb: any error or warning fails (informational tags do not), with lintian's words.
foreach(v BUILD_DIR OUT)
    if(NOT DEFINED ${v} OR "${${v}}" STREQUAL "")
        message(FATAL_ERROR "lintian_test: ${v} is not set")
    endif()
endforeach()
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND cpack -G DEB -B ${OUT} --config ${BUILD_DIR}/CPackConfig.cmake
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 600)
file(GLOB debs ${OUT}/*.deb)
if(NOT status EQUAL 0 OR NOT debs)
    message(FATAL_ERROR "cpack -G DEB failed (${status}):\n${out}${err}")
endif()
execute_process(COMMAND lintian --fail-on error,warning ${debs}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 600)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "lintian on ${debs} (status ${status}):\n${out}${err}")
endif()
message(STATUS "lintian: ${debs} clean\n${out}")
file(REMOVE_RECURSE ${OUT})
