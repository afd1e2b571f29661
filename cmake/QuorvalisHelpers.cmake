# Shared build helpers. Every test goes through one of these so that labels,
# time-outs and the QPA platform are set the same way everywhere.

# Adds every direct sub-folder of the current source folder that has a
# CMakeLists.txt, so areas can be added without editing a shared list.
function(quorvalis_add_subdirectories)
    file(GLOB children LIST_DIRECTORIES true RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}"
        "${CMAKE_CURRENT_SOURCE_DIR}/*")
    list(SORT children)
    foreach(child IN LISTS children)
        if(IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/${child}"
                AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt")
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()

# The sanitized build (QuorvalisSanitizers) runs slower; its time-outs grow.
function(quorvalis_scale_timeout var)
    if(QUORVALIS_TIMEOUT_SCALE)
        math(EXPR scaled "${${var}} * ${QUORVALIS_TIMEOUT_SCALE}")
        set(${var} ${scaled} PARENT_SCOPE)
    endif()
endfunction()

# Put before a test's command, it gives the test an X display of its own for
# its run: suites that show windows then never cover or take the pointer from
# one another.
set(QUORVALIS_OWN_DISPLAY "${CMAKE_CURRENT_LIST_DIR}/../tests/support/run_on_own_display.sh")

function(quorvalis_warnings target)
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
    endif()
endfunction()

# quorvalis_add_qt_test(NAME tst_x SOURCES a.cpp LIBS quorvalis_core
#                       LABELS unit [TIMEOUT 60] [QPA offscreen|xcb] [OWN_DISPLAY]
#                       [ENVIRONMENT K=V ...])
# Qt Test executables; one per area. UI tests use QPA xcb, and each runs on an
# X display of its own; OWN_DISPLAY gives one to a test whose programs it
# starts use xcb.
function(quorvalis_add_qt_test)
    cmake_parse_arguments(T "OWN_DISPLAY" "NAME;TIMEOUT;QPA" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 60)
    endif()
    quorvalis_scale_timeout(T_TIMEOUT)
    if(NOT T_QPA)
        set(T_QPA offscreen)
    endif()
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE Qt6::Test quorvalis_test_support ${T_LIBS})
    quorvalis_warnings(${T_NAME})
    if(T_QPA STREQUAL "xcb" OR T_OWN_DISPLAY)
        add_test(NAME ${T_NAME} COMMAND ${QUORVALIS_OWN_DISPLAY} $<TARGET_FILE:${T_NAME}>)
    else()
        add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    endif()
    set_tests_properties(${T_NAME} PROPERTIES
        LABELS "${T_LABELS}"
        TIMEOUT ${T_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=${T_QPA};QT_LOGGING_RULES=*.debug=false;${T_ENVIRONMENT}")
endfunction()

# quorvalis_add_gtest(NAME x SOURCES ... LIBS ... [TIMEOUT 60] [LABELS native])
# GoogleTest executables of the Qt-free native layer.
function(quorvalis_add_gtest)
    cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 60)
    endif()
    quorvalis_scale_timeout(T_TIMEOUT)
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS})
    quorvalis_warnings(${T_NAME})
    if(NOT CMAKE_CROSSCOMPILING)
        add_test(NAME ${T_NAME} COMMAND ${T_NAME})
        set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT})
    endif()
endfunction()

function(quorvalis_add_bench)
    cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${B_NAME} ${B_SOURCES})
    target_link_libraries(${B_NAME} PRIVATE ${B_LIBS})
    quorvalis_warnings(${B_NAME})
endfunction()
