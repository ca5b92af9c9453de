#include "tarnwick_lsp/semantic/reanalyze.hpp"

#include "finish.hpp"
#include "function_walk.hpp"
#include "record_families.hpp"
#include "shift.hpp"
#include "tarnwick_lsp/semantic/extent.hpp"
#include "touched.hpp"

#include <algorithm>
#include <array>
#include <utility>
#include <variant>

namespace tarnwick_lsp::semantic
{

namespace
{

namespace ast = ostrel::ast;

// The function edited inside its body when `statement`, of `extent` in the edited text and `old_extent` before, is one.
std::optional<EditedFunction> edited_function(
    const ast::statement::Statement& statement,
    std::string_view text,
    const TextChange& edit,
    ostrel::Range old_extent,
    ostrel::Range extent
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
    return EditedFunction{.statement = &statement, .name = token_range(name.token), .extent = extent, .text = text};
}

// Where the edit lies in both texts: the touched statement's extents, or the edit's start when it touched none; and
// the function walked again when the new text has the touched statement.
struct EditedSpan
{
    ostrel::Range old_extent;
    ostrel::Range extent;
    std::optional<EditedFunction> function;
};

std::optional<EditedSpan> edited_span(
    const PreviousModel& previous,
    std::string_view text,
    const TextChange& edit,
    const Touched& touched,
    const ast::statement::Statement* touched_statement,
    std::span<const ostrel::Range> syntax_errors
)
{
    const ostrel::Range start{edit.start, edit.start};
    EditedSpan span{.old_extent = start, .extent = start, .function = std::nullopt};
    if (touched.before)
    {
        span.old_extent = previous.layout.statements[touched.first].extent;
        if (span.old_extent.start > edit.start || span.old_extent.end < edit.old_end)
        {
            return std::nullopt;
        }
    }
    if (touched.after)
    {
        const ostrel::Range extent = touched.extents[touched.first];
        span.extent = extent;
        span.function = edited_function(*touched_statement, text, edit, span.old_extent, extent);
        const bool erroneous = std::ranges::any_of(
            syntax_errors,
            [&](const ostrel::Range& error) { return error.start <= extent.end && error.end >= extent.start; }
        );
        if (!span.function || erroneous || !previous.layout.statements[touched.first].untracked)
        {
            return std::nullopt;
        }
    }
    return span;
}

// The records of the touched statement in each list of the old model.
struct Slices
{
    // Among the hoisted declarations, then among the others.
    Slice hoisted;
    Slice declarations;
    std::array<Slice, statement_family_count> families;
};

// Nothing when the records of a list do not lie before the extent, in it, then after it, or the statement declared
// something at the top level.
std::optional<Slices> slices_of(const SemanticDocument& old, std::size_t hoisted, ostrel::Range old_extent)
{
    const auto hoisted_slice = slice_within(old.declarations, 0, hoisted, old_extent, declaration_start);
    const auto declarations =
        slice_within(old.declarations, hoisted, old.declarations.size(), old_extent, declaration_start);
    if (!hoisted_slice || !declarations ||
        std::any_of(
            old.declarations.begin() + static_cast<std::ptrdiff_t>(declarations->first),
            old.declarations.begin() + static_cast<std::ptrdiff_t>(declarations->second),
            [](const OwnedDeclaration& declaration) { return declaration.top_level; }
        ))
    {
        return std::nullopt;
    }
    Slices slices{.hoisted = *hoisted_slice, .declarations = *declarations, .families = {}};
    const bool sliced = all_families(
        [&](const auto& family, std::size_t index)
        {
            const auto& records = old.*family.records;
            const auto slice = slice_within(records, 0, records.size(), old_extent, family.position);
            if (slice)
            {
                slices.families[index] = *slice;
            }
            return slice.has_value();
        }
    );
    return sliced ? std::optional<Slices>(slices) : std::nullopt;
}

// What the old model's records are spliced with: the fresh records of the walk, from `stubs` on among the
// declarations, in place of the slices; the old declarations in `removed` dropped; the returns of the function's
// hoisted declaration, `function_index`, replaced with those of its new body.
struct ModelSplice
{
    Slices slices;
    SemanticDocument fresh;
    std::size_t stubs = 0;
    std::vector<Slice> removed;
    std::size_t function_index = 0;
    std::vector<OwnedReturn> returns;
    ostrel::Range old_extent;
};

// The walk of the edited function, or none when the touched statement is dropped with its hoisted declarations.
std::optional<ModelSplice> model_splice(
    const SemanticDocument& old, std::size_t hoisted, const EditedSpan& span, OffsetShift& shift
)
{
    std::optional<Slices> slices = slices_of(old, hoisted, span.old_extent);
    if (!slices)
    {
        return std::nullopt;
    }
    ModelSplice splice{
        .slices = *slices,
        .fresh = {},
        .stubs = 0,
        .removed = {},
        .function_index = old.declarations.size(),
        .returns = {},
        .old_extent = span.old_extent};
    if (!span.function)
    {
        splice.removed.push_back(slices->hoisted);
        return splice;
    }
    const OwnedDeclaration* hoisted_function = old.declaration_for_range(span.function->name);
    if (hoisted_function == nullptr)
    {
        return std::nullopt;
    }
    splice.function_index = static_cast<std::size_t>(hoisted_function - old.declarations.data());
    std::optional<FunctionWalk> walk = walk_function(old, slices->declarations.first, *span.function, shift);
    if (!walk || splice.function_index >= hoisted)
    {
        return std::nullopt;
    }
    splice.fresh = std::move(walk->analyzer.document);
    splice.stubs = walk->stubs;
    splice.returns = std::move(walk->returns);
    return splice;
}

std::vector<OwnedDeclaration> spliced_declarations(const SemanticDocument& old, ModelSplice& splice, OffsetShift& shift)
{
    return spliced(
        old.declarations,
        splice.removed,
        splice.slices.declarations,
        std::move(splice.fresh.declarations),
        splice.stubs,
        [&](OwnedDeclaration& declaration, std::size_t index)
        {
            if (index == splice.function_index)
            {
                declaration.returns.clear();
            }
            shift.declaration(declaration);
            if (index == splice.function_index)
            {
                declaration.returns = std::move(splice.returns);
            }
        }
    );
}

// The old signatures outside the statement, moved, and the fresh ones; a fresh one at a moved one's place is left in
// `fresh`.
void splice_signatures(
    const SemanticDocument& old,
    SemanticDocument& fresh,
    ostrel::Range old_extent,
    OffsetShift& shift,
    SemanticDocument& document
)
{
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
}

// The old model's records around the statement, moved, and the fresh ones of its walk in place of its own.
SemanticDocument spliced_model(
    const SemanticDocument& old, ModelSplice& splice, OffsetShift& shift, std::string_view text
)
{
    SemanticDocument& fresh = splice.fresh;
    SemanticDocument document;
    document.conditional_spans = old.conditional_spans;
    for (conditional::ConditionalSpan& span : document.conditional_spans)
    {
        shift.span(span);
    }
    if (!document.conditional_spans.empty())
    {
        for (std::size_t i = splice.stubs; i < fresh.declarations.size(); ++i)
        {
            OwnedDeclaration& declaration = fresh.declarations[i];
            declaration.targets = conditional::targets_at(document.conditional_spans, declaration.range.start);
        }
    }
    keep_duplicates_compiled_together(fresh.duplicates, document.conditional_spans, text);
    document.declarations = spliced_declarations(old, splice, shift);
    all_families(
        [&](const auto& family, std::size_t index)
        {
            document.*family.records = spliced(
                old.*family.records,
                {},
                splice.slices.families[index],
                std::move(fresh.*family.records),
                0,
                [&](auto& record, std::size_t) { (shift.*family.move)(record); }
            );
            return true;
        }
    );
    splice_signatures(old, fresh, splice.old_extent, shift, document);
    return document;
}

// The layout of the new text: the touched statement dropped with its hoisted declarations, or kept; the statements
// from it on at their new extents.
WalkLayout next_layout(const WalkLayout& layout, const Touched& touched, Slice hoisted)
{
    WalkLayout next = layout;
    if (touched.before && !touched.after)
    {
        next.statements.erase(next.statements.begin() + static_cast<std::ptrdiff_t>(touched.first));
        next.hoisted -= hoisted.second - hoisted.first;
    }
    for (std::size_t i = touched.first; i < next.statements.size(); ++i)
    {
        next.statements[i].extent = touched.extents[i];
    }
    return next;
}

// The statement `index` of the previous `layout` touched, as `reanalyze_statement_edit` describes it.
Touched touched_statement(
    const WalkLayout& layout,
    const TextChange& edit,
    std::size_t index,
    const ostrel::ast::statement::Statement* statement,
    bool removed
)
{
    const auto& old = layout.statements;
    Touched touched{
        .first = index, .before = statement != nullptr || removed, .after = statement != nullptr, .extents = {}};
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
            // A statement that ends before it starts (as some broken ones do, at 0) keeps that end.
            const auto moved = [&](std::size_t offset)
            { return offset < edit.start ? offset : offset - edit.old_end + edit.new_end; };
            touched.extents.push_back({moved(extent.start), moved(extent.end)});
        }
    }
    return touched;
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
    const std::optional<EditedSpan> span =
        edited_span(previous, text, edit, *touched, touched_statement, syntax_errors);
    if (!span)
    {
        return std::nullopt;
    }
    // A dropped statement takes its own hoisted declarations with it; nothing left may point into it.
    const ostrel::Range old_extent = span->old_extent;
    OffsetShift shift =
        touched->before && !touched->after
            ? OffsetShift(old_extent.start, old_extent.end, old_extent.end - edit.old_end + edit.new_end)
            : OffsetShift(edit.start, edit.old_end, edit.new_end);
    std::optional<ModelSplice> splice = model_splice(previous.model, previous.layout.hoisted, *span, shift);
    if (!splice)
    {
        return std::nullopt;
    }
    SemanticDocument document = spliced_model(previous.model, *splice, shift, text);
    WalkLayout next = next_layout(previous.layout, *touched, splice->slices.hoisted);
    if (shift.failed() || !splice->fresh.function_signatures.empty())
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
    const Touched touched = touched_statement(previous.layout, edit, index, statement, removed);
    return reanalyze_touched(previous, text, edit, touched, statement, syntax_errors, layout);
}

} // namespace tarnwick_lsp::semantic
