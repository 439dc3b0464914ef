# Build helpers shared by every folder. A feature folder globs its own sources, so adding a
# file never means editing a list elsewhere.

# kelvra_library(<target> [QT] [DEPS <targets...>])
# One static library from the *.cpp files of the calling folder. QT turns on moc for it.
function(kelvra_library target)
    cmake_parse_arguments(ARG "QT" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    add_library(${target} STATIC ${sources})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    set_target_properties(${target} PROPERTIES AUTOMOC ${ARG_QT})
endfunction()

# kelvra_test(<target> [QT] [LIBS <targets...>])
# One GoogleTest program from the *.cpp files of the calling tests/<Feature> folder. Every test
# runs in its own process with a fresh temporary HOME (see tests/support/TestMain.cpp); QT
# tests get a QApplication on the offscreen platform.
function(kelvra_test target)
    cmake_parse_arguments(ARG "QT" "" "LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    if(NOT sources)
        message(STATUS "${target}: no test sources yet")
        return()
    endif()
    add_executable(${target} ${sources})
    if(ARG_QT)
        target_link_libraries(${target} PRIVATE kelvra_qt_test_main)
        set_target_properties(${target} PROPERTIES AUTOMOC ON)
    else()
        target_link_libraries(${target} PRIVATE kelvra_test_main)
    endif()
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} kelvra_test_support GTest::gtest GTest::gmock)
    gtest_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
endfunction()

# Adds every direct subfolder of the calling folder that has a CMakeLists.txt.
macro(kelvra_add_subfolders)
    file(GLOB _kelvra_children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT _kelvra_children)
    foreach(_kelvra_child ${_kelvra_children})
        if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_kelvra_child}/CMakeLists.txt)
            add_subdirectory(${_kelvra_child})
        endif()
    endforeach()
endmacro()
