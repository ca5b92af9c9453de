/*
 * Turns syntax tree nodes for types, parameters and definitions into display text, type identities
 * and owned signatures. display_type and type_identity each send a type to a visitor that calls
 * back for nested types, so both recurse down the tree. The detail functions add names and
 * keywords to that text, and the signature functions combine it with a parameter list. No state is
 * kept between calls. Wrappers such as references are written out in display text, looked through
 * for identity and removed by type_core.
 */
#include "tarnwick_lsp/semantic/declaration.hpp"

#include "ostrel/ast/ast.hpp"
#include "syntax.hpp"
#include "text.hpp"

#include <utility>

namespace tarnwick_lsp::semantic
{

namespace
{

namespace ast = ostrel::ast;

// Joins the shown items with ", ". The separator goes in front of an item once the text is
// non-empty, so items `a` and `b` give "a" and then "a, b", with nothing to trim at the end.
template <class List, class Show> std::string joined(const List& list, Show&& show)
{
    std::string text;
    for_each_item(
        list,
        [&](const auto& item)
        {
            if (!text.empty())
            {
                text += ", ";
            }
            text += show(item);
        }
    );
    return text;
}

// Overloaded on the two list node types, so display_function_params can pass either one without
// caring whether it allows a trailing separator.
std::string parameter_list_text(const ast::list::SeparatedList1<ast::function::FunctionParam>& params)
{
    return joined(params, [](const ast::function::FunctionParam& param) { return parameter_detail(param); });
}

std::string parameter_list_text(const ast::list::SeparatedListTrailing1<ast::function::FunctionParam>& params)
{
    return joined(params, [](const ast::function::FunctionParam& param) { return parameter_detail(param); });
}

// Stands for `...` in a parameter list. `optional` marks parameters that have an initializer, so
// it stays false here and `variadic` alone tells that the number of arguments is open.
OwnedParameter vararg_parameter()
{
    return {.label = InternedName("..."), .type_identity = std::nullopt, .variadic = true, .optional = false};
}

// One overload per type node. std::visit needs a result for each alternative, so a new kind of
// type must be given an overload here and in IdentityOf before the code builds.
struct TypeDisplay
{
    std::string operator()(const ast::type_::LocalType&) const
    {
        return "local";
    }

    std::string operator()(const ast::type_::VarType&) const
    {
        return "var";
    }

    std::string operator()(const ast::type_::PlainType& type) const
    {
        return std::string(type.name.value);
    }

    std::string operator()(const ast::type_::ArrayType& type) const
    {
        return display_type(*type.base) + "[]";
    }

    std::string operator()(const ast::type_::GenericType& type) const
    {
        return display_type(*type.base) + "<" +
               joined(*type.params, [](const ast::type_::Type& param) { return display_type(param); }) + ">";
    }

    std::string operator()(const ast::type_::FunctionRefType& type) const
    {
        std::string text;
        // A null return type means none was written; the text then begins directly with
        // "functionref(".
        if (type.return_type != nullptr)
        {
            text = display_type(*type.return_type) + " ";
        }
        text += "functionref(";
        if (type.params)
        {
            text += joined(
                *type.params,
                [](const ast::function::FunctionRefParam& param) { return display_function_ref_param(param); }
            );
        }
        return text + ")";
    }

    std::string operator()(const ast::type_::StructType&) const
    {
        // The fields are left out, so two different structs display alike. Their identities still
        // differ, because IdentityOf uses the source range.
        return "struct {...}";
    }

    std::string operator()(const ast::type_::ReferenceType& type) const
    {
        return display_type(*type.base) + "&";
    }

    std::string operator()(const ast::type_::NullableType& type) const
    {
        // Suffixes follow the nesting from the inside out: a nullable around a reference to `T`
        // reads "T& ornull".
        return display_type(*type.base) + " ornull";
    }
};

// Finds the identity a value of the type has. References, nullables and generics pass on that of
// their base. An array has none, not even its element's, since the array is not itself such an
// element; `local`, `var` and functionref types have none either.
struct IdentityOf
{
    std::optional<TypeIdentity> operator()(const ast::type_::LocalType&) const
    {
        return std::nullopt;
    }

    std::optional<TypeIdentity> operator()(const ast::type_::VarType&) const
    {
        return std::nullopt;
    }

    std::optional<TypeIdentity> operator()(const ast::type_::PlainType& type) const
    {
        return nominal(type.name.value);
    }

    std::optional<TypeIdentity> operator()(const ast::type_::ArrayType&) const
    {
        return std::nullopt;
    }

    std::optional<TypeIdentity> operator()(const ast::type_::GenericType& type) const
    {
        // Type arguments are dropped, so `A<int>` and `A<string>` share the identity of `A`.
        return type_identity(*type.base);
    }

    std::optional<TypeIdentity> operator()(const ast::type_::FunctionRefType&) const
    {
        return std::nullopt;
    }

    std::optional<TypeIdentity> operator()(const ast::type_::StructType& type) const
    {
        // The identity is the source range from the struct token to the end of the closing token.
        // Two structs with equal fields in different places are therefore distinct types.
        return structural({type.struct_token->range().start, type.definition->close_token->range().end});
    }

    std::optional<TypeIdentity> operator()(const ast::type_::ReferenceType& type) const
    {
        return type_identity(*type.base);
    }

    std::optional<TypeIdentity> operator()(const ast::type_::NullableType& type) const
    {
        return type_identity(*type.base);
    }
};

} // namespace

std::string display_type(const ast::type_::Type& type)
{
    // The cast selects the variant base of Type for std::visit; it is a reference cast, so no node
    // is copied.
    return std::visit(TypeDisplay{}, static_cast<const ast::type_::Type::variant&>(type));
}

// Here the type is required and the name optional, the reverse of an ordinary parameter. `int
// count = 3` shows as "int count = ..." and a bare `int` as "int".
std::string display_function_ref_param(const ast::function::FunctionRefParam& param)
{
    std::string text = display_type(param.type_);
    if (param.name)
    {
        text += " ";
        text += param.name->value;
    }
    if (param.initializer)
    {
        text += " = ...";
    }
    return text;
}

// Writes the text between the parentheses, without the parentheses themselves. Parameters `int a,
// b, ...` become "int a, var b, ...".
std::string display_function_params(const ast::function::FunctionParams& params)
{
    if (const auto* fixed = std::get_if<ast::function::FixedParams>(&params))
    {
        // An empty parameter list has no list node, which must be tested before it is
        // dereferenced.
        return fixed->params ? parameter_list_text(*fixed->params) : std::string();
    }
    if (std::holds_alternative<ast::function::VarargOnlyParams>(params))
    {
        return "...";
    }
    // The one form left after the two tests above. A further alternative in FunctionParams would
    // make std::get throw here and in function_parameters.
    return parameter_list_text(std::get<ast::function::FixedAndVarargParams>(params).params) + ", ...";
}

// A null type is written as `var`, so an untyped `x` gives "var x". const_detail differs: it
// leaves a missing type out.
std::string variable_detail(std::string_view name, const ast::type_::Type* type)
{
    std::string text = type != nullptr ? display_type(*type) + " " : std::string("var ");
    text += name;
    return text;
}

std::string parameter_detail(const ast::function::FunctionParam& param)
{
    // The pointer refers to the type held inside the parameter node, so it is valid as long as
    // that node is.
    std::string text = variable_detail(param.name.value, param.type_ ? &*param.type_ : nullptr);
    if (param.initializer)
    {
        text += " = ...";
    }
    return text;
}

std::string const_detail(const ast::definition::ConstDefinitionStatement& definition)
{
    std::string text = "const ";
    if (definition.type_)
    {
        text += display_type(*definition.type_) + " ";
    }
    text += definition.name.value;
    return text;
}

// Builds the one-line form of a named function, such as "int function Add(int a, var b)", or
// "function Add(int a, var b)" when no return type is written.
std::string function_detail(
    std::string_view name, const ast::type_::Type* return_type, const ast::function::FunctionParams& params
)
{
    std::string text = return_type != nullptr ? display_type(*return_type) + " function" : std::string("function");
    text += " ";
    text += name;
    text += concat({"(", display_function_params(params), ")"});
    return text;
}

// Strips references, nullables and generic arguments in whatever order they nest: `array<int>&
// ornull` comes down to `array`. Arrays, structs and functionrefs are returned as they are. The
// result refers into the tree that was passed in and must not outlive it.
const ast::type_::Type& type_core(const ast::type_::Type& type)
{
    if (const auto* reference = std::get_if<ast::type_::ReferenceType>(&type))
    {
        return type_core(*reference->base);
    }
    if (const auto* nullable = std::get_if<ast::type_::NullableType>(&type))
    {
        return type_core(*nullable->base);
    }
    if (const auto* generic = std::get_if<ast::type_::GenericType>(&type))
    {
        return type_core(*generic->base);
    }
    return type;
}

std::optional<TypeIdentity> type_identity(const ast::type_::Type& type)
{
    return std::visit(IdentityOf{}, static_cast<const ast::type_::Type::variant&>(type));
}

// The label is the full parameter text rather than the bare name. `int count = 5` gives the label
// "int count = ..." with `optional` set; an untyped parameter has no identity.
OwnedParameter owned_parameter(const ast::function::FunctionParam& param)
{
    return {
        .label = InternedName(parameter_detail(param)),
        .type_identity = param.type_ ? type_identity(*param.type_) : std::nullopt,
        .variadic = false,
        .optional = param.initializer.has_value(),
    };
}

// Splits the parameter forms as display_function_params does, so the entries keep the number and
// order of the items in a label built from the same node. A change to one needs the same change in
// the other.
std::vector<OwnedParameter> function_parameters(const ast::function::FunctionParams& params)
{
    std::vector<OwnedParameter> parameters;
    const auto add = [&](const ast::function::FunctionParam& param) { parameters.push_back(owned_parameter(param)); };
    if (const auto* fixed = std::get_if<ast::function::FixedParams>(&params))
    {
        if (fixed->params)
        {
            for_each_item(*fixed->params, add);
        }
    }
    else if (std::holds_alternative<ast::function::VarargOnlyParams>(params))
    {
        parameters.push_back(vararg_parameter());
    }
    else
    {
        for_each_item(std::get<ast::function::FixedAndVarargParams>(params).params, add);
        parameters.push_back(vararg_parameter());
    }
    return parameters;
}

// Signature of a function without a name: the parentheses follow `function` directly, as in "int
// function(var a)".
OwnedSignature anonymous_signature(const ast::type_::Type* return_type, const ast::function::FunctionParams& params)
{
    std::string label = return_type != nullptr ? display_type(*return_type) + " " : std::string();
    label += concat({"function(", display_function_params(params), ")"});
    return {.label = std::move(label), .parameters = function_parameters(params)};
}

// Gives a signature when the type is a functionref, also behind references and nullables, and
// nullopt otherwise. With the name `cb`, `int functionref(string)` becomes "int function
// cb(string)".
std::optional<OwnedSignature> functionref_signature(std::optional<std::string_view> name, const ast::type_::Type& type)
{
    // type_core would not do here, because it also removes generic arguments. This loop stops at a
    // generic type, which then yields no signature.
    const ast::type_::Type* stripped = &type;
    while (true)
    {
        if (const auto* reference = std::get_if<ast::type_::ReferenceType>(stripped))
        {
            stripped = reference->base.get();
        }
        else if (const auto* nullable = std::get_if<ast::type_::NullableType>(stripped))
        {
            stripped = nullable->base.get();
        }
        else
        {
            break;
        }
    }
    const auto* function = std::get_if<ast::type_::FunctionRefType>(stripped);
    if (function == nullptr)
    {
        return std::nullopt;
    }
    OwnedSignature signature;
    if (function->return_type != nullptr)
    {
        signature.label = display_type(*function->return_type) + " ";
    }
    signature.label += "function";
    if (name)
    {
        signature.label += " ";
        signature.label += *name;
    }
    signature.label += "(";
    if (function->params)
    {
        for_each_item(
            *function->params,
            [&](const ast::function::FunctionRefParam& param)
            {
                // The same text serves as the parameter's label and as its piece of the signature
                // label, so each parameter label can be found inside the whole.
                OwnedParameter parameter{
                    .label = InternedName(display_function_ref_param(param)),
                    .type_identity = type_identity(param.type_),
                    .variadic = false,
                    .optional = param.initializer.has_value(),
                };
                // Tested before the new parameter is added, so the list is still empty for the
                // first one and no leading comma is written.
                if (!signature.parameters.empty())
                {
                    signature.label += ", ";
                }
                // The label must be read before the next line moves the parameter away.
                signature.label += parameter.label.view();
                signature.parameters.push_back(std::move(parameter));
            }
        );
    }
    signature.label += ")";
    return signature;
}

} // namespace tarnwick_lsp::semantic
