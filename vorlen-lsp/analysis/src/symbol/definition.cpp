#include "definition.hpp"

#include "class_name.hpp"
#include "tarnwick_lsp/symbol/extract.hpp"

#include <string>
#include <utility>
#include <variant>

namespace tarnwick_lsp::symbol
{

namespace
{

namespace ast = ostrel::ast;
using ostrel::token::Token;

ostrel::Range token_span(const Token& first, const Token& last)
{
    return {first.range().start, last.range().end};
}

// A function-like symbol: its range runs from `first` to the body's `}`, or to `name_token` when the body is not a
// block; only a block body's statements give children.
OwnedDocumentSymbol body_symbol(
    std::string name,
    SymbolKind kind,
    const Token& first,
    const Token& name_token,
    const ast::function::FunctionDefinition& definition
)
{
    OwnedDocumentSymbol symbol{std::move(name), {}, token_span(first, name_token), name_token.range(), kind};
    const auto* block = definition.body ? std::get_if<ast::statement::BlockStatement>(definition.body.get()) : nullptr;
    if (block != nullptr)
    {
        symbol.range = token_span(first, *block->close_token);
        symbol.children = symbols_for_statement_type(*definition.body);
    }
    return symbol;
}

// Every part of a function's name joined by "::".
std::string qualified_name(const ast::list::SeparatedList1<ast::identifier::Identifier>& name)
{
    std::string joined;
    for (const auto& [part, separator] : name.items)
    {
        joined.append(part.value).append("::");
    }
    return joined.append(name.last_item->value);
}

OwnedDocumentSymbol member_symbol(const ast::slot::Slot& slot)
{
    struct Visit
    {
        OwnedDocumentSymbol operator()(const ast::slot::PropertySlot& property) const
        {
            return name_symbol(property.name, SymbolKind::Field);
        }

        OwnedDocumentSymbol operator()(const ast::slot::ComputedPropertySlot& computed) const
        {
            return {
                "[computed]",
                {},
                token_span(*computed.open_token, *computed.close_token),
                computed.open_token->range(),
                SymbolKind::Field,
            };
        }

        OwnedDocumentSymbol operator()(const ast::slot::ConstructorSlot& constructor) const
        {
            const Token& keyword = *constructor.constructor_token;
            return body_symbol("constructor", SymbolKind::Constructor, keyword, keyword, *constructor.definition);
        }

        OwnedDocumentSymbol operator()(const ast::slot::FunctionSlot& function) const
        {
            return body_symbol(
                std::string(function.name.value),
                SymbolKind::Method,
                *function.function_token,
                *function.name.token,
                *function.definition
            );
        }
    };

    return std::visit(Visit{}, slot);
}

} // namespace

OwnedDocumentSymbol name_symbol(const ast::identifier::Identifier& name, SymbolKind kind)
{
    return {std::string(name.value), {}, name.token->range(), name.token->range(), kind};
}

std::vector<OwnedDocumentSymbol> var_symbols(const ast::variable::VarDefinitionStatement& statement)
{
    const auto& definitions = statement.definitions;
    std::vector<OwnedDocumentSymbol> symbols;
    symbols.reserve(definitions.items.size() + 1);
    for (const auto& [definition, separator] : definitions.items)
    {
        symbols.push_back(name_symbol(definition.name, SymbolKind::Variable));
    }
    symbols.push_back(name_symbol(definitions.last_item->name, SymbolKind::Variable));
    return symbols;
}

OwnedDocumentSymbol function_symbol(const ast::definition::FunctionDefinitionStatement& statement)
{
    return body_symbol(
        qualified_name(statement.name),
        SymbolKind::Function,
        *statement.function_token,
        *statement.name.last_item->token,
        *statement.definition
    );
}

OwnedDocumentSymbol constructor_symbol(const ast::definition::ConstructorDefinitionStatement& statement)
{
    const auto& last_namespace = statement.last_namespace;
    return body_symbol(
        std::string(last_namespace.value),
        SymbolKind::Constructor,
        *statement.function_token,
        *last_namespace.token,
        *statement.definition
    );
}

OwnedDocumentSymbol class_symbol(const ast::definition::ClassDefinitionStatement& statement)
{
    const auto& definition = statement.definition;
    OwnedDocumentSymbol symbol{
        expression_name(*statement.name),
        {},
        token_span(*statement.class_token, *definition.close_token),
        expression_selection(*statement.name),
        SymbolKind::Class,
    };
    symbol.children.reserve(definition.members.size());
    for (const auto& member : definition.members)
    {
        symbol.children.push_back(member_symbol(member.slot));
    }
    return symbol;
}

OwnedDocumentSymbol const_symbol(const ast::definition::ConstDefinitionStatement& statement)
{
    return name_symbol(statement.name, SymbolKind::Constant);
}

OwnedDocumentSymbol enum_symbol(const ast::definition::EnumDefinitionStatement& statement)
{
    OwnedDocumentSymbol symbol{
        std::string(statement.name.value),
        {},
        token_span(*statement.enum_token, *statement.close_token),
        statement.name.token->range(),
        SymbolKind::Enum,
    };
    symbol.children.reserve(statement.entries.size());
    for (const auto& entry : statement.entries)
    {
        symbol.children.push_back(name_symbol(entry.name, SymbolKind::EnumMember));
    }
    return symbol;
}

OwnedDocumentSymbol struct_symbol(const ast::definition::StructDefinitionStatement& statement)
{
    const auto& definition = statement.definition;
    OwnedDocumentSymbol symbol{
        std::string(statement.name.value),
        {},
        token_span(*statement.struct_token, *definition.close_token),
        statement.name.token->range(),
        SymbolKind::Struct,
    };
    symbol.children.reserve(definition.properties.size());
    for (const auto& property : definition.properties)
    {
        symbol.children.push_back(name_symbol(property.name, SymbolKind::Field));
    }
    return symbol;
}

OwnedDocumentSymbol typedef_symbol(const ast::definition::TypeDefinitionStatement& statement)
{
    return name_symbol(statement.name, SymbolKind::TypeParameter);
}

} // namespace tarnwick_lsp::symbol
