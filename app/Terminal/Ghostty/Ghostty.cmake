# The libghostty-vt grid engine, built into kelvra_terminal so that the session can choose it.
# The engine is written against the library's C calls (GhosttyVtApi.h). libghostty-vt is not
# packaged for Debian, so by default those calls come from our own implementation over
# libvterm (Libvterm/); KELVRA_USE_LIBGHOSTTY_VT links an installed libghostty-vt instead.
option(KELVRA_USE_LIBGHOSTTY_VT "Link an installed libghostty-vt instead of our libvterm-based implementation of its calls" OFF)

file(GLOB kelvra_ghostty_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp ${CMAKE_CURRENT_LIST_DIR}/*.h)
target_sources(kelvra_terminal PRIVATE ${kelvra_ghostty_sources})

if(KELVRA_USE_LIBGHOSTTY_VT)
    find_library(KELVRA_GHOSTTY_VT_LIBRARY NAMES ghostty-vt libghostty-vt)
    if(NOT KELVRA_GHOSTTY_VT_LIBRARY)
        message(FATAL_ERROR "KELVRA_USE_LIBGHOSTTY_VT is on but no libghostty-vt library was found; set KELVRA_GHOSTTY_VT_LIBRARY")
    endif()
    target_link_libraries(kelvra_terminal PUBLIC ${KELVRA_GHOSTTY_VT_LIBRARY})
    message(STATUS "Grid engine: libghostty-vt at ${KELVRA_GHOSTTY_VT_LIBRARY}")
else()
    file(GLOB kelvra_ghostty_own_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/Libvterm/*.cpp ${CMAKE_CURRENT_LIST_DIR}/Libvterm/*.h)
    target_sources(kelvra_terminal PRIVATE ${kelvra_ghostty_own_sources})
    target_link_libraries(kelvra_terminal PUBLIC vterm)
    # Tests of our own implementation (fault injection) are built only against it.
    target_compile_definitions(kelvra_terminal PUBLIC KELVRA_GHOSTTY_VT_OWN=1)
endif()
