# A library whose sources are src/**/*.cpp and whose public headers live under include/.
function(tarnwick_library name)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp")
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/include")
    target_link_libraries(${name} PRIVATE tarnwick_warnings)
endfunction()

# One test program, <prefix>_tests, of all tests/*.cpp of the calling folder, linked against the given libraries.
# A program per folder rather than per file keeps sanitizer builds small: each program carries its own copy of the
# libraries and their instrumentation.
function(tarnwick_tests prefix)
    file(GLOB test_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
    set(target "${prefix}_tests")
    add_executable(${target} ${test_sources})
    target_link_libraries(${target} PRIVATE ${ARGN} tarnwick_testing tarnwick_warnings GTest::gtest_main GTest::gmock)
    target_compile_definitions(${target} PRIVATE TARNWICK_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
    # Optimised g++ 12 takes a literal added to a temporary string for an overlapping copy (GCC bug 105651);
    # tests build their texts that way throughout.
    target_compile_options(${target} PRIVATE $<$<AND:$<CXX_COMPILER_ID:GNU>,$<NOT:$<CONFIG:Debug>>>:-Wno-restrict>)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 120)
endfunction()
