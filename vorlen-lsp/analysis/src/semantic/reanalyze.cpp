#include "tarnwick_lsp/semantic/reanalyze.hpp"

#include "analyzer.hpp"
#include "finish.hpp"
#include "shift.hpp"
#include "tarnwick_lsp/semantic/extent.hpp"
#include "tarnwick_lsp/text_change.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

namespace tarnwick_lsp::semantic
{

namespace
{

namespace ast = ostrel::ast;

// The top-level statements the edit touched: before `first` and after the touched ones, the statements of both
// texts are the same, moved. At most one statement is touched in each text.
struct Touched
{
    std::size_t first = 0;
    bool before = false;
    bool after = false;
    // The extent of every new statement.
    std::vector<ostrel::Range> extents;
};

std::optional<Touched> touched_statements(
    const WalkLayout& layout, std::span<const ast::statement::Statement* const> statements, const TextChange& edit
)
{
    Touched touched;
    touched.extents.reserve(statements.size());
    for (const ast::statement::Statement* statement : statements)
    {
        touched.extents.push_back({statement_type_start(statement->ty), statement_type_end(statement->ty)});
    }
    const auto& old = layout.statements;
    const auto moved = [&](std::size_t offset) { return offset - edit.old_end + edit.new_end; };
    std::size_t first = 0;
    while (first < old.size() && first < statements.size() && old[first].extent.end < edit.start &&
           touched.extents[first] == old[first].extent)
    {
        ++first;
    }
    std::size_t last_old = old.size();
    std::size_t last_new = statements.size();
    while (last_old > first && last_new > first && old[last_old - 1].extent.start > edit.old_end &&
           touched.extents[last_new - 1] ==
               ostrel::Range{moved(old[last_old - 1].extent.start), moved(old[last_old - 1].extent.end)})
    {
        --last_old;
        --last_new;
    }
    if (last_old - first > 1 || last_new - first > 1)
    {
        return std::nullopt;
    }
    touched.first = first;
    touched.before = last_old > first;
    touched.after = last_new > first;
    return touched;
}

// The function an edit inside its body changed: the same statement in both texts, the edit between its braces.
struct EditedFunction
{
    const ast::statement::Statement* statement = nullptr;
    ostrel::Range name;
};

std::optional<EditedFunction> edited_function(
    const ast::statement::Statement& statement, const TextChange& edit, ostrel::Range old_extent, ostrel::Range extent
)
{
    const auto* function = std::get_if<ast::statement::FunctionDefinitionStatement>(&statement.ty);
    if (function == nullptr || function->definition == nullptr || function->definition->body == nullptr ||
        extent.start != old_extent.start || extent.end - edit.new_end != old_extent.end - edit.old_end)
    {
        return std::nullopt;
    }
    const auto* body = std::get_if<ast::statement::BlockStatement>(function->definition->body.get());
    if (body == nullptr || body->open_token == nullptr || body->close_token == nullptr ||
        edit.start < body->open_token->range().end || edit.new_end > body->close_token->range().start)
    {
        return std::nullopt;
    }
    const ast::identifier::Identifier& name =
        function->name.last_item != nullptr ? *function->name.last_item : function->name.items.back().first;
    return EditedFunction{.statement = &statement, .name = token_range(name.token)};
}

// The records in [from, to) lie before the extent, in it, then after it: the indices of those in it.
template <class Record, class Position>
std::optional<std::pair<std::size_t, std::size_t>> slice_within(
    const std::vector<Record>& records, std::size_t from, std::size_t to, ostrel::Range extent, Position position
)
{
    std::size_t index = from;
    const auto at = [&] { return position(records[index]); };
    while (index < to && at() < extent.start)
    {
        ++index;
    }
    const std::size_t first = index;
    while (index < to && at() >= extent.start && at() < extent.end)
    {
        ++index;
    }
    const std::size_t last = index;
    while (index < to && at() >= extent.end)
    {
        ++index;
    }
    if (index != to)
    {
        return std::nullopt;
    }
    return std::pair{first, last};
}

template <class Record, class Position>
bool all_within(const std::vector<Record>& records, std::size_t from, ostrel::Range extent, Position position)
{
    return std::all_of(
        records.begin() + static_cast<std::ptrdiff_t>(from),
        records.end(),
        [&](const Record& record)
        {
            const std::size_t at = position(record);
            return at >= extent.start && at < extent.end;
        }
    );
}

// The old records outside the slices, moved, with the fresh ones in place of `slice`.
template <class Record, class Move>
std::vector<Record> spliced(
    const std::vector<Record>& old,
    std::span<const std::pair<std::size_t, std::size_t>> removed,
    std::pair<std::size_t, std::size_t> slice,
    std::vector<Record>&& fresh,
    std::size_t fresh_from,
    Move move
)
{
    std::vector<Record> records;
    records.reserve(old.size() + fresh.size() - fresh_from);
    std::size_t kept = 0;
    const auto keep_until = [&](std::size_t end)
    {
        for (; kept < end; ++kept)
        {
            const bool dropped = std::ranges::any_of(
                removed, [&](const auto& range) { return kept >= range.first && kept < range.second; }
            );
            if (!dropped)
            {
                move(records.emplace_back(old[kept]), kept);
            }
        }
    };
    keep_until(slice.first);
    std::move(fresh.begin() + static_cast<std::ptrdiff_t>(fresh_from), fresh.end(), std::back_inserter(records));
    kept = slice.second;
    keep_until(old.size());
    return records;
}

// What the walk of a top-level function reads of a declaration outside it.
OwnedDeclaration stub_of(const OwnedDeclaration& declaration, ostrel::Range range)
{
    OwnedDeclaration stub;
    stub.name = declaration.name;
    stub.kind = declaration.kind;
    stub.range = range;
    stub.global = declaration.global;
    stub.type_text = declaration.type_text;
    return stub;
}

std::size_t declaration_start(const OwnedDeclaration& declaration)
{
    return declaration.range.start;
}

template <class Record> std::size_t range_start(const Record& record)
{
    return record.range.start;
}

std::size_t call_start(const OwnedCall& call)
{
    return call.open_paren.start;
}

// The walk of the edited function in the file scope as it stood there: the bindings recorded before it (the last
// of a name winning), each with what the walk reads of its declaration.
struct FunctionWalk
{
    Analyzer analyzer;
    std::size_t stubs = 0;
    std::vector<OwnedReturn> returns;
};

std::optional<FunctionWalk> walk_function(
    const SemanticDocument& old,
    std::size_t walked_before,
    const EditedFunction& function,
    std::string_view text,
    OffsetShift& shift,
    ostrel::Range extent
)
{
    std::unordered_map<std::string_view, ostrel::Range> bound;
    for (std::size_t i = 0; i < walked_before; ++i)
    {
        const OwnedDeclaration& declaration = old.declarations[i];
        if (declaration.scoped && declaration.scope_depth == 0)
        {
            bound.insert_or_assign(declaration.name, declaration.range);
        }
    }
    FunctionWalk walk{.analyzer = Analyzer(text.size()), .stubs = 0, .returns = {}};
    Analyzer& analyzer = walk.analyzer;
    const auto add_stub = [&](ostrel::Range range)
    {
        const OwnedDeclaration* first = old.declaration_for_range(range);
        const ostrel::Range moved = shift.range(range);
        if (first != nullptr && analyzer.first_declaration.emplace(moved, analyzer.document.declarations.size()).second)
        {
            analyzer.document.declarations.push_back(stub_of(*first, moved));
        }
        return moved;
    };
    for (const auto& [name, range] : bound)
    {
        analyzer.scopes.front().bindings.emplace(name, add_stub(range));
    }
    add_stub(function.name);
    walk.stubs = analyzer.document.declarations.size();
    analyzer.statement_type(function.statement->ty, true);

    const SemanticDocument& fresh = analyzer.document;
    const auto function_stub = analyzer.first_declaration.find(function.name);
    const auto stubs_end = fresh.declarations.begin() + static_cast<std::ptrdiff_t>(walk.stubs);
    const bool stubs_untouched = std::all_of(
        fresh.declarations.begin(),
        stubs_end,
        [&](const OwnedDeclaration& stub) { return stub.returns.empty() || stub.range == function.name; }
    );
    const bool top_level = std::any_of(
        stubs_end, fresh.declarations.end(), [](const OwnedDeclaration& declaration) { return declaration.top_level; }
    );
    const bool outside = std::any_of(
        fresh.function_signatures.begin(),
        fresh.function_signatures.end(),
        [&](const auto& entry) { return entry.first.start < extent.start || entry.first.start >= extent.end; }
    );
    if (!stubs_untouched || top_level || outside || function_stub == analyzer.first_declaration.end() ||
        !all_within(fresh.declarations, walk.stubs, extent, declaration_start) ||
        !all_within(fresh.references, 0, extent, range_start<OwnedReference>) ||
        !all_within(fresh.member_references, 0, extent, range_start<OwnedMemberReference>) ||
        !all_within(fresh.calls, 0, extent, call_start) ||
        !all_within(fresh.duplicates, 0, extent, range_start<OwnedDuplicate>))
    {
        return std::nullopt;
    }
    walk.returns = std::move(analyzer.document.declarations[function_stub->second].returns);
    return walk;
}

// The model of the edited text from the statements the edit touched, as `reanalyze_edit` describes it.
std::optional<SemanticDocument> reanalyze_touched(
    const PreviousModel& previous,
    std::string_view text,
    const TextChange& edit,
    const std::optional<Touched>& touched,
    const ast::statement::Statement* touched_statement,
    std::span<const ostrel::Range> syntax_errors,
    WalkLayout& layout
)
{
    if (touches_conditions(previous.text, edit.start, edit.old_end) ||
        touches_conditions(text, edit.start, edit.new_end) || !touched || (touched->after && !touched->before) ||
        (touched->before && !previous.layout.statements[touched->first].function))
    {
        return std::nullopt;
    }
    const SemanticDocument& old = previous.model;
    const std::size_t hoisted = previous.layout.hoisted;
    // With no touched statement the edit lies between statements; a touched one in the old text is either walked
    // again or, gone from the new text, dropped with everything recorded in it.
    ostrel::Range old_extent{edit.start, edit.start};
    ostrel::Range extent = old_extent;
    std::optional<EditedFunction> function;
    if (touched->before)
    {
        old_extent = previous.layout.statements[touched->first].extent;
        if (old_extent.start > edit.start || old_extent.end < edit.old_end)
        {
            return std::nullopt;
        }
    }
    if (touched->after)
    {
        extent = touched->extents[touched->first];
        function = edited_function(*touched_statement, edit, old_extent, extent);
        const bool erroneous = std::ranges::any_of(
            syntax_errors,
            [&](const ostrel::Range& error) { return error.start <= extent.end && error.end >= extent.start; }
        );
        if (!function || erroneous || !previous.layout.statements[touched->first].untracked)
        {
            return std::nullopt;
        }
    }
    // A dropped statement takes its own hoisted declarations with it; nothing left may point into it.
    OffsetShift shift =
        touched->before && !touched->after
            ? OffsetShift(old_extent.start, old_extent.end, old_extent.end - edit.old_end + edit.new_end)
            : OffsetShift(edit.start, edit.old_end, edit.new_end);
    const auto hoisted_slice = slice_within(old.declarations, 0, hoisted, old_extent, declaration_start);
    const auto declarations =
        slice_within(old.declarations, hoisted, old.declarations.size(), old_extent, declaration_start);
    const auto references =
        slice_within(old.references, 0, old.references.size(), old_extent, range_start<OwnedReference>);
    const auto member_references =
        slice_within(old.member_references, 0, old.member_references.size(), old_extent, range_start<OwnedMemberReference>);
    const auto calls = slice_within(old.calls, 0, old.calls.size(), old_extent, call_start);
    const auto duplicates =
        slice_within(old.duplicates, 0, old.duplicates.size(), old_extent, range_start<OwnedDuplicate>);
    if (!hoisted_slice || !declarations || !references || !member_references || !calls || !duplicates ||
        std::any_of(
            old.declarations.begin() + static_cast<std::ptrdiff_t>(declarations->first),
            old.declarations.begin() + static_cast<std::ptrdiff_t>(declarations->second),
            [](const OwnedDeclaration& declaration) { return declaration.top_level; }
        ))
    {
        return std::nullopt;
    }

    std::optional<FunctionWalk> walk;
    std::size_t function_index = old.declarations.size();
    std::vector<std::pair<std::size_t, std::size_t>> removed;
    if (function)
    {
        const OwnedDeclaration* hoisted_function = old.declaration_for_range(function->name);
        if (hoisted_function == nullptr)
        {
            return std::nullopt;
        }
        function_index = static_cast<std::size_t>(hoisted_function - old.declarations.data());
        walk = walk_function(old, declarations->first, *function, text, shift, extent);
        if (!walk || function_index >= hoisted)
        {
            return std::nullopt;
        }
    }
    else
    {
        removed.push_back(*hoisted_slice);
    }
    SemanticDocument fresh;
    if (walk)
    {
        fresh = std::move(walk->analyzer.document);
    }
    const std::size_t stubs = walk ? walk->stubs : 0;

    SemanticDocument document;
    document.conditional_spans = old.conditional_spans;
    for (conditional::ConditionalSpan& span : document.conditional_spans)
    {
        shift.span(span);
    }
    if (!document.conditional_spans.empty())
    {
        for (std::size_t i = stubs; i < fresh.declarations.size(); ++i)
        {
            OwnedDeclaration& declaration = fresh.declarations[i];
            declaration.targets = conditional::targets_at(document.conditional_spans, declaration.range.start);
        }
    }
    keep_duplicates_compiled_together(fresh.duplicates, document.conditional_spans, text);
    document.declarations = spliced(
        old.declarations,
        removed,
        *declarations,
        std::move(fresh.declarations),
        stubs,
        [&](OwnedDeclaration& declaration, std::size_t index)
        {
            // The function's returns are those of its new body.
            if (index == function_index)
            {
                declaration.returns.clear();
            }
            shift.declaration(declaration);
            if (index == function_index)
            {
                declaration.returns = std::move(walk->returns);
            }
        }
    );
    document.references = spliced(
        old.references,
        {},
        *references,
        std::move(fresh.references),
        0,
        [&](OwnedReference& reference, std::size_t) { shift.reference(reference); }
    );
    document.member_references = spliced(
        old.member_references,
        {},
        *member_references,
        std::move(fresh.member_references),
        0,
        [&](OwnedMemberReference& reference, std::size_t) { shift.member_reference(reference); }
    );
    document.calls = spliced(
        old.calls, {}, *calls, std::move(fresh.calls), 0, [&](OwnedCall& call, std::size_t) { shift.call(call); }
    );
    document.duplicates = spliced(
        old.duplicates,
        {},
        *duplicates,
        std::move(fresh.duplicates),
        0,
        [&](OwnedDuplicate& duplicate, std::size_t) { shift.duplicate(duplicate); }
    );
    document.function_signatures.reserve(old.function_signatures.size() + fresh.function_signatures.size());
    for (const auto& [key, signature] : old.function_signatures)
    {
        if (key.start < old_extent.start || key.start >= old_extent.end)
        {
            OwnedSignature moved = signature;
            shift.signature(moved);
            document.function_signatures.emplace(shift.range(key), std::move(moved));
        }
    }
    document.function_signatures.merge(fresh.function_signatures);

    WalkLayout next = previous.layout;
    if (touched->before && !touched->after)
    {
        next.statements.erase(next.statements.begin() + static_cast<std::ptrdiff_t>(touched->first));
        next.hoisted -= hoisted_slice->second - hoisted_slice->first;
    }
    for (std::size_t i = touched->first; i < next.statements.size(); ++i)
    {
        next.statements[i].extent = touched->extents[i];
    }
    if (shift.failed() || !fresh.function_signatures.empty())
    {
        return std::nullopt;
    }
    release_spare_capacity(document);
    build_indices(document);
    layout = std::move(next);
    return document;
}

} // namespace

std::optional<SemanticDocument> reanalyze_edit(
    const PreviousModel& previous,
    std::string_view text,
    std::span<const ast::statement::Statement* const> statements,
    std::span<const ostrel::Range> syntax_errors,
    WalkLayout& layout
)
{
    const std::optional<TextChange> edit = change_between(previous.text, text);
    if (!edit)
    {
        return std::nullopt;
    }
    const std::optional<Touched> touched = touched_statements(previous.layout, statements, *edit);
    const ast::statement::Statement* statement = touched && touched->after ? statements[touched->first] : nullptr;
    return reanalyze_touched(previous, text, *edit, touched, statement, syntax_errors, layout);
}

std::optional<SemanticDocument> reanalyze_statement_edit(
    const PreviousModel& previous,
    std::string_view text,
    const TextChange& edit,
    std::size_t index,
    const ast::statement::Statement* statement,
    bool removed,
    std::span<const ostrel::Range> syntax_errors,
    WalkLayout& layout
)
{
    const auto& old = previous.layout.statements;
    const bool before = statement != nullptr || removed;
    if (index > old.size() || (before && index == old.size()) || (statement != nullptr && removed))
    {
        return std::nullopt;
    }
    Touched touched{.first = index, .before = before, .after = statement != nullptr, .extents = {}};
    touched.extents.reserve(old.size());
    for (std::size_t i = 0; i < old.size(); ++i)
    {
        const ostrel::Range extent = old[i].extent;
        if (i < index)
        {
            touched.extents.push_back(extent);
        }
        else if (i == index && statement != nullptr)
        {
            touched.extents.push_back({statement_type_start(statement->ty), statement_type_end(statement->ty)});
        }
        else if (i == index && removed)
        {
            continue;
        }
        else
        {
            touched.extents.push_back(
                {extent.start - edit.old_end + edit.new_end, extent.end - edit.old_end + edit.new_end}
            );
        }
    }
    return reanalyze_touched(previous, text, edit, touched, statement, syntax_errors, layout);
}

} // namespace tarnwick_lsp::semantic
