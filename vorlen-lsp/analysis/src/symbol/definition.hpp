#pragma once

#include "ostrel/ast/ast.hpp"
#include "tarnwick_lsp/symbol/document_symbol.hpp"

// The symbols of the statements that define names. A definition that can hold others gives an outline: its symbol
// followed by those nested in it.
namespace tarnwick_lsp::symbol
{

// A symbol whose range and selection are its name token.
OwnedDocumentSymbol name_symbol(const ostrel::ast::identifier::Identifier& name, SymbolKind kind);

// One variable symbol per defined name.
Outline var_symbols(const ostrel::ast::variable::VarDefinitionStatement& statement);

Outline function_symbol(const ostrel::ast::definition::FunctionDefinitionStatement& statement);

Outline constructor_symbol(const ostrel::ast::definition::ConstructorDefinitionStatement& statement);

Outline class_symbol(const ostrel::ast::definition::ClassDefinitionStatement& statement);

OwnedDocumentSymbol const_symbol(const ostrel::ast::definition::ConstDefinitionStatement& statement);

Outline enum_symbol(const ostrel::ast::definition::EnumDefinitionStatement& statement);

Outline struct_symbol(const ostrel::ast::definition::StructDefinitionStatement& statement);

OwnedDocumentSymbol typedef_symbol(const ostrel::ast::definition::TypeDefinitionStatement& statement);

} // namespace tarnwick_lsp::symbol
