# The fuzz entry points: each name has targets/<name>.cpp and a folder of saved inputs regressions/<name>/.
set(tarnwick_fuzz_syntax_targets lexer_partial parse parse_partial)
set(tarnwick_fuzz_format_targets format_default format_spaces format_narrow config)
# The language server's layers: its analysis, the linter's workspace view and the whole server over a stream.
set(tarnwick_fuzz_analysis_targets lsp_analyze lint_workspace manifest positions semantic_tokens)
set(tarnwick_fuzz_server_targets lsp_protocol)
set(tarnwick_fuzz_targets
    ${tarnwick_fuzz_syntax_targets} ${tarnwick_fuzz_format_targets} ${tarnwick_fuzz_analysis_targets}
    ${tarnwick_fuzz_server_targets}
)

# Links an entry point's program to its libraries, named with `prefix` in front (the libFuzzer build rebuilds
# them under other names); the formatting checks read the formatter's test support.
function(tarnwick_fuzz_link target name prefix)
    target_include_directories(${target} PRIVATE "${tarnwick_fuzz_dir}")
    if(name IN_LIST tarnwick_fuzz_syntax_targets)
        target_link_libraries(${target} PRIVATE ${prefix}ostrel)
    elseif(name IN_LIST tarnwick_fuzz_format_targets)
        target_link_libraries(${target} PRIVATE ${prefix}vorlen_lib ${prefix}vorlen_lib_tree_dump GTest::gtest)
    elseif(name IN_LIST tarnwick_fuzz_analysis_targets)
        target_link_libraries(${target} PRIVATE ${prefix}tarnwick_lsp_analysis)
    else()
        target_link_libraries(${target} PRIVATE ${prefix}tarnwick_lsp_server)
    endif()
endfunction()
