#pragma once

#include "ostrel/ast/ast.hpp"
#include "tarnwick_lsp/symbol/document_symbol.hpp"

#include <vector>

// The symbols of the statements that define names.
namespace tarnwick_lsp::symbol
{

// A symbol whose range and selection are its name token.
OwnedDocumentSymbol name_symbol(const ostrel::ast::identifier::Identifier& name, SymbolKind kind);

// One variable symbol per defined name.
std::vector<OwnedDocumentSymbol> var_symbols(const ostrel::ast::variable::VarDefinitionStatement& statement);

OwnedDocumentSymbol function_symbol(const ostrel::ast::definition::FunctionDefinitionStatement& statement);

OwnedDocumentSymbol constructor_symbol(const ostrel::ast::definition::ConstructorDefinitionStatement& statement);

OwnedDocumentSymbol class_symbol(const ostrel::ast::definition::ClassDefinitionStatement& statement);

OwnedDocumentSymbol const_symbol(const ostrel::ast::definition::ConstDefinitionStatement& statement);

OwnedDocumentSymbol enum_symbol(const ostrel::ast::definition::EnumDefinitionStatement& statement);

OwnedDocumentSymbol struct_symbol(const ostrel::ast::definition::StructDefinitionStatement& statement);

OwnedDocumentSymbol typedef_symbol(const ostrel::ast::definition::TypeDefinitionStatement& statement);

} // namespace tarnwick_lsp::symbol
