/*
 * Shared helpers for the workspace tests: they analyse short texts into an index, turn a piece of
 * text into its byte or protocol range, and print resolved types in failure messages. Both range
 * helpers count matches the same way, so one occurrence number names the same place in either
 * form.
 */
#pragma once

#include "tarnwick_lsp/document_analysis.hpp"
#include "tarnwick_lsp/position.hpp"
#include "tarnwick_lsp/workspace/index.hpp"
#include "tarnwick_lsp/workspace/indexed_file.hpp"
#include "tarnwick_lsp/workspace/resolved_type.hpp"

#include <cstddef>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick_lsp::workspace
{

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ResolvedType rather than in testing.
inline void PrintTo(const ResolvedType& type, std::ostream* out)
{
    if (const auto* named = std::get_if<ResolvedType::Nominal>(&type.node))
    {
        *out << "Nominal(" << named->name << ")";
    }
    else if (const auto* structural = std::get_if<ResolvedType::Structural>(&type.node))
    {
        *out << "Structural(" << structural->uri << ", " << structural->range.start << ".." << structural->range.end
             << ")";
    }
    else
    {
        const auto& extended = std::get<ResolvedType::Extended>(type.node);
        *out << "Extended(";
        // The base may itself be extended, so the printing recurses until it reaches a nominal or
        // structural type.
        PrintTo(*extended.base, out);
        *out << ", " << extended.uri << ", " << extended.range.start << ".." << extended.range.end << ")";
    }
}

} // namespace tarnwick_lsp::workspace

namespace tarnwick_lsp::workspace::testing
{

// Holds views only, so the strings behind them must live until index_of has run.
struct SourceFile
{
    std::string_view uri;
    std::string_view text;
};

// An index of files analysed in memory.
inline WorkspaceIndex index_of(const std::vector<SourceFile>& files)
{
    WorkspaceIndex index;
    for (const SourceFile& file : files)
    {
        index.insert(file.uri, IndexedFile::from_analysis(std::string(file.text), analyze_document(file.text)));
    }
    return index;
}

// The byte range of the `occurrence`-th (from 0) match of `needle` in the text.
inline ostrel::Range byte_range(std::string_view text, std::string_view needle, std::size_t occurrence = 0)
{
    std::size_t start = text.find(needle);
    for (std::size_t skipped = 0; skipped < occurrence && start != std::string_view::npos; ++skipped)
    {
        // Resumes one byte on, so overlapping matches count: "aa" occurs twice in "aaa".
        start = text.find(needle, start + 1);
    }
    if (start == std::string_view::npos)
    {
        // A mistyped needle stops the test here instead of yielding a meaningless range.
        throw std::invalid_argument("no such text in the test source");
    }
    return {start, start + needle.size()};
}

// The protocol range of the same match.
inline Range range_of(std::string_view text, std::string_view needle, std::size_t occurrence = 0)
{
    const ostrel::Range bytes = byte_range(text, needle, occurrence);
    return {position_at(text, bytes.start), position_at(text, bytes.end)};
}

} // namespace tarnwick_lsp::workspace::testing
