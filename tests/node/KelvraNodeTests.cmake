# The tests' one node package (the official MCP SDK, pinned in package-lock.json), installed once
# per build folder into <build>/node by the ctest fixture kelvra_node_sdk, and the tests that run
# under node's test runner with it. Included by every folder that has such tests.
include_guard(GLOBAL)

find_program(KELVRA_NODE node)
find_program(KELVRA_NPM npm)
if(KELVRA_NODE AND KELVRA_NPM)
    add_test(NAME node_sdk_install COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/install.sh ${CMAKE_BINARY_DIR}/node)
    set_tests_properties(node_sdk_install PROPERTIES FIXTURES_SETUP kelvra_node_sdk TIMEOUT 600 COST 5000)
else()
    message(WARNING "node or npm not found: the MCP client tests are not built")
endif()

# kelvra_node_test(<name> <script> [ENVIRONMENT <NAME=value>...])
# Copies <script> beside the installed package, so that node resolves the SDK from there, and runs
# it under node's test runner.
function(kelvra_node_test name script)
    cmake_parse_arguments(ARG "" "" "ENVIRONMENT" ${ARGN})
    if(NOT KELVRA_NODE OR NOT KELVRA_NPM)
        return()
    endif()
    get_filename_component(file ${script} NAME)
    configure_file(${script} ${CMAKE_BINARY_DIR}/node/${file} COPYONLY)
    add_test(NAME ${name} COMMAND ${KELVRA_NODE} --test ${CMAKE_BINARY_DIR}/node/${file}
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/node)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED kelvra_node_sdk TIMEOUT 300
                                            ENVIRONMENT "${ARG_ENVIRONMENT}")
endfunction()
