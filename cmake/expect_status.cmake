# cmake -DPROGRAM=P [-DARGS=a;b] -DEXPECTED=N [-DTIMEOUT=S] -P expect_status.cmake
# Runs P with ARGS and fails unless it exits with status N (a signal or a deadline fails too).
if(NOT DEFINED TIMEOUT)
    set(TIMEOUT 60)
endif()
execute_process(COMMAND ${PROGRAM} ${ARGS} RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE err TIMEOUT ${TIMEOUT})
if(NOT status STREQUAL "${EXPECTED}")
    message(FATAL_ERROR "${PROGRAM} ${ARGS}: status '${status}', expected ${EXPECTED}\n"
                        "stdout:\n${out}\nstderr:\n${err}")
endif()
