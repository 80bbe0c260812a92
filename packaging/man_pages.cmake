# cmake -DTREEKIT=P -DHELP2MAN=H -DVERSION=V -DOUT=D -P man_pages.cmake
# The manual pages of treekit and of each of its subcommands, as `treekit --subcommands` lists
# them (the command's one table): help2man on `treekit --help` and `treekit SUB --help`, the
# NAME line from the table, each page gzip -9n into D as treekit.1.gz and treekit-SUB.1.gz.
foreach(v TREEKIT HELP2MAN VERSION OUT)
    if(NOT DEFINED ${v} OR "${${v}}" STREQUAL "")
        message(FATAL_ERROR "man_pages: ${v} is not set")
    endif()
endforeach()
execute_process(COMMAND ${TREEKIT} --subcommands OUTPUT_VARIABLE table RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR table STREQUAL "")
    message(FATAL_ERROR "${TREEKIT} --subcommands failed (${status})")
endif()
file(GLOB old ${OUT}/treekit*.1.gz)
if(old)
    file(REMOVE ${old})
endif()

function(page name what program)
    set(out ${OUT}/${name}.1)
    file(WRITE ${out}.h2m "[NAME]\n${name} \\- ${what}\n")
    execute_process(COMMAND ${HELP2MAN} --no-info --section=1 --version-string=${VERSION}
                            --include=${out}.h2m --output=${out} ${program}
                    RESULT_VARIABLE status ERROR_VARIABLE err)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "help2man ${program}: ${err}")
    endif()
    execute_process(COMMAND gzip -9nf ${out} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "gzip ${out} failed")
    endif()
    file(REMOVE ${out}.h2m)
endfunction()

page(treekit "the setter's kit of the tree coverage-sum task" ${TREEKIT})
string(REPLACE "\n" ";" lines "${table}")
foreach(line ${lines})
    if(line MATCHES "^([a-z]+)\t(.+)$")
        page(treekit-${CMAKE_MATCH_1} "${CMAKE_MATCH_2}" "${TREEKIT} ${CMAKE_MATCH_1}")
    endif()
endforeach()
