/*
 * Turns parsed top-level statements into a SemanticDocument. The walk makes three passes: it
 * gathers the names made global, predeclares types, then visits each statement in order, so the
 * last pass already knows what later statements declare. Afterwards the declarations get their
 * conditional targets, duplicates that never compile together are dropped, spare memory is
 * released and the lookup indices are built. The indices hold positions in the declaration list,
 * so they come last. The public entry points differ in whether they fill a WalkLayout and record
 * calls.
 */
#include "tarnwick_lsp/semantic/analyze.hpp"

#include "analyzer.hpp"
#include "finish.hpp"
#include "syntax.hpp"
#include "tarnwick_lsp/parsed_regions.hpp"
#include "tarnwick_lsp/semantic/extent.hpp"

#include <algorithm>
#include <numeric>
#include <utility>

namespace tarnwick_lsp::semantic
{

namespace
{

namespace ast = ostrel::ast;

// The names a top-level `global` statement makes global.
struct GlobalNames
{
    // The set holds views rather than copies, so the characters of the names must outlive it.
    std::unordered_set<std::string_view>& names;

    void operator()(const ast::global::FunctionGlobal& global) const
    {
        names.insert(global.name.value);
    }

    void operator()(const ast::global::UntypedVarGlobal& global) const
    {
        names.insert(global.name.value);
    }

    void operator()(const ast::variable::VarDefinitionStatement& statement) const
    {
        for_each_item(
            statement.definitions,
            [&](const ast::variable::VarDefinition& definition) { names.insert(definition.name.value); }
        );
    }

    void operator()(const ast::definition::ConstDefinitionStatement& statement) const
    {
        names.insert(statement.name.value);
    }

    void operator()(const ast::definition::EnumDefinitionStatement& statement) const
    {
        names.insert(statement.name.value);
    }

    void operator()(const ast::definition::ClassDefinitionStatement& statement) const
    {
        // A class name that is not a plain identifier gives null here and adds nothing to the set.
        if (const ast::identifier::Identifier* name = plain_class_name(*statement.name))
        {
            names.insert(name->value);
        }
    }

    void operator()(const ast::definition::StructDefinitionStatement& statement) const
    {
        names.insert(statement.name.value);
    }

    void operator()(const ast::definition::TypeDefinitionStatement& statement) const
    {
        names.insert(statement.name.value);
    }
};

} // namespace

// Removes a reported duplicate unless both declarations can be present in the same compilation. It
// first compares the machines each is compiled for, then the conditional branches each lies in. A
// position stands for the whole declaration, so its start decides.
void keep_duplicates_compiled_together(
    std::vector<OwnedDuplicate>& duplicates,
    const std::vector<conditional::ConditionalSpan>& spans,
    std::string_view text
)
{
    std::erase_if(
        duplicates,
        [&](const OwnedDuplicate& duplicate)
        {
            // The targets are bit sets. If the first declaration is compiled for one machine and
            // the second for another, nothing is shared and the pair is no duplicate.
            const auto shared = conditional::targets_at(spans, duplicate.first_range.start) &
                                conditional::targets_at(spans, duplicate.range.start);
            return shared == conditional::no_machines;
        }
    );
    // The branch scan goes over the whole text, so it is skipped when no pair is left to test.
    if (duplicates.empty())
    {
        return;
    }
    const std::vector<conditional::BranchSpan> branches = conditional::branch_spans(text);
    // Two declarations can share a machine and still lie in branches that are not nested in each
    // other, which the target sets alone do not show.
    std::erase_if(
        duplicates,
        [&](const OwnedDuplicate& duplicate)
        { return !conditional::branches_nested(branches, duplicate.first_range.start, duplicate.range.start); }
    );
}

// The indices store positions in `declarations`, not pointers, so moving the document keeps them
// valid, but adding, removing or reordering declarations means building them again.
void build_indices(SemanticDocument& document)
{
    std::vector<std::pair<InternedName, std::uint32_t>> names;
    std::vector<std::pair<TypeIdentity, std::uint32_t>> owners;
    names.reserve(document.declarations.size());
    for (std::size_t index = 0; index < document.declarations.size(); ++index)
    {
        const OwnedDeclaration& declaration = document.declarations[index];
        names.emplace_back(declaration.name, narrow_offset(index));
        // Declarations without an owner are left out of members_by_owner but stay in the other two
        // indices.
        if (declaration.owner)
        {
            owners.emplace_back(*declaration.owner, narrow_offset(index));
        }
    }
    document.declarations_by_name = GroupedIndex<InternedName, NameHash>(names);
    document.members_by_owner = GroupedIndex<TypeIdentity, TypeIdentityHash>(owners);
    document.declarations_by_range.resize(document.declarations.size());
    std::iota(document.declarations_by_range.begin(), document.declarations_by_range.end(), std::uint32_t{0});
    // Sorting positions leaves the declarations themselves in walk order. The stable sort keeps
    // that order for equal ranges.
    std::ranges::stable_sort(
        document.declarations_by_range,
        {},
        [&](std::uint32_t index)
        {
            const TextRange range = document.declarations[index].range;
            // At equal starts the shorter range comes first: 10 to 20 goes before 10 to 35.
            return std::pair{range.start, range.end};
        }
    );
}

namespace
{

// A list is copied to its exact size only when that gives back more than a sixteenth of what it copies.
template <class Record> void release_spare(std::vector<Record>& records)
{
    // With 160 records the threshold is 10: a capacity of 170 stays and 171 is trimmed. Below 16
    // records the division gives 0, so a single spare slot is enough, and an empty list gives up
    // its storage.
    if (records.capacity() - records.size() > records.size() / 16)
    {
        records.shrink_to_fit();
    }
}

} // namespace

// Trimming may move the records to new storage, so no pointer or reference into these lists may be
// held across this call.
void release_spare_capacity(SemanticDocument& document)
{
    for (OwnedDeclaration& declaration : document.declarations)
    {
        release_spare(declaration.returns);
    }
    for (OwnedCall& call : document.calls)
    {
        release_spare(call.arguments);
        release_spare(call.argument_ranges);
    }
    // Each copy lives beside its original: the lists with the least to copy go first, the declarations last.
    release_spare(document.duplicates);
    release_spare(document.member_references);
    release_spare(document.references);
    release_spare(document.calls);
    release_spare(document.declarations);
}

SemanticDocument analyze(std::string_view text)
{
    // No lexer error is kept: the regions are the same for every limit.
    const ParsedRegions parsed = parse_regions(text, 0);
    // The statement pointers lead into `parsed`, which therefore stays a named local until the
    // analysis has returned.
    return analyze_statements(text, trusted_statements(parsed));
}

namespace
{

// The records of the walk over the statements; the walk's working state is gone once it returns.
SemanticDocument walked_statements(
    std::string_view text,
    std::span<const ast::statement::Statement* const> statements,
    WalkLayout* layout,
    bool record_calls
)
{
    Analyzer analyzer(text.size());
    analyzer.record_calls = record_calls;
    analyzer.reserve_for_text(text.size());
    // A `global` statement may stand before or after the definition it names, so the names are
    // gathered before any statement is walked. The same holds for the statement that globalizes
    // all functions.
    for (const ast::statement::Statement* statement : statements)
    {
        if (const auto* global = std::get_if<ast::statement::GlobalStatement>(&statement->ty))
        {
            std::visit(
                GlobalNames{analyzer.globals},
                static_cast<const ast::global::GlobalDefinition::variant&>(*global->definition)
            );
        }
        else if (std::holds_alternative<ast::statement::GlobalizeAllFunctionsStatement>(statement->ty))
        {
            analyzer.globalize_all_functions = true;
        }
    }
    for (const ast::statement::Statement* statement : statements)
    {
        analyzer.predeclare_statement_type(statement->ty, true);
    }
    if (layout != nullptr)
    {
        // Read between the two passes, this count marks the boundary: declarations below it come
        // from predeclaring types and those from it on are added by the walk.
        layout->hoisted = analyzer.document.declarations.size();
        layout->statements.reserve(statements.size());
    }
    // Once a value of the file's variables is tracked, every later statement counts as walked with one.
    bool untracked = true;
    for (const ast::statement::Statement* statement : statements)
    {
        if (layout != nullptr)
        {
            // Sampled before the statement is walked, so it describes the state the statement
            // starts with. If the second of three statements begins tracking a value, the flags
            // are true, true, false. The && keeps the flag false even if the values become empty
            // again.
            untracked = untracked && analyzer.flow.values.empty();
            layout->statements.push_back({
                .extent = {statement_type_start(statement->ty), statement_type_end(statement->ty)},
                .untracked = untracked,
                .function = std::holds_alternative<ast::statement::FunctionDefinitionStatement>(statement->ty),
            });
        }
        analyzer.statement_type(statement->ty, true);
    }
    // Returning a member of a local copies it unless it is moved explicitly.
    return std::move(analyzer.document);
}

SemanticDocument analyze_statements_with(
    std::string_view text,
    std::span<const ast::statement::Statement* const> statements,
    WalkLayout* layout,
    bool record_calls = true
)
{
    SemanticDocument document = walked_statements(text, statements, layout, record_calls);
    document.conditional_spans = conditional::conditional_spans(text);
    // Without conditional spans the declarations keep the targets the walk gave them.
    if (!document.conditional_spans.empty())
    {
        for (OwnedDeclaration& declaration : document.declarations)
        {
            declaration.targets = conditional::targets_at(document.conditional_spans, declaration.range.start);
        }
    }
    // Dropping duplicates comes before trimming, so that the room they leave can be given back
    // too.
    keep_duplicates_compiled_together(document.duplicates, document.conditional_spans, text);
    release_spare_capacity(document);
    build_indices(document);
    return document;
}

} // namespace

SemanticDocument analyze_statements(std::string_view text, std::span<const ast::statement::Statement* const> statements)
{
    return analyze_statements_with(text, statements, nullptr);
}

SemanticDocument analyze_statements(
    std::string_view text, std::span<const ast::statement::Statement* const> statements, WalkLayout& layout
)
{
    // The walk appends to the statement list, so a layout used before must be cleared first or old
    // entries would stay in front of the new ones.
    layout = {};
    return analyze_statements_with(text, statements, &layout);
}

// Runs the same passes with call recording switched off in the analyzer, for callers that do not
// need the document's calls.
SemanticDocument analyze_statements_without_calls(
    std::string_view text, std::span<const ast::statement::Statement* const> statements
)
{
    return analyze_statements_with(text, statements, nullptr, false);
}

} // namespace tarnwick_lsp::semantic
