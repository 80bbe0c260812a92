# The package: CPack's Debian settings (a short and a long description, maintainer, section,
# priority), the copyright file and the changelog under share/doc/<package>/, and the manual
# pages of treekit, its subcommands (man_pages.cmake) and the five tools, made by help2man from
# their --help (for the tools, which take no arguments, from a help text kept in
# tool_help.sh.in) and
# installed gzip -9n under share/man/man1. The package is checked by lintian in the install
# test, the pages by man_pages_test.cmake (no path of the build machine, no old command name).
# Cost: one help2man run per page at build time.
set(tree_tools_package tree-coverage-tools)
set(tree_tools_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${tree_tools_package})

# The changelog's newest entry is the project's version.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog tree_tools_changelog_head LIMIT_COUNT 1)
if(NOT tree_tools_changelog_head MATCHES "^${tree_tools_package} \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog: the newest entry is not version ${PROJECT_VERSION}")
endif()
set(tree_tools_gz ${CMAKE_BINARY_DIR}/package)
file(MAKE_DIRECTORY ${tree_tools_gz}/man)
add_custom_command(OUTPUT ${tree_tools_gz}/changelog.gz
                   COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_LIST_DIR}/changelog
                           ${tree_tools_gz}/changelog
                   COMMAND gzip -9nf ${tree_tools_gz}/changelog
                   DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog)
set(tree_tools_package_files ${tree_tools_gz}/changelog.gz)

# Manual pages: not in cross builds (the programs cannot run here), nor without help2man.
find_program(TREE_TOOLS_HELP2MAN help2man)
set(tree_tools_man_pages)
if(TREE_TOOLS_HELP2MAN AND NOT CMAKE_CROSSCOMPILING)
    # help2man_page(PAGE NAME_LINE DEPENDS PROGRAM [ARGS...])
    function(tree_tools_man_page page name_line depends)
        set(out ${tree_tools_gz}/man/${page}.1)
        # The NAME line as whatis reads it: the page's name, then what it does.
        file(WRITE ${out}.h2m "[NAME]\n${page} \\- ${name_line}\n")
        add_custom_command(OUTPUT ${out}.gz
                           COMMAND ${TREE_TOOLS_HELP2MAN} --no-info --section=1
                                   --version-string=${PROJECT_VERSION} "--include=${out}.h2m"
                                   "--output=${out}" "${ARGN}"
                           COMMAND gzip -9nf ${out}
                           DEPENDS ${depends} VERBATIM)
        set(tree_tools_man_pages ${tree_tools_man_pages} ${out}.gz PARENT_SCOPE)
    endfunction()
    # treekit's pages follow its own table of subcommands, so a script makes them all.
    set(treekit_pages ${tree_tools_gz}/man/treekit.stamp)
    add_custom_command(OUTPUT ${treekit_pages}
                       COMMAND ${CMAKE_COMMAND} -DTREEKIT=$<TARGET_FILE:treekit>
                               -DHELP2MAN=${TREE_TOOLS_HELP2MAN} -DVERSION=${PROJECT_VERSION}
                               -DOUT=${tree_tools_gz}/man -P ${CMAKE_CURRENT_LIST_DIR}/man_pages.cmake
                       COMMAND ${CMAKE_COMMAND} -E touch ${treekit_pages}
                       DEPENDS treekit ${CMAKE_CURRENT_LIST_DIR}/man_pages.cmake VERBATIM)
    list(APPEND tree_tools_man_pages ${treekit_pages})
    foreach(tool ${TREE_TOOLS})
        set(TOOL ${tool})
        set(VERSION ${PROJECT_VERSION})
        if(tool STREQUAL height_probe)
            set(SUMMARY "Prints the height of a tree input (a single node has height 0).")
            set(DETAIL "It checks nothing and never rejects: it prints the height of the part \
reached from node 1.")
            set(STATUS "  0  the height printed, whatever the input
  2  the line could not be written, or the memory for its table could not be had")
        else()
            string(REGEX REPLACE "^gate_" "" subtask ${tool})
            set(SUMMARY "Checks that a tree input meets the constraints of subtask ${subtask} and \
prints its coverage sum.")
            set(DETAIL "The coverage sum adds, over every interval [l, r] of labels, the number \
of nodes in the subtree of at least one of the nodes l..r.")
            set(STATUS "  0  accepted: the answer line on standard output, nothing on standard error
  1  rejected: one diagnostic line on standard error naming the failed check
  2  the answer could not be written (standard output full, closed or broken)")
        endif()
        configure_file(${CMAKE_CURRENT_LIST_DIR}/tool_help.sh.in ${tree_tools_gz}/help/${tool} @ONLY
                       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                        GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
        tree_tools_man_page(${tool} "${SUMMARY}" ${tree_tools_gz}/help/${tool}
                            ${tree_tools_gz}/help/${tool})
    endforeach()
    install(DIRECTORY ${tree_tools_gz}/man/ DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
            FILES_MATCHING PATTERN "*.1.gz")
    # The pages as made: no path of this machine, no old command name (checked on a planted
    # page first).
    if(BUILD_TESTING)
        add_test(NAME man_pages_name_treekit_and_no_build_path
                 COMMAND ${CMAKE_COMMAND} -DMAN_DIR=${tree_tools_gz}/man
                         -DBUILD_TREE=${CMAKE_BINARY_DIR} -DSOURCE_TREE=${CMAKE_SOURCE_DIR}
                         -DFIXTURE=${CMAKE_BINARY_DIR}/man-pages-fixture
                         -P ${CMAKE_CURRENT_LIST_DIR}/man_pages_test.cmake)
        set_tests_properties(man_pages_name_treekit_and_no_build_path PROPERTIES LABELS install
                             TIMEOUT 120)
    endif()
else()
    message(STATUS "No manual pages: help2man not found, or a cross build")
endif()
# The tools and the run guard are linked statically where that runs
# (cmake/static_tools.cmake): the override
# says why, and is packaged only then.
if(TREE_TOOLS_LINK_OPTIONS STREQUAL "-static")
    set(overrides "# The five tools run once per test input, thousands of times per test set:\n"
                  "# static linking saves the dynamic loader's start-up, a large part of so\n"
                  "# short a run (bench/README.md measures it).\n")
    foreach(tool ${TREE_TOOLS})
        string(APPEND overrides "statically-linked-binary [usr/bin/${tool}]\n")
    endforeach()
    string(APPEND overrides
           "# The run guard starts every run of a solution: linked as the tools are, a run loads\n"
           "# no shared library before the solution starts, and costs less.\n"
           "statically-linked-binary [usr/libexec/tree-coverage-tools/run_guard]\n")
    file(WRITE ${tree_tools_gz}/lintian/${tree_tools_package} ${overrides})
    install(FILES ${tree_tools_gz}/lintian/${tree_tools_package}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides)
endif()
add_custom_target(package_files ALL DEPENDS ${tree_tools_package_files} ${tree_tools_man_pages})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${tree_tools_package_files}
        DESTINATION ${tree_tools_doc_dir})

set(CPACK_PACKAGE_NAME ${tree_tools_package})
set(CPACK_PACKAGE_VENDOR "Tree coverage tools")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "gates and setter's kit for a tree coverage-sum task")
list(JOIN TREE_TOOLS ", " tree_tools_names)
set(CPACK_PACKAGE_DESCRIPTION "The tools of one tree-counting programming task. Each gate checks
that a tree input meets one subtask's constraints and prints its coverage sum
by an algorithm of its own; the probe prints a tree's height. The tools:
${tree_tools_names}.

treekit is the setter's kit around them: one folder per problem with a plan
of its tests, and one command that makes the tests, writes their answers,
compiles and judges the setter's solutions against their expectations,
reports on the test set and exports it to judge systems.")
set(CPACK_PACKAGE_CONTACT "Tree coverage tools maintainers <tree-coverage-tools@example.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR TGZ)
include(CPack)

# The package's test (label install): built and checked by lintian, no error and no warning.
find_program(TREE_TOOLS_LINTIAN lintian)
if(BUILD_TESTING AND TREE_TOOLS_LINTIAN AND NOT CMAKE_CROSSCOMPILING AND NOT TREE_TOOLS_SANITIZE)
    add_test(NAME package_is_lintian_clean
             COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
                     -DOUT=${CMAKE_BINARY_DIR}/package-test
                     -P ${CMAKE_CURRENT_LIST_DIR}/lintian_test.cmake)
    set_tests_properties(package_is_lintian_clean PROPERTIES LABELS install TIMEOUT 900
                         RUN_SERIAL TRUE)
endif()
