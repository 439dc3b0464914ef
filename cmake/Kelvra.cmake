# Build helpers shared by every folder. A feature folder globs its own sources, so adding a
# file never means editing a list elsewhere.

option(KELVRA_WARNINGS_AS_ERRORS "Treat compiler warnings in the project's own code as errors" OFF)
# On with Clang, off with GCC: GCC 12 loads a precompiled header of these (about 100 MB) more
# slowly than it parses them, so each file compiled slower with it (5.6 s against 1.4 s of
# processor time for a small core file); Clang loads its own lazily.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(_kelvra_pch_default ON)
else()
    set(_kelvra_pch_default OFF)
endif()
option(KELVRA_PRECOMPILED_HEADERS "Precompile the standard, JSON, Qt and test headers once per family of targets" ${_kelvra_pch_default})

# The warnings every target of ours is built with. Shadowing is checked among locals and
# parameters; GCC's wider -Wshadow also flags constructor parameters named after the members they
# initialise, the idiom of every value type here.
set(KELVRA_WARNING_OPTIONS -Wall -Wextra -Wshadow=local -Wnon-virtual-dtor -Woverloaded-virtual -Wimplicit-fallthrough)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # Clang has no match for GCC's -Wshadow=local (its -Wshadow also flags locals named like
    # variables of other files' anonymous namespaces once unity-built); GCC builds keep checking it.
    list(REMOVE_ITEM KELVRA_WARNING_OPTIONS -Wshadow=local)
elseif(CMAKE_UNITY_BUILD)
    # A unity build includes each source into a bundle, and GCC then takes a test fixture in an
    # anonymous namespace for one declared in a header.
    list(APPEND KELVRA_WARNING_OPTIONS -Wno-subobject-linkage)
endif()
if(KELVRA_WARNINGS_AS_ERRORS)
    list(APPEND KELVRA_WARNING_OPTIONS -Werror)
endif()

# Headers nearly every translation unit of a family of targets includes.
set(KELVRA_PCH_STD <algorithm> <chrono> <cstdint> <filesystem> <fstream> <functional> <map> <memory> <optional>
    <set> <sstream> <string> <string_view> <unordered_map> <utility> <variant> <vector>)
set(KELVRA_PCH_JSON <nlohmann/json.hpp>)
set(KELVRA_PCH_QT_CORE <QObject> <QString> <QByteArray> <QList> <QHash> <QVariant> <QPointer> <QTimer>
    <QCoreApplication> <QFuture> <QCoro/QCoroTask>)
set(KELVRA_PCH_QT_GUI <QColor> <QImage> <QFont> <QPainter> <QKeyEvent>)
set(KELVRA_PCH_QT_WIDGETS <QWidget> <QApplication> <QLayout>)
set(KELVRA_PCH_TEST <gtest/gtest.h> <gmock/gmock.h>)

# One precompiled header per family, each built once by a host target whose code model matches its
# members' (Clang refuses a header built for another: Qt makes everything that links it -fPIC,
# the rest is built as PIE). A target takes its family's header instead of precompiling one of
# its own: a library is a single unity bundle, where a header of its own would save nothing.
#   plain    other targets without Qt      std, JSON
#   qt       other targets with Qt Core    + Qt Core and Gui
#   widgets  other targets with Widgets    + Qt Widgets
#   test     test programs without Qt      std, JSON, GoogleTest
#   qt_test  test programs with Qt         std, JSON, Qt Core, Gui and Widgets, GoogleTest
#   bench    benchmark programs with Qt    std, JSON, Qt Core, Gui and Widgets, Google Benchmark
# A Qt family's targets that link the application model take its <family>_app_model header
# instead, which adds AppModel/AppModel.h: the model's header and the ones it pulls in were the
# largest part of every view library's, view test's and benchmark's compile.
function(kelvra_pch_host family)
    set(target kelvra_pch_${family})
    if(TARGET ${target})
        return()
    endif()
    set(with_app_model OFF)
    if(family MATCHES "^(.*)_app_model$")
        set(family ${CMAKE_MATCH_1})
        set(with_app_model ON)
    endif()
    set(headers ${KELVRA_PCH_STD} ${KELVRA_PCH_JSON})
    set(libs nlohmann_json::nlohmann_json)
    if(family MATCHES "^(qt|widgets|qt_test|bench)$")
        list(APPEND headers ${KELVRA_PCH_QT_CORE} ${KELVRA_PCH_QT_GUI})
        list(APPEND libs Qt6::Core Qt6::Gui QCoro6::Core)
    endif()
    if(family MATCHES "^(widgets|qt_test|bench)$")
        list(APPEND headers ${KELVRA_PCH_QT_WIDGETS})
        list(APPEND libs Qt6::Widgets)
    endif()
    if(family MATCHES "test$")
        list(APPEND headers ${KELVRA_PCH_TEST})
        list(APPEND libs GTest::gtest GTest::gmock)
    endif()
    if(family STREQUAL "bench")
        list(APPEND headers <benchmark/benchmark.h>)
        list(APPEND libs benchmark::benchmark)
    endif()
    if(with_app_model)
        list(APPEND headers <AppModel/AppModel.h>)
        list(APPEND libs kelvra_app_model)
    endif()
    add_library(${target} OBJECT ${PROJECT_SOURCE_DIR}/cmake/PchHost.cpp)
    target_link_libraries(${target} PRIVATE ${libs})
    set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
    target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# kelvra_precompiled_headers(<targets...>): the precompiled header of each target's family, chosen
# once every target exists (a library may link one whose folder is configured later).
function(kelvra_precompiled_headers)
    if(KELVRA_PRECOMPILED_HEADERS)
        set_property(GLOBAL APPEND PROPERTY KELVRA_PCH_TARGETS ${ARGN})
    endif()
endfunction()

# kelvra_target_defaults(<target>): our warnings and the family's precompiled header.
function(kelvra_target_defaults target)
    target_compile_options(${target} PRIVATE ${KELVRA_WARNING_OPTIONS})
    kelvra_precompiled_headers(${target})
endfunction()

# Run at the end of the top folder's configuration.
function(kelvra_assign_precompiled_headers)
    get_property(targets GLOBAL PROPERTY KELVRA_PCH_TARGETS)
    foreach(target IN LISTS targets)
        # A loadable module is built as plain PIC, which no family's header matches.
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "MODULE_LIBRARY")
            continue()
        endif()
        # Qt's module links are visible through the libraries we link; look through ours too.
        # Imported targets of other folders (GoogleTest) are not visible here, only their names.
        get_target_property(queue ${target} LINK_LIBRARIES)
        set(seen "")
        while(queue)
            list(POP_FRONT queue dep)
            if(dep IN_LIST seen)
                continue()
            endif()
            list(APPEND seen ${dep})
            if(TARGET ${dep})
                get_target_property(more ${dep} INTERFACE_LINK_LIBRARIES)
                if(more)
                    list(APPEND queue ${more})
                endif()
            endif()
        endwhile()
        if(("benchmark::benchmark" IN_LIST seen OR "benchmark::benchmark_main" IN_LIST seen) AND "Qt6::Core" IN_LIST seen)
            set(family bench)
        elseif("GTest::gtest" IN_LIST seen)
            if("Qt6::Core" IN_LIST seen)
                set(family qt_test)
            else()
                set(family test)
            endif()
        elseif("Qt6::Widgets" IN_LIST seen)
            set(family widgets)
        elseif("Qt6::Core" IN_LIST seen)
            set(family qt)
        else()
            set(family plain)
        endif()
        if("kelvra_app_model" IN_LIST seen AND NOT family MATCHES "^(plain|test)$")
            string(APPEND family _app_model)
        endif()
        kelvra_pch_host(${family})
        target_precompile_headers(${target} REUSE_FROM kelvra_pch_${family})
    endforeach()
endfunction()
if(KELVRA_PRECOMPILED_HEADERS)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kelvra_assign_precompiled_headers)
endif()

# The folder a library's headers are included from: app/ for the features ("Terminal/Block.h"),
# the root for core and the kits ("core/DataPaths.h", "crew-kit/CrewWire.h").
function(kelvra_include_root out)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    if(rel MATCHES "^app/")
        set(${out} ${CMAKE_SOURCE_DIR}/app PARENT_SCOPE)
    else()
        set(${out} ${CMAKE_SOURCE_DIR} PARENT_SCOPE)
    endif()
endfunction()

# kelvra_library(<target> [QT] [DEPS <targets...>])
# One static library from the *.cpp files of the calling folder. DEPS are the libraries its own
# headers and sources use; a header of a library not named there does not resolve. QT turns on
# moc for it.
function(kelvra_library target)
    cmake_parse_arguments(ARG "QT" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    add_library(${target} STATIC ${sources})
    kelvra_include_root(include_root)
    target_include_directories(${target} PUBLIC ${include_root})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    # In a unity build a library is one bundle: its sources share the Qt and JSON instantiations
    # each bundle would otherwise make again, which is most of a clean build's time.
    set_target_properties(${target} PROPERTIES AUTOMOC ${ARG_QT} UNITY_BUILD_BATCH_SIZE 0)
    kelvra_target_defaults(${target})
endfunction()

# kelvra_executable(<target> <sources...> [LIBS <targets...>]): a program of ours.
function(kelvra_executable target)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    add_executable(${target} ${ARG_UNPARSED_ARGUMENTS})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS})
    target_compile_options(${target} PRIVATE ${KELVRA_WARNING_OPTIONS})
endfunction()

# kelvra_test(<target> [QT] [ONE_PROCESS] [LIBS <targets...>] [LABELS <labels...>] [LOCK <name>]
#             [TIMEOUT <seconds>] [COST <seconds>])
# One GoogleTest program from the *.cpp files of the calling tests/<Feature> folder, built as unity
# bundles like the libraries when CMAKE_UNITY_BUILD is on (so two files of one program never
# define the same name, even in anonymous namespaces). By default ctest runs the program once per
# GoogleTest suite; every test gets a fresh temporary HOME and its environment, working folder and
# umask back (tests/support/TestEnvironment.cpp). ONE_PROCESS runs the whole program as one ctest
# test. QT tests get a QApplication on the offscreen platform. LABELS are ctest labels of its tests;
# of the tests that name one LOCK, ctest runs one at a time (beside any others). A test may run
# for TIMEOUT seconds, 300 unless given. COST is about how long each of its ctest tests runs:
# ctest starts the costliest first, so a long test does not start last and leave the other
# processors idle while it finishes.
function(kelvra_test target)
    cmake_parse_arguments(ARG "QT;ONE_PROCESS" "LOCK;TIMEOUT;COST" "LIBS;LABELS" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    if(NOT sources)
        message(STATUS "${target}: no test sources yet")
        return()
    endif()
    add_executable(${target} ${sources})
    # One bundle per program: its files share the fixtures' and GoogleTest's instantiations.
    set_target_properties(${target} PROPERTIES UNITY_BUILD_BATCH_SIZE 0)
    if(ARG_QT)
        target_link_libraries(${target} PRIVATE kelvra_qt_test_main)
        set_target_properties(${target} PROPERTIES AUTOMOC ON)
    else()
        target_link_libraries(${target} PRIVATE kelvra_test_main)
    endif()
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} kelvra_test_support GTest::gtest GTest::gmock)
    kelvra_target_defaults(${target})
    if(KELVRA_PRECOMPILED_HEADERS)
        # GoogleTest's targets are visible only below tests/, where the test families' hosts are made.
        kelvra_pch_host(test)
        kelvra_pch_host(qt_test)
        kelvra_pch_host(qt_test_app_model)
    endif()
    if(ARG_ONE_PROCESS)
        add_test(NAME ${target} COMMAND ${target})
        set_tests_properties(${target} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${ARG_TIMEOUT})
        if(ARG_COST)
            set_tests_properties(${target} PROPERTIES COST ${ARG_COST})
        endif()
        if(ARG_LABELS)
            set_tests_properties(${target} PROPERTIES LABELS "${ARG_LABELS}")
        endif()
    else()
        set(suites_script "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
        file(GENERATE OUTPUT "${suites_script}" CONTENT
"set(KELVRA_TEST_PROGRAM [==[$<TARGET_FILE:${target}>]==])
set(KELVRA_TEST_TARGET ${target})
set(KELVRA_TEST_DIRECTORY [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(KELVRA_TEST_LABELS [==[${ARG_LABELS}]==])
set(KELVRA_TEST_LOCK [==[${ARG_LOCK}]==])
set(KELVRA_TEST_TIMEOUT ${ARG_TIMEOUT})
set(KELVRA_TEST_COST [==[${ARG_COST}]==])
include([==[${PROJECT_SOURCE_DIR}/cmake/KelvraTestSuites.cmake]==])
")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${suites_script}")
    endif()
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
