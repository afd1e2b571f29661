# A second configuration of the same tree with GCC's sanitizers, for the test
# suites only. It is never used by the normal build: scripts/test configures
# it in its own build folder with -DQUORVALIS_SANITIZE=address,undefined.
#
# Every object is instrumented, and every executable (tests, the app they start,
# the fakes) links one small object that carries the run-time options and the
# suppression files, so a test or a child program behaves the same whether
# CTest, a wrapper script or another test starts it.

if(NOT QUORVALIS_SANITIZE)
    return()
endif()
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU" OR WIN32)
    message(FATAL_ERROR "QUORVALIS_SANITIZE is for the native GCC build only")
endif()

add_compile_options(-fsanitize=${QUORVALIS_SANITIZE} -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
# This build is for its reports, not its speed: -O1 keeps the reports' stack
# traces exact and compiles in well under the time of -O2, and line tables
# are all a report needs from the debug information.
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
# The instrumentation misleads GCC's flow analysis: at -O1 it warns of values
# "maybe uninitialized" in coroutine frames that the normal build proves set.
add_compile_options(-Wno-maybe-uninitialized)
add_link_options(-fsanitize=${QUORVALIS_SANITIZE})

# Benchmarks measure speed; instrumented figures would only mislead.
set(QUORVALIS_BUILD_BENCH OFF CACHE BOOL "Build the benchmarks" FORCE)

# Instrumented code runs several times slower; time-outs grow with it.
set(QUORVALIS_TIMEOUT_SCALE 3)

set(QUORVALIS_SANITIZER_DIR "${CMAKE_CURRENT_LIST_DIR}/../tests/sanitizers")
cmake_path(NORMAL_PATH QUORVALIS_SANITIZER_DIR)
add_library(quorvalis_sanitizer_defaults OBJECT "${QUORVALIS_SANITIZER_DIR}/defaults.cpp")
target_compile_definitions(quorvalis_sanitizer_defaults PRIVATE
    "QUORVALIS_SANITIZER_DIR=\"${QUORVALIS_SANITIZER_DIR}\"")
# Every executable created after this point, i.e. all of them.
link_libraries($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:quorvalis_sanitizer_defaults>)
add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:LINKER:--export-dynamic-symbol=dlclose>)
