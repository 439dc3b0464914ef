# Run by ctest when it starts (a TEST_INCLUDE_FILES script): adds one test per GoogleTest suite
# of a test program, so a program starts once per suite rather than once per test. Each test
# still gets a fresh home and its environment back (tests/support/TestEnvironment.cpp).
# In: KELVRA_TEST_PROGRAM (the executable), KELVRA_TEST_TARGET, KELVRA_TEST_DIRECTORY, KELVRA_TEST_LABELS,
# KELVRA_TEST_LOCK (a resource the suites hold one at a time; may be empty), KELVRA_TEST_TIMEOUT,
# KELVRA_TEST_COST.
set(listing "${KELVRA_TEST_PROGRAM}.suites")
if(NOT EXISTS "${listing}" OR "${KELVRA_TEST_PROGRAM}" IS_NEWER_THAN "${listing}")
    execute_process(COMMAND "${KELVRA_TEST_PROGRAM}" --gtest_list_tests
                    WORKING_DIRECTORY "${KELVRA_TEST_DIRECTORY}"
                    OUTPUT_VARIABLE output RESULT_VARIABLE result TIMEOUT 60)
    if(NOT result EQUAL 0)
        # Shows up as a failing test rather than as tests silently missing.
        add_test("${KELVRA_TEST_TARGET}:listing" "${KELVRA_TEST_PROGRAM}" --gtest_list_tests)
        return()
    endif()
    string(REPLACE "\n" ";" lines "${output}")
    set(suites "")
    foreach(line IN LISTS lines)
        # Suite lines start in the first column: "Name." or "Name.  # TypeParam = ..."
        if(line MATCHES "^([^ #][^ ]*)\\.")
            list(APPEND suites "${CMAKE_MATCH_1}")
        endif()
    endforeach()
    string(REPLACE ";" "\n" text "${suites}")
    file(WRITE "${listing}" "${text}\n")
endif()

file(STRINGS "${listing}" suites)
foreach(suite IN LISTS suites)
    set(name "${KELVRA_TEST_TARGET}:${suite}")
    add_test("${name}" "${KELVRA_TEST_PROGRAM}" "--gtest_filter=${suite}.*")
    set_tests_properties("${name}" PROPERTIES WORKING_DIRECTORY "${KELVRA_TEST_DIRECTORY}"
                                              ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${KELVRA_TEST_TIMEOUT})
    if(KELVRA_TEST_LABELS)
        set_tests_properties("${name}" PROPERTIES LABELS "${KELVRA_TEST_LABELS}")
    endif()
    if(KELVRA_TEST_LOCK)
        set_tests_properties("${name}" PROPERTIES RESOURCE_LOCK "${KELVRA_TEST_LOCK}")
    endif()
    if(KELVRA_TEST_COST)
        set_tests_properties("${name}" PROPERTIES COST "${KELVRA_TEST_COST}")
    endif()
endforeach()
