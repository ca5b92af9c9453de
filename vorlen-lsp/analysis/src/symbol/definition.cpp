/*
 * Turns each defining statement into symbols for the document outline. Simple names become leaves,
 * while functions, classes, enums and structs put their own symbol in front of the symbols nested
 * in them. The result is a flat list in which a parent comes directly before its descendants and
 * carries their number. Function bodies are handed back to the statement extraction, which calls
 * into this code again for definitions inside them, so the nesting follows the source to any
 * depth.
 */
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

// Tokens at 0 to 8 and 9 to 12 give the range 0 to 12. `first` must not come after `last`, or the
// range would run backwards.
ostrel::Range token_span(const Token& first, const Token& last)
{
    return {first.range().start, last.range().end};
}

// A function-like symbol: its range runs from `first` to the body's `}`, or to `name_token` when the body is not a
// block; only a block body's statements give children.
Outline body_symbol(
    semantic::InternedName name,
    SymbolKind kind,
    const Token& first,
    const Token& name_token,
    const ast::function::FunctionDefinition& definition
)
{
    // Starts out as a leaf that ends at the name; the range is widened and children are added only
    // once a block body has been found.
    OwnedDocumentSymbol symbol{name, token_span(first, name_token), name_token.range(), 0, kind};
    // The null check makes a definition without a body a leaf, just like one whose body is not a
    // block.
    const auto* block = definition.body ? std::get_if<ast::statement::BlockStatement>(definition.body.get()) : nullptr;
    if (block == nullptr)
    {
        return {symbol};
    }
    symbol.range = token_span(first, *block->close_token);
    // The body is read as an ordinary statement, so definitions inside its inner blocks and loops
    // become descendants of this symbol too.
    return with_children(symbol, symbols_for_statement_type(*definition.body));
}

// Every part of a function's name joined by "::".
std::string qualified_name(const ast::list::SeparatedList1<ast::identifier::Identifier>& name)
{
    std::string joined;
    // Each entry of `items` is a part with a separator after it, and the final part is kept apart.
    // For `a::b::c` the loop appends `a::` and `b::`, and the return adds `c`.
    for (const auto& [part, separator] : name.items)
    {
        joined.append(part.value).append("::");
    }
    return joined.append(name.last_item->value);
}

// Gives a list and not a single symbol, because a method or constructor brings along the symbols
// of its body.
Outline member_symbols(const ast::slot::Slot& slot)
{
    struct Visit
    {
        Outline operator()(const ast::slot::PropertySlot& property) const
        {
            return {name_symbol(property.name, SymbolKind::Field)};
        }

        Outline operator()(const ast::slot::ComputedPropertySlot& computed) const
        {
            // A computed key has no name token to show, so the name is fixed. The range covers the
            // brackets and what is between them, and the selection is the opening bracket.
            return {{
                semantic::InternedName("[computed]"),
                token_span(*computed.open_token, *computed.close_token),
                computed.open_token->range(),
                0,
                SymbolKind::Field,
            }};
        }

        Outline operator()(const ast::slot::ConstructorSlot& constructor) const
        {
            // The keyword is both the start and the name, so without a block body the range is the
            // keyword alone.
            const Token& keyword = *constructor.constructor_token;
            return body_symbol(
                semantic::InternedName("constructor"),
                SymbolKind::Constructor,
                keyword,
                keyword,
                *constructor.definition
            );
        }

        Outline operator()(const ast::slot::FunctionSlot& function) const
        {
            return body_symbol(
                semantic::InternedName(function.name.value),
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
    // With 0 descendants the symbol is a complete outline entry and can be placed in a list as it
    // is.
    return {semantic::InternedName(name.value), name.token->range(), name.token->range(), 0, kind};
}

Outline var_symbols(const ast::variable::VarDefinitionStatement& statement)
{
    const auto& definitions = statement.definitions;
    Outline symbols;
    // One more than `items`, because the last definition is stored apart from those followed by a
    // separator.
    symbols.reserve(definitions.items.size() + 1);
    for (const auto& [definition, separator] : definitions.items)
    {
        symbols.push_back(name_symbol(definition.name, SymbolKind::Variable));
    }
    symbols.push_back(name_symbol(definitions.last_item->name, SymbolKind::Variable));
    return symbols;
}

Outline function_symbol(const ast::definition::FunctionDefinitionStatement& statement)
{
    // The name shows the whole path but the selection covers its last part: `a::b` is listed as
    // `a::b` with `b` selected.
    return body_symbol(
        semantic::InternedName(qualified_name(statement.name)),
        SymbolKind::Function,
        *statement.function_token,
        *statement.name.last_item->token,
        *statement.definition
    );
}

Outline constructor_symbol(const ast::definition::ConstructorDefinitionStatement& statement)
{
    const auto& last_namespace = statement.last_namespace;
    // Just the last namespace gives the name, so a constructor defined for `a::b` is listed as
    // `b`, unlike a function, which keeps its whole path.
    return body_symbol(
        semantic::InternedName(last_namespace.value),
        SymbolKind::Constructor,
        *statement.function_token,
        *last_namespace.token,
        *statement.definition
    );
}

Outline class_symbol(const ast::definition::ClassDefinitionStatement& statement)
{
    const auto& definition = statement.definition;
    const OwnedDocumentSymbol symbol{
        semantic::InternedName(expression_name(*statement.name)),
        token_span(*statement.class_token, *definition.close_token),
        expression_selection(*statement.name),
        0,
        SymbolKind::Class,
    };
    Outline members;
    for (const auto& member : definition.members)
    {
        const Outline more = member_symbols(member.slot);
        // A member's outline is inserted in one piece, its nested symbols right behind it.
        // Reordering or splitting these runs would make the descendant counts point at the wrong
        // symbols.
        members.insert(members.end(), more.begin(), more.end());
    }
    // The count set here covers all levels: one field and one method with a single local variable
    // give the class 3 descendants.
    return with_children(symbol, std::move(members));
}

OwnedDocumentSymbol const_symbol(const ast::definition::ConstDefinitionStatement& statement)
{
    return name_symbol(statement.name, SymbolKind::Constant);
}

Outline enum_symbol(const ast::definition::EnumDefinitionStatement& statement)
{
    const OwnedDocumentSymbol symbol{
        semantic::InternedName(statement.name.value),
        token_span(*statement.enum_token, *statement.close_token),
        statement.name.token->range(),
        0,
        SymbolKind::Enum,
    };
    Outline entries;
    entries.reserve(statement.entries.size());
    for (const auto& entry : statement.entries)
    {
        entries.push_back(name_symbol(entry.name, SymbolKind::EnumMember));
    }
    // Entries are leaves, so the descendant count equals the number of entries.
    return with_children(symbol, std::move(entries));
}

Outline struct_symbol(const ast::definition::StructDefinitionStatement& statement)
{
    const auto& definition = statement.definition;
    const OwnedDocumentSymbol symbol{
        semantic::InternedName(statement.name.value),
        token_span(*statement.struct_token, *definition.close_token),
        statement.name.token->range(),
        0,
        SymbolKind::Struct,
    };
    Outline properties;
    properties.reserve(definition.properties.size());
    for (const auto& property : definition.properties)
    {
        properties.push_back(name_symbol(property.name, SymbolKind::Field));
    }
    return with_children(symbol, std::move(properties));
}

OwnedDocumentSymbol typedef_symbol(const ast::definition::TypeDefinitionStatement& statement)
{
    // The language server protocol has no symbol kind for a type alias, so an alias is listed as a
    // type parameter.
    return name_symbol(statement.name, SymbolKind::TypeParameter);
}

} // namespace tarnwick_lsp::symbol
