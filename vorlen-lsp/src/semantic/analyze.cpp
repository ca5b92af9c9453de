/*
 * Turns source text into a SemanticDocument. The text is lexed into regions, each region is
 * parsed, and the statements that can be vouched for go on to analyze_statements. There one shared
 * Analyzer sees the list three times: to collect global names, to predeclare, and to walk the
 * statements in full. The document it leaves behind then gets its conditional spans, loses
 * duplicates that do not meet in one build, and is indexed last, because the indices hold
 * positions in the finished declaration list.
 */
#include "tarnwick_lsp/semantic/analyze.hpp"

#include "analyzer.hpp"
#include "ostrel/lexer/lexer.hpp"
#include "ostrel/parser/parse.hpp"

#include <algorithm>
#include <utility>

namespace tarnwick_lsp::semantic
{

namespace
{

namespace ast = ostrel::ast;

// The names a top-level `global` statement makes global.
struct GlobalNames
{
    // Holds views, not copies, so the storage behind the inserted names has to outlive their use
    // by the analyzer.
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
        // Listed items come paired with their separator; an item without one is kept apart in
        // last_item, so both places have to be read.
        for (const auto& [definition, separator] : statement.definitions.items)
        {
            names.insert(definition.name.value);
        }
        if (statement.definitions.last_item != nullptr)
        {
            names.insert(statement.definitions.last_item->name.value);
        }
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
        // A class name that is not plain yields null here and adds nothing to the set.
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

// A statement that a region cut by a lexer error can vouch for.
bool is_trusted(const ostrel::parser::ParsedStatement& parsed, const ostrel::lexer::TokenRegion& region)
{
    const std::size_t count = region.tokens.size();
    if (parsed.token_range.end > count)
    {
        return false;
    }
    // With 10 tokens in the region, a statement ending at 8 is followed by other tokens, so the
    // cut did not shorten it. One ending at 10 touches the cut and passes here only if the region
    // does not end at an error.
    if (parsed.token_range.end < count || !region.ends_at_error)
    {
        return true;
    }
    // Keeps the back() below from being called on an empty region.
    if (count == 0)
    {
        return false;
    }
    // The statement runs up to the error, so its last token must show that it was finished: by a
    // recorded new line, a closing brace or a semicolon.
    const ostrel::token::Token& last = region.tokens.back().token;
    return last.new_line.has_value() || ostrel::token::is_terminal(last.ty, ostrel::token::TerminalToken::CloseBrace) ||
           ostrel::token::is_terminal(last.ty, ostrel::token::TerminalToken::Semicolon);
}

// Filters in two steps, first by shared targets and then by how the branches nest. The document's
// conditional_spans must be filled in before the call, since the first step reads them.
void keep_duplicates_compiled_together(SemanticDocument& document, std::string_view text)
{
    auto& duplicates = document.duplicates;
    const auto& spans = document.conditional_spans;
    std::erase_if(
        duplicates,
        [&](const OwnedDuplicate& duplicate)
        {
            const auto shared = conditional::targets_at(spans, duplicate.first_range.start) &
                                conditional::targets_at(spans, duplicate.range.start);
            return shared == conditional::no_machines;
        }
    );
    // The second step has to go over the text for its branch spans, which is skipped when no
    // duplicate is left.
    if (duplicates.empty())
    {
        return;
    }
    const std::vector<conditional::BranchSpan> branches = conditional::branch_spans(text);
    // Sharing a target is not enough to keep a pair: both positions must also lie in branches that
    // nest.
    std::erase_if(
        duplicates,
        [&](const OwnedDuplicate& duplicate)
        { return !conditional::branches_nested(branches, duplicate.first_range.start, duplicate.range.start); }
    );
}

// Records positions rather than pointers, so declarations must not be reordered, inserted or
// erased afterwards. It appends to the lists, and a second run on the same document would enter
// every position twice.
void build_indices(SemanticDocument& document)
{
    for (std::size_t index = 0; index < document.declarations.size(); ++index)
    {
        const OwnedDeclaration& declaration = document.declarations[index];
        document.declarations_by_name[declaration.name].push_back(index);
        if (declaration.owner)
        {
            document.members_by_owner[*declaration.owner].push_back(index);
        }
    }
}

} // namespace

SemanticDocument analyze(std::string_view text)
{
    const ostrel::lexer::PartialTokenization tokenization =
        ostrel::lexer::tokenize_partial_with_error_limit(text, ostrel::Dialect::Extended, 0);
    std::vector<ostrel::parser::PartialParse> parses;
    // The statement pointers gathered below lead into these parses, which therefore have to live
    // until analyze_statements returns. Reserving one slot per region also keeps the vector from
    // moving its elements while it grows.
    parses.reserve(tokenization.regions.size());
    std::vector<const ast::statement::Statement*> statements;
    for (const ostrel::lexer::TokenRegion& region : tokenization.regions)
    {
        parses.push_back(ostrel::parser::parse_partial(region.tokens, ostrel::Dialect::Extended));
        for (const ostrel::parser::ParsedStatement& parsed : parses.back().statements)
        {
            if (is_trusted(parsed, region))
            {
                statements.push_back(&parsed.statement);
            }
        }
    }
    return analyze_statements(text, statements);
}

SemanticDocument analyze_statements(std::string_view text, std::span<const ast::statement::Statement* const> statements)
{
    Analyzer analyzer(text.size());
    // This pass finishes before anything is declared, so a `global` statement takes effect for the
    // whole list, wherever it stands in it.
    for (const ast::statement::Statement* statement : statements)
    {
        if (const auto* global = std::get_if<ast::statement::GlobalStatement>(&statement->ty))
        {
            // GlobalNames needs an overload for every alternative of the definition; std::visit
            // does not compile if one is missing.
            std::visit(
                GlobalNames{analyzer.globals},
                static_cast<const ast::global::GlobalDefinition::variant&>(global->definition)
            );
        }
        else if (std::holds_alternative<ast::statement::GlobalizeAllFunctionsStatement>(statement->ty))
        {
            analyzer.globalize_all_functions = true;
        }
    }
    // Covers the whole list before the full walk starts, so the walk of an early statement can
    // already rely on what later ones predeclare.
    for (const ast::statement::Statement* statement : statements)
    {
        analyzer.predeclare_statement_type(statement->ty, true);
    }
    for (const ast::statement::Statement* statement : statements)
    {
        analyzer.statement_type(statement->ty, true);
    }
    // The analyzer's document is moved from here on, so every further step works on the local one.
    SemanticDocument document = std::move(analyzer.document);
    document.conditional_spans = conditional::conditional_spans(text);
    // Without conditional spans the declarations keep the targets they already have.
    if (!document.conditional_spans.empty())
    {
        for (OwnedDeclaration& declaration : document.declarations)
        {
            declaration.targets = conditional::targets_at(document.conditional_spans, declaration.range.start);
        }
    }
    keep_duplicates_compiled_together(document, text);
    build_indices(document);
    return document;
}

} // namespace tarnwick_lsp::semantic
