# The syntax tree and the standard headers that nearly every unit of the libraries and tests reads: precompiled once
# per target instead of parsed in every unit.
set(tarnwick_common_headers <ostrel/ast/ast.hpp> <memory> <optional> <string> <string_view> <variant> <vector>)

# A library whose sources are src/**/*.cpp and whose public headers live under include/.
function(tarnwick_library name)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp")
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/include")
    target_link_libraries(${name} PRIVATE tarnwick_warnings)
    target_precompile_headers(${name} PRIVATE ${tarnwick_common_headers})
endfunction()

# Everything the ThreadSanitizer pass builds: the programs that run threads and their tests, which carry the label
# "threads" (scripts/test.sh).
add_custom_target(tarnwick_threaded)

# How long one test may run before ctest stops it and counts it failed, so that a hung test ends the run. The slowest
# test, the re-analysis of the corpus's functions, took 150 s under AddressSanitizer and 140 s under ThreadSanitizer on
# a loaded 8-core machine; the margin is for a slower 2-core machine.
set(tarnwick_test_timeout 1800)

# Registers each test of a GoogleTest program with ctest, with the build's timeout; THREADS gives them the label
# "threads" and puts the program in the ThreadSanitizer pass.
function(tarnwick_discover_tests target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "THREADS" "" "")
    set(properties TIMEOUT ${tarnwick_test_timeout})
    if(arg_THREADS)
        list(APPEND properties LABELS threads)
        add_dependencies(tarnwick_threaded ${target})
    endif()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 120 PROPERTIES ${properties})
endfunction()

# One test program, <prefix>_tests, of all tests/*.cpp of the calling folder (or of the *.cpp of FOLDER), linked
# against the given libraries; THREADS marks a program whose tests run threads.
# A program per folder rather than per file keeps sanitizer builds small: each program carries its own copy of the
# libraries and their instrumentation.
function(tarnwick_tests prefix)
    cmake_parse_arguments(PARSE_ARGV 1 arg "THREADS" "FOLDER" "")
    if(NOT arg_FOLDER)
        set(arg_FOLDER tests)
    endif()
    file(GLOB test_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${arg_FOLDER}/*.cpp")
    set(target "${prefix}_tests")
    add_executable(${target} ${test_sources})
    target_link_libraries(
        ${target} PRIVATE ${arg_UNPARSED_ARGUMENTS} tarnwick_testing tarnwick_warnings GTest::gtest_main GTest::gmock
    )
    target_compile_definitions(${target} PRIVATE TARNWICK_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
    # GoogleTest's header is most of what a small test file costs to compile.
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h> ${tarnwick_common_headers})
    # Outside Debug builds tests are optimised only as far as debugging allows: the code under test keeps the build's
    # optimisation, and a test file compiles in about half the time. Optimised g++ 12 takes a literal added to a
    # temporary string for an overlapping copy (GCC bug 105651); tests build their texts that way throughout.
    target_compile_options(
        ${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-Og> $<$<AND:$<CXX_COMPILER_ID:GNU>,$<NOT:$<CONFIG:Debug>>>:-Wno-restrict>
    )
    if(arg_THREADS)
        tarnwick_discover_tests(${target} THREADS)
    else()
        tarnwick_discover_tests(${target})
    endif()
endfunction()
