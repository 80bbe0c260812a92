# The install test (label `install`): installs this build into a scratch prefix and runs the
# installed gate_full on examples/sample.txt, which must print 124; checks that every tool and
# kit command is installed and that no test, bench or fuzz executable (nor the scripts' gate_list)
# is.
set(tree_tools_not_installed)
set(tree_tools_test_dirs common tests fuzz)
if(TREE_TOOLS_BENCH)
    list(APPEND tree_tools_test_dirs bench)
endif()
tree_tools_executables_in(tree_tools_test_executables ${tree_tools_test_dirs})
list(APPEND tree_tools_not_installed ${tree_tools_test_executables})
# The kit's commands, as kit/CMakeLists.txt lists them for its own install.
get_directory_property(tree_tools_kit_commands DIRECTORY kit DEFINITION kit_commands)
set(tree_tools_installed ${TREE_TOOLS} ${tree_tools_kit_commands})
get_directory_property(tree_tools_kit_old_names DIRECTORY kit DEFINITION kit_old_commands)
list(APPEND tree_tools_not_installed ${tree_tools_kit_old_names})
string(REPLACE ";" "," tree_tools_installed_arg "${tree_tools_installed}")
string(REPLACE ";" "," tree_tools_not_installed_arg "${tree_tools_not_installed}")
string(REPLACE ";" "," tree_tools_emulator_arg "${CMAKE_CROSSCOMPILING_EMULATOR}")
add_test(NAME install_into_prefix
         COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
                 -DPREFIX=${CMAKE_BINARY_DIR}/install-test
                 -DSAMPLE=${PROJECT_SOURCE_DIR}/examples/sample.txt
                 -DINSTALLED=${tree_tools_installed_arg}
                 -DNOT_INSTALLED=${tree_tools_not_installed_arg}
                 -DEMULATOR=${tree_tools_emulator_arg}
                 -P ${PROJECT_SOURCE_DIR}/cmake/install_test.cmake)
set_tests_properties(install_into_prefix PROPERTIES LABELS install TIMEOUT 300)
