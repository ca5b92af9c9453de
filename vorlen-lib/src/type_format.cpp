/*
 * Lays out the type expressions of the syntax tree. A public function pairs a run function with
 * the address of its node, and a writer is then sent through the resulting rule. run_type picks
 * the layout by the alternative the node holds, and inner types come back in through type_format,
 * so the recursion follows the tree. The writer is moved from step to step; an empty result means
 * that a step failed, and it is handed up without trying the steps that follow.
 */
#include "vorlen_lib/type_format.hpp"

#include "vorlen_lib/definition.hpp"
#include "vorlen_lib/expression.hpp"
#include "vorlen_lib/expression/layout.hpp"

#include <variant>

namespace vorlen_lib::type_format
{

namespace
{

namespace ast = ostrel::ast::type_;
using combinators::base::cond;
using combinators::base::tuple;
using combinators::writer::empty_line;
using combinators::writer::space;
using expression::layout::bracket_space;
using expression::layout::OptionalToken;
using ostrel::token::Token;
using writer::Writer;

using Result = std::optional<Writer>;

Result run_type(Writer w, const ast::Type& type);

// The token is dereferenced without a test, so t must not be null; a token that may be absent goes
// through OptionalToken instead.
Result run_token(Writer w, const Token* t)
{
    return token::token(*t)(std::move(w));
}

// The blank that keeps `>` from joining the `>` of a nested generic into `>>`.
bool needs_blank_before_close(const ast::GenericType& generic)
{
    // A trailing separator already stands between the two `>`, so only a list without one can need
    // the blank. `A<B<C>>` gives true; `A<B<C>,>` and `A<B>` give false.
    return generic.params->trailing_token == nullptr && generic.params->last_item != nullptr &&
           std::holds_alternative<ast::GenericType>(*generic.params->last_item);
}

Result run_generic(Writer w, const ast::GenericType& generic)
{
    Result out = tuple(type_format(*generic.base), token::token(*generic.open_token))(std::move(w));
    // Each entry in items carries its separator, while the last item stands apart: for `A<B, C>`
    // the loop writes `B, ` and the step after it writes `C`.
    for (const auto& [param, separator] : generic.params->items)
    {
        // Tested before the writer is moved out of the optional again. The test after the loop
        // catches a failure in the last round, and a failed base or opening token when items is
        // empty.
        if (!out)
        {
            return std::nullopt;
        }
        out = tuple(type_format(param), token::token(*separator), space)(std::move(*out));
    }
    if (!out)
    {
        return std::nullopt;
    }
    out =
        tuple(type_format(*generic.params->last_item), OptionalToken{generic.params->trailing_token})(std::move(*out));
    if (!out)
    {
        return std::nullopt;
    }
    if (needs_blank_before_close(generic))
    {
        out->write_space();
    }
    return run_token(std::move(*out), generic.close_token);
}

Result run_function_ref(Writer w, const ast::FunctionRefType& ref)
{
    Result out = std::move(w);
    // Without a return type, the blank goes too, and the functionref token comes first.
    if (ref.return_type)
    {
        out = tuple(type_format(*ref.return_type), space)(std::move(*out));
        if (!out)
        {
            return std::nullopt;
        }
    }
    out = tuple(token::token(*ref.functionref_token), token::token(*ref.open_token))(std::move(*out));
    // The bracket spaces belong to the parameters: with no parameter list, the opening and closing
    // tokens are written back to back.
    if (out && ref.params)
    {
        out = tuple(bracket_space(), function_ref_params(*ref.params), bracket_space())(std::move(*out));
    }
    if (!out)
    {
        return std::nullopt;
    }
    return run_token(std::move(*out), ref.close_token);
}

// Refers to the writer that run_type owns, which lives until the visit returns. One overload runs
// per visit and moves that writer out, so an object of this type serves for a single visit.
struct TypeLayout
{
    Writer& w;

    Result operator()(const ast::LocalType& type) const
    {
        return run_token(std::move(w), type.local_token);
    }

    Result operator()(const ast::VarType& type) const
    {
        return run_token(std::move(w), type.token);
    }

    Result operator()(const ast::PlainType& type) const
    {
        return run_token(std::move(w), type.name.token);
    }

    Result operator()(const ast::ArrayType& type) const
    {
        return tuple(
            type_format(*type.base),
            token::token(*type.open_token),
            bracket_space(),
            expression::expression(*type.len),
            bracket_space(),
            token::token(*type.close_token)
        )(std::move(w));
    }

    Result operator()(const ast::GenericType& type) const
    {
        return run_generic(std::move(w), type);
    }

    Result operator()(const ast::FunctionRefType& type) const
    {
        return run_function_ref(std::move(w), type);
    }

    // The brace of an anonymous struct opens the next line, so such a type never fits a one-line layout.
    Result operator()(const ast::StructType& type) const
    {
        // The line already holds the struct token, so empty_line has to break it here, and in
        // single-line mode that break is refused and the whole type fails.
        return tuple(token::token(*type.struct_token), empty_line, definition::struct_definition(*type.definition))(
            std::move(w)
        );
    }

    // A blank between two `&`: glued, they would read back as `&&`.
    Result operator()(const ast::ReferenceType& type) const
    {
        // In `T& &` the base of the outer node is itself a reference, so the blank goes before the
        // outer `&`. In `T&` the base is a plain type and no blank is written.
        const bool after_reference = std::holds_alternative<ast::ReferenceType>(*type.base);
        return tuple(type_format(*type.base), cond(after_reference, space), token::token(*type.reference_token))(
            std::move(w)
        );
    }

    Result operator()(const ast::NullableType& type) const
    {
        return tuple(type_format(*type.base), space, token::token(*type.ornull_token))(std::move(w));
    }
};

Result run_type(Writer w, const ast::Type& type)
{
    return std::visit(TypeLayout{w}, type);
}

// A failure leaves the loop at once, so out holds a writer whenever a round begins and also at the
// final step.
Result run_function_ref_params(Writer w, const FunctionRefParams& params)
{
    Result out = std::move(w);
    for (const auto& [param, separator] : params.items)
    {
        out = tuple(function_ref_param(param), token::token(*separator), space)(std::move(*out));
        if (!out)
        {
            return std::nullopt;
        }
    }
    return tuple(function_ref_param(*params.last_item), OptionalToken{params.trailing_token})(std::move(*out));
}

Result run_function_ref_param(Writer w, const ostrel::ast::function::FunctionRefParam& param)
{
    Result out = type_format(param.type_)(std::move(w));
    // Name and initializer are independent: an unnamed parameter gets no blank, and its
    // initializer follows the type directly. Each step tests out first, so a failure falls through
    // to the return.
    if (out && param.name)
    {
        out->write_space();
        out = run_token(std::move(*out), param.name->token);
    }
    if (out && param.initializer)
    {
        out = expression::initializer(*param.initializer)(std::move(*out));
    }
    return out;
}

} // namespace

// The rule is built from the node's address, so the node must still exist when the rule runs; a
// temporary passed here would be gone by the end of the full expression.
combinators::node_rule::NodeRule<ast::Type> type_format(const ast::Type& type)
{
    return {&run_type, &type};
}

combinators::node_rule::NodeRule<FunctionRefParams> function_ref_params(const FunctionRefParams& params)
{
    return {&run_function_ref_params, &params};
}

combinators::node_rule::NodeRule<ostrel::ast::function::FunctionRefParam> function_ref_param(
    const ostrel::ast::function::FunctionRefParam& param
)
{
    return {&run_function_ref_param, &param};
}

} // namespace vorlen_lib::type_format
