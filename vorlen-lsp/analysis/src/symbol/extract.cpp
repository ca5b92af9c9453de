/*
 * Walks statements and collects the symbols they define into one flat outline, in source order. A
 * visitor picks the action for each statement kind: definitions go to the symbol builders,
 * compound statements recurse into their bodies, and other kinds give nothing. The builders call
 * back into the statement functions for function bodies, so the two sides recurse into each other.
 * Blocks, branches and loops add no level of their own; a variable inside an `if` is listed beside
 * what surrounds that `if`.
 */
#include "tarnwick_lsp/symbol/extract.hpp"

#include "definition.hpp"
#include "ostrel/ast/ast.hpp"
#include "tarnwick_lsp/parsed_regions.hpp"

#include <iterator>
#include <utility>
#include <variant>

namespace tarnwick_lsp::symbol
{

namespace
{

namespace ast = ostrel::ast;
using Symbols = Outline;

// Whole runs are added at the end, which keeps each parent directly in front of its descendants.
// `more` is left with moved-from symbols and must not be used afterwards.
void append(Symbols& symbols, Symbols&& more)
{
    symbols.insert(symbols.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

// The index keeps every file's symbols: no list keeps the room its growth left.
Symbols without_spare_room(Symbols symbols)
{
    symbols.shrink_to_fit();
    return symbols;
}

// Used for blocks and for the bodies of switch cases, which both hold their statements in a
// vector.
Symbols symbols_of_statements(const std::vector<ast::statement::Statement>& statements)
{
    Symbols symbols;
    for (const auto& statement : statements)
    {
        append(symbols, symbols_for_statement(statement));
    }
    return without_spare_room(std::move(symbols));
}

// Wraps a single symbol, so that definitions without children fit the list type that each visitor
// overload has to return.
Symbols one(OwnedDocumentSymbol symbol)
{
    Symbols symbols;
    symbols.push_back(std::move(symbol));
    return symbols;
}

// `global` and what follows it: the symbols of the statement without `global`.
Symbols global_symbols(const ast::global::GlobalDefinition& definition)
{
    struct Visit
    {
        Symbols operator()(const ast::global::FunctionGlobal& function) const
        {
            // This form carries just a name here, so the symbol is a leaf with no range beyond
            // that name, unlike a function definition with a body.
            return one(name_symbol(function.name, SymbolKind::Function));
        }

        Symbols operator()(const ast::global::UntypedVarGlobal& var) const
        {
            return one(name_symbol(var.name, SymbolKind::Variable));
        }

        Symbols operator()(const ast::variable::VarDefinitionStatement& var) const
        {
            // One statement may define several variables, so this can give more than one symbol.
            return var_symbols(var);
        }

        Symbols operator()(const ast::definition::ConstDefinitionStatement& const_) const
        {
            return one(const_symbol(const_));
        }

        Symbols operator()(const ast::definition::EnumDefinitionStatement& enum_) const
        {
            return enum_symbol(enum_);
        }

        Symbols operator()(const ast::definition::ClassDefinitionStatement& class_) const
        {
            return class_symbol(class_);
        }

        Symbols operator()(const ast::definition::StructDefinitionStatement& struct_) const
        {
            return struct_symbol(struct_);
        }

        Symbols operator()(const ast::definition::TypeDefinitionStatement& typedef_) const
        {
            return one(typedef_symbol(typedef_));
        }
    };

    // `std::visit` needs a result for each alternative, so a new kind of global definition has to
    // get an overload above before this compiles.
    return std::visit(Visit{}, definition);
}

// Definitions give their own symbols; compound statements lift the symbols of the statements they hold.
struct StatementSymbols
{
    Symbols operator()(const ast::statement::EmptyStatement&) const
    {
        return {};
    }

    Symbols operator()(const ast::statement::BlockStatement& block) const
    {
        // No symbol is made for the block itself, so its contents move up to the enclosing level.
        // `{ local a; { local b } }` gives `a` and `b` side by side.
        return symbols_of_statements(block.statements);
    }

    Symbols operator()(const ast::statement::IfStatement& if_) const
    {
        // The variant has a form without `else` and one with it; the first is finished here, so
        // the `std::get` below is reached for the other.
        if (const auto* no_else = std::get_if<ast::control::NoElse>(&if_.ty))
        {
            return symbols_for_statement_type(*no_else->body);
        }
        const auto& with_else = std::get<ast::control::Else>(if_.ty);
        // The body before `else` is a full statement while the `else` body is a bare statement
        // type, hence the two different calls. The first body is added first to keep source order.
        Symbols symbols = symbols_for_statement(*with_else.body);
        append(symbols, symbols_for_statement_type(*with_else.else_body));
        return symbols;
    }

    Symbols operator()(const ast::statement::WhileStatement& while_) const
    {
        return symbols_for_statement_type(*while_.body);
    }

    Symbols operator()(const ast::statement::DoWhileStatement& do_while) const
    {
        // The body is a full statement here, whereas the other loops hold a bare statement type.
        return symbols_for_statement(*do_while.body);
    }

    Symbols operator()(const ast::statement::SwitchStatement& switch_) const
    {
        Symbols symbols;
        for (const auto& case_ : switch_.cases)
        {
            // Cases are joined in order without a level for each case, so the same name defined in
            // two cases is listed twice.
            append(symbols, symbols_of_statements(case_.body));
        }
        return symbols;
    }

    // The initializer is not looked at.
    Symbols operator()(const ast::statement::ForStatement& for_) const
    {
        // With `for (local i = 0; ...) { local a }` the outline gets `a` but not `i`.
        return symbols_for_statement_type(*for_.body);
    }

    Symbols operator()(const ast::statement::ForeachStatement& foreach) const
    {
        // The loop variables are not listed either; just what the body defines is.
        return symbols_for_statement_type(*foreach.body);
    }

    Symbols operator()(const ast::statement::BreakStatement&) const
    {
        return {};
    }

    Symbols operator()(const ast::statement::ContinueStatement&) const
    {
        return {};
    }

    Symbols operator()(const ast::statement::ReturnStatement&) const
    {
        // The returned expression is not searched, so a function or class written inside it gives
        // no symbols.
        return {};
    }

    Symbols operator()(const ast::statement::YieldStatement&) const
    {
        return {};
    }

    Symbols operator()(const ast::statement::VarDefinitionStatement& var) const
    {
        // The names are listed but their initial values are not searched, so a function assigned
        // to a variable does not show its own locals.
        return var_symbols(var);
    }

    Symbols operator()(const ast::statement::ConstructorDefinitionStatement& constructor) const
    {
        return constructor_symbol(constructor);
    }

    Symbols operator()(const ast::statement::FunctionDefinitionStatement& function) const
    {
        return function_symbol(function);
    }

    Symbols operator()(const ast::statement::ClassDefinitionStatement& class_) const
    {
        return class_symbol(class_);
    }

    Symbols operator()(const ast::statement::TryCatchStatement& try_catch) const
    {
        // The symbols of the `try` body come before those of the `catch` body, as in the source.
        // The caught name itself gets no symbol.
        Symbols symbols = symbols_for_statement(*try_catch.body);
        append(symbols, symbols_for_statement_type(*try_catch.catch_body));
        return symbols;
    }

    Symbols operator()(const ast::statement::ThrowStatement&) const
    {
        return {};
    }

    Symbols operator()(const ast::statement::ConstDefinitionStatement& const_) const
    {
        return one(const_symbol(const_));
    }

    Symbols operator()(const ast::statement::EnumDefinitionStatement& enum_) const
    {
        return enum_symbol(enum_);
    }

    Symbols operator()(const ast::statement::ExpressionStatement&) const
    {
        // Expressions are not descended into, so a function assigned to a table slot in such a
        // statement stays out of the outline.
        return {};
    }

    Symbols operator()(const ast::statement::ThreadStatement&) const
    {
        return {};
    }

    Symbols operator()(const ast::statement::DelayThreadStatement&) const
    {
        return {};
    }

    Symbols operator()(const ast::statement::WaitThreadStatement&) const
    {
        return {};
    }

    Symbols operator()(const ast::statement::WaitThreadSoloStatement&) const
    {
        return {};
    }

    Symbols operator()(const ast::statement::WaitStatement&) const
    {
        return {};
    }

    Symbols operator()(const ast::statement::StructDefinitionStatement& struct_) const
    {
        return struct_symbol(struct_);
    }

    Symbols operator()(const ast::statement::TypeDefinitionStatement& typedef_) const
    {
        return one(typedef_symbol(typedef_));
    }

    Symbols operator()(const ast::statement::GlobalStatement& global) const
    {
        // The inner definition is a different variant from the statement types, so it goes through
        // a visitor of its own.
        return global_symbols(*global.definition);
    }

    Symbols operator()(const ast::statement::GlobalizeAllFunctionsStatement&) const
    {
        return {};
    }

    Symbols operator()(const ast::statement::UntypedStatement&) const
    {
        return {};
    }
};

} // namespace

Symbols extract(std::string_view text)
{
    // Held in a local so that the parsed regions live until the symbols have been built from their
    // statements.
    const ParsedRegions parsed = parse_regions(text, 0);
    return extract_statements(trusted_statements(parsed));
}

// Takes statements that are already parsed, so a caller that has them need not parse the text
// again. The pointers are dereferenced without a check and must not be null; an empty span gives
// an empty outline.
Symbols extract_statements(std::span<const ast::statement::Statement* const> statements)
{
    Symbols symbols;
    for (const auto* statement : statements)
    {
        append(symbols, symbols_for_statement(*statement));
    }
    return without_spare_room(std::move(symbols));
}

// The part of a statement outside `ty` plays no role in the outline, so both entry points end in
// the same visitor.
Symbols symbols_for_statement(const ast::statement::Statement& statement)
{
    return symbols_for_statement_type(statement.ty);
}

// The recursion passes through here for nested bodies, so its depth grows with the nesting of the
// source.
Symbols symbols_for_statement_type(const ast::statement::StatementType& statement)
{
    return std::visit(StatementSymbols{}, statement);
}

} // namespace tarnwick_lsp::symbol
