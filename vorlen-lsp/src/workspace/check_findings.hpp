#pragma once

#include "resolve_session.hpp"
#include "tarnwick_lsp/diagnostics.hpp"
#include "tarnwick_lsp/line_index.hpp"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick_lsp::workspace
{

// What one check of a document works with: a resolution session whose current document is the checked one, and
// the warnings found so far.
class CheckFindings
{
public:
    CheckFindings(
        const WorkspaceIndex& index,
        std::string_view uri,
        std::string_view text,
        const semantic::SemanticDocument& model
    )
        : session(index, current_document(uri, model, text))
        , uri_(session.current().uri)
        , lines_(text)
    {
    }

    // The document's URI as the index spells it.
    std::string_view uri() const
    {
        return uri_;
    }

    void report(ostrel::Range range, std::string message)
    {
        // A token-less construct can end before it starts; such a range is reported where it starts.
        const std::size_t end = semantic::is_ordered(range) ? range.end : range.start;
        warnings_.push_back(
            diagnostics::build(lines_, range.start, end, std::move(message), diagnostics::Severity::Warning)
        );
    }

    std::vector<diagnostics::Diagnostic> take()
    {
        return std::move(warnings_);
    }

    ResolveSession session;

private:
    std::string_view uri_;
    LineIndex lines_;
    std::vector<diagnostics::Diagnostic> warnings_;
};

// "`{actual}` is not a `{expected}`".
inline std::string mismatch_message(std::string_view actual, std::string_view expected)
{
    return "`" + std::string(actual) + "` is not a `" + std::string(expected) + "`";
}

} // namespace tarnwick_lsp::workspace
