#pragma once

#include "ostrel/ast/definition.hpp"
#include "ostrel/ast/function.hpp"
#include "ostrel/ast/type.hpp"
#include "tarnwick_lsp/semantic/signature.hpp"
#include "tarnwick_lsp/semantic/value.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The texts, type identities and signatures the model keeps of declarations, read off the syntax tree.
namespace tarnwick_lsp::semantic
{

// A written type on one line: "int[]", "table<string, int>", "void functionref(int x = ...)", "struct {...}".
std::string display_type(const ostrel::ast::type_::Type& type);

std::string display_function_ref_param(const ostrel::ast::function::FunctionRefParam& param);

// The text between the parentheses of a function detail.
std::string display_function_params(const ostrel::ast::function::FunctionParams& params);

// "int x", or "var x" without a type.
std::string variable_detail(std::string_view name, const ostrel::ast::type_::Type* type);

// The variable detail, then " = ..." for a default value.
std::string parameter_detail(const ostrel::ast::function::FunctionParam& param);

std::string const_detail(const ostrel::ast::definition::ConstDefinitionStatement& definition);

// "function f(var a)", "int function f(...)".
std::string function_detail(
    std::string_view name,
    const ostrel::ast::type_::Type* return_type,
    const ostrel::ast::function::FunctionParams& params
);

// The type with every reference, nullable and generic layer removed.
const ostrel::ast::type_::Type& type_core(const ostrel::ast::type_::Type& type);

// Nominal for a plain name, structural for an anonymous struct, through reference, nullable and generic layers;
// nothing for the other types.
std::optional<TypeIdentity> type_identity(const ostrel::ast::type_::Type& type);

OwnedParameter owned_parameter(const ostrel::ast::function::FunctionParam& param);

std::vector<OwnedParameter> function_parameters(const ostrel::ast::function::FunctionParams& params);

// The signature of a function literal or lambda.
OwnedSignature anonymous_signature(
    const ostrel::ast::type_::Type* return_type, const ostrel::ast::function::FunctionParams& params
);

// How a value of the type is called, when the type is a `functionref` under reference and nullable layers.
std::optional<OwnedSignature> functionref_signature(
    std::optional<std::string_view> name, const ostrel::ast::type_::Type& type
);

} // namespace tarnwick_lsp::semantic
