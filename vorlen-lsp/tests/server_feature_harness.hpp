#pragma once

#include "tarnwick_lsp/document_analysis.hpp"
#include "tarnwick_lsp/position.hpp"
#include "tarnwick_lsp/server/backend.hpp"
#include "tarnwick_lsp/uri.hpp"
#include "tarnwick_lsp/workspace/indexed_file.hpp"
#include "text_at.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// Documents with a `$0` cursor marker, opened in a server state without a client, and the params of requests
// about them.
namespace feature_test
{

using nlohmann::json;

inline constexpr std::string_view cursor_marker = "$0";

// A text without its cursor marker, and the marker's offset (the text's end when it has none).
struct Marked
{
    std::string text;
    std::size_t offset = 0;
};

inline Marked marked(std::string_view source)
{
    Marked result{std::string(source), source.size()};
    if (auto found = result.text.find(cursor_marker); found != std::string::npos)
    {
        result.text.erase(found, cursor_marker.size());
        result.offset = found;
    }
    return result;
}

// The detail of the declaration whose name starts where `needle` first occurs.
inline std::string detail_at(std::string_view text, std::string_view needle)
{
    auto model = tarnwick_lsp::analyze_document(text).semantic;
    const auto* declaration = model.declaration_at(text.find(needle));
    EXPECT_NE(declaration, nullptr) << needle;
    return declaration == nullptr ? std::string() : std::string(declaration->detail.view());
}

inline std::string squirrel_block(const std::string& code)
{
    return "```squirrel\n" + code + "\n```";
}

inline json position_json(const tarnwick_lsp::Position& position)
{
    return {{"line", position.line}, {"character", position.character}};
}

inline json range_json(const tarnwick_lsp::Range& range)
{
    return {{"start", position_json(range.start)}, {"end", position_json(range.end)}};
}

class FeatureWorkspace
{
public:
    tarnwick_lsp::Backend backend{tarnwick_lsp::protocol::Client{nullptr}};

    // Opens the document and indexes it as the editor's text; returns the cursor.
    tarnwick_lsp::Position open(const std::string& uri, std::string_view source)
    {
        auto document = marked(source);
        auto analysis = tarnwick_lsp::analyze_document(document.text);
        auto diagnostics = analysis.diagnostics(uri, document.text);
        tarnwick_lsp::Document open_document{
            uri,
            document.text,
            tarnwick_lsp::shared_parts(tarnwick_lsp::DocumentAnalysis(analysis)),
            std::move(diagnostics),
            1};
        (*backend.documents.write())[tarnwick_lsp::uri::canonical(uri)] = std::move(open_document);
        backend.workspace.write()->insert(
            uri, tarnwick_lsp::workspace::IndexedFile::from_analysis(document.text, std::move(analysis))
        );
        texts_[uri] = document.text;
        return tarnwick_lsp::position_at(document.text, document.offset);
    }

    // Indexes a file that is not open.
    void index(const std::string& uri, std::string_view text)
    {
        backend.workspace.write()->insert(
            uri,
            tarnwick_lsp::workspace::IndexedFile::from_analysis(std::string(text), tarnwick_lsp::analyze_document(text))
        );
        texts_[uri] = std::string(text);
    }

    // A manifest lists the file with these machines.
    void run_on(const std::string& uri, tarnwick_lsp::conditional::VmTargets targets, std::int64_t priority = 0)
    {
        backend.workspace.write()->scripts[tarnwick_lsp::uri::canonical(uri)] = {priority, 0, targets};
    }

    void set_api_root(const std::filesystem::path& root)
    {
        backend.workspace.write()->set_api_source_roots({root});
    }

    // The protocol range of the `nth` occurrence of `needle` in a file's text.
    json range(const std::string& uri, std::string_view needle, std::size_t nth = 0) const
    {
        const auto& text = texts_.at(uri);
        const std::size_t start = tarnwick_lsp::testing::at(text, needle, nth);
        return range_json(
            {tarnwick_lsp::position_at(text, start), tarnwick_lsp::position_at(text, start + needle.size())}
        );
    }

    json location(const std::string& uri, std::string_view needle, std::size_t nth = 0) const
    {
        return {{"uri", uri}, {"range", range(uri, needle, nth)}};
    }

private:
    std::map<std::string, std::string> texts_;
};

inline json cursor_params(const std::string& uri, const tarnwick_lsp::Position& position)
{
    return {{"textDocument", {{"uri", uri}}}, {"position", position_json(position)}};
}

} // namespace feature_test
