# cmake -DBUILD_DIR=B -DPREFIX=P -DSAMPLE=F -DINSTALLED=a,b -DNOT_INSTALLED=c,d [-DEMULATOR=e,f]
#       -P install_test.cmake
# Installs build B into the scratch prefix P (emptied first), then checks that P/bin holds every
# name of INSTALLED and none of NOT_INSTALLED, and that P/bin/gate_full (run through EMULATOR in
# a cross build) prints 124 on F with status 0.
foreach(v BUILD_DIR PREFIX SAMPLE INSTALLED)
    if(NOT DEFINED ${v} OR "${${v}}" STREQUAL "")
        message(FATAL_ERROR "install_test: ${v} is not set")
    endif()
endforeach()
string(REPLACE "," ";" installed "${INSTALLED}")
string(REPLACE "," ";" not_installed "${NOT_INSTALLED}")
string(REPLACE "," ";" emulator "${EMULATOR}")

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${status}):\n${out}${err}")
endif()
foreach(name ${installed})
    if(NOT EXISTS ${PREFIX}/bin/${name})
        message(FATAL_ERROR "not installed: bin/${name}")
    endif()
endforeach()
foreach(name ${not_installed})
    if(EXISTS ${PREFIX}/bin/${name})
        message(FATAL_ERROR "installed but must not be: bin/${name}")
    endif()
endforeach()
execute_process(COMMAND ${emulator} ${PREFIX}/bin/gate_full INPUT_FILE ${SAMPLE}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
if(NOT status EQUAL 0 OR NOT out STREQUAL "124\n")
    message(FATAL_ERROR "installed gate_full on ${SAMPLE}: status ${status}, output '${out}', "
                        "expected 124\n${err}")
endif()
file(REMOVE_RECURSE ${PREFIX})
