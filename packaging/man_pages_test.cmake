# cmake -DMAN_DIR=M -DBUILD_TREE=B -DSOURCE_TREE=S [-DFIXTURE=DIR] -P man_pages_test.cmake
# The manual pages made into M (every *.1.gz) as a user reads them: none holds a path of the
# machine that made them (the build tree B, the source tree S: a default shown as this machine's
# value), and none names the kit by an old command name (gen_tree, testset_report, or stress or
# judge as the program of a synopsis); each treekit page's synopsis is treekit's. Every fault is
# named with its page. With -DFIXTURE=DIR it checks itself first: a page made in DIR with a path
# of B and an old name must be refused for both.
foreach(v MAN_DIR BUILD_TREE SOURCE_TREE)
    if(NOT DEFINED ${v} OR "${${v}}" STREQUAL "")
        message(FATAL_ERROR "man_pages_test: ${v} is not set")
    endif()
endforeach()
set(trees ${BUILD_TREE} ${SOURCE_TREE})

# The faults of the pages in `dir`, one line each, into `out`.
function(page_faults dir out)
    file(GLOB pages ${dir}/*.1.gz)
    set(faults)
    if(NOT pages)
        list(APPEND faults "no manual page in ${dir}")
    endif()
    foreach(page ${pages})
        get_filename_component(name ${page} NAME)
        execute_process(COMMAND gzip -dc ${page} OUTPUT_VARIABLE text RESULT_VARIABLE status
                        TIMEOUT 60)
        if(NOT status EQUAL 0)
            list(APPEND faults "${name}: gzip -dc failed (${status})")
            continue()
        endif()
        foreach(tree ${trees})
            string(FIND "${text}" "${tree}" at)
            if(NOT at EQUAL -1)
                list(APPEND faults "${name}: holds the path ${tree}")
                break()  # the build tree may lie in the source tree
            endif()
        endforeach()
        if(text MATCHES "(gen_tree|testset_report)")
            list(APPEND faults "${name}: names the old command ${CMAKE_MATCH_1}")
        endif()
        if(text MATCHES "\n\\.B (stress|judge)\n")
            list(APPEND faults "${name}: its synopsis names the old command ${CMAKE_MATCH_1}")
        endif()
        if(name MATCHES "^treekit" AND NOT text MATCHES "\\.SH SYNOPSIS\n\\.B treekit\n")
            list(APPEND faults "${name}: its synopsis does not start with treekit")
        endif()
    endforeach()
    set(${out} "${faults}" PARENT_SCOPE)
endfunction()

if(DEFINED FIXTURE)
    set(tree ${BUILD_TREE})
    file(REMOVE_RECURSE ${FIXTURE})
    file(WRITE ${FIXTURE}/treekit-gen.1
         ".SH SYNOPSIS\n.B gen_tree\n.TP\n\\fB\\-\\-tools\\fR DIR=${tree}/bin\n")
    execute_process(COMMAND gzip -9nf ${FIXTURE}/treekit-gen.1 RESULT_VARIABLE status)
    page_faults(${FIXTURE} faults)
    file(REMOVE_RECURSE ${FIXTURE})
    set(want "treekit-gen.1.gz: holds the path ${tree}"
             "treekit-gen.1.gz: names the old command gen_tree"
             "treekit-gen.1.gz: its synopsis does not start with treekit")
    if(NOT faults STREQUAL want)
        message(FATAL_ERROR "man_pages_test: the planted page gave '${faults}', not '${want}'")
    endif()
endif()

page_faults(${MAN_DIR} faults)
if(faults)
    list(JOIN faults "\n" lines)
    message(FATAL_ERROR "the manual pages in ${MAN_DIR}:\n${lines}")
endif()
file(GLOB pages ${MAN_DIR}/*.1.gz)
list(LENGTH pages count)
message(STATUS "${count} manual pages: no path of the build machine, no old command name")
