#pragma once

#include "resolve_session.hpp"
#include "tarnwick_lsp/diagnostics.hpp"
#include "tarnwick_lsp/line_index.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick_lsp::workspace
{

// What the checks of one document share: a resolution session whose current document is the checked one, and the
// document's lines for the warnings' ranges.
class CheckContext
{
public:
    CheckContext(
        const WorkspaceIndex& index,
        std::string_view uri,
        std::string_view text,
        const semantic::SemanticDocument& checked
    )
        : session(index, current_document(uri, checked, text))
        , model(checked)
        , uri_(session.current().uri)
        , lines_(lines_of(index, uri_, text, own_lines_))
    {
    }

    // The document's URI as the index spells it.
    std::string_view uri() const
    {
        return uri_;
    }

    diagnostics::Diagnostic warning(ostrel::Range range, std::string message) const
    {
        // A token-less construct can end before it starts; such a range is reported where it starts.
        const std::size_t end = semantic::is_ordered(range) ? range.end : range.start;
        return diagnostics::build(lines_, range.start, end, std::move(message), diagnostics::Severity::Warning);
    }

    ResolveSession session;
    const semantic::SemanticDocument& model;

private:
    // The index's lines of the document when it stores the same text, as it does for an open document; else the
    // text's own, kept in `own`.
    static const LineIndex& lines_of(
        const WorkspaceIndex& index, std::string_view key, std::string_view text, std::optional<LineIndex>& own
    )
    {
        const auto stored = index.files.find(key);
        if (stored != index.files.end() && stored->second.text == text)
        {
            return stored->second.lines;
        }
        return own.emplace(text);
    }

    std::string_view uri_;
    std::optional<LineIndex> own_lines_;
    const LineIndex& lines_;
};

// The warnings of one check, in the order found.
class CheckFindings
{
public:
    explicit CheckFindings(const CheckContext& context)
        : context_(context)
    {
    }

    void report(ostrel::Range range, std::string message)
    {
        warnings_.push_back(context_.warning(range, std::move(message)));
    }

    std::vector<diagnostics::Diagnostic> take()
    {
        return std::move(warnings_);
    }

private:
    const CheckContext& context_;
    std::vector<diagnostics::Diagnostic> warnings_;
};

// "`{actual}` is not a `{expected}`".
inline std::string mismatch_message(std::string_view actual, std::string_view expected)
{
    // Appended piece by piece: g++ 12 takes `"`" + std::string(...)` for an overlapping copy at -O3.
    std::string message = "`";
    message.append(actual).append("` is not a `").append(expected).append("`");
    return message;
}

// The checks over a shared context; the answers of its session serve every resolution of the document.
std::vector<diagnostics::Diagnostic> invalid_members(CheckContext& context);

// Both call checks from one lookup of each call's signatures.
struct CallFindings
{
    std::vector<diagnostics::Diagnostic> arity;
    std::vector<diagnostics::Diagnostic> argument_types;
};

CallFindings call_findings(CheckContext& context);

std::vector<diagnostics::Diagnostic> type_mismatches(CheckContext& context);

} // namespace tarnwick_lsp::workspace
