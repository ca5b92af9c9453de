# The fuzz entry points: each name has targets/<name>.cpp and a folder of saved inputs regressions/<name>/.
set(tarnwick_fuzz_syntax_targets lexer_partial parse parse_partial)
set(tarnwick_fuzz_format_targets format_default format_spaces format_narrow config)
set(tarnwick_fuzz_targets ${tarnwick_fuzz_syntax_targets} ${tarnwick_fuzz_format_targets})

# Links an entry point's program to its libraries; the formatting checks read the formatter's test support.
function(tarnwick_fuzz_link target name ostrel_target vorlen_target)
    target_include_directories(${target} PRIVATE "${tarnwick_fuzz_dir}")
    if(name IN_LIST tarnwick_fuzz_syntax_targets)
        target_link_libraries(${target} PRIVATE ${ostrel_target})
    else()
        target_include_directories(${target} PRIVATE "${tarnwick_fuzz_dir}/../vorlen-lib/tests")
        target_link_libraries(${target} PRIVATE ${vorlen_target} GTest::gtest)
    endif()
endfunction()
