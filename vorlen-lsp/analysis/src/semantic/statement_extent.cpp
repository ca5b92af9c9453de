/*
 * Computes the source offsets at which a statement starts and ends, using tokens already stored in
 * its syntax tree. The two functions at the bottom each dispatch on the statement variant through
 * a stateless visitor. A start comes from the leading keyword, type or expression. An end comes
 * from the last token held by the node, or recurses through statement_type_end when the form
 * finishes with a nested statement. Expressions and types are handed to their own extent
 * functions, and nothing is cached or changed.
 */
#include "ostrel/ast/ast.hpp"
#include "syntax.hpp"
#include "tarnwick_lsp/semantic/extent.hpp"

namespace tarnwick_lsp::semantic
{

namespace
{

namespace ast = ostrel::ast;

// Only the last definition decides the end: `int a = 1, b` ends after `b`, while `int a, b = 2`
// ends after `2`. The list must hold at least one definition, because last_of falls back to
// items.back(), which is undefined on an empty vector.
std::size_t var_definition_end(const ast::variable::VarDefinitionStatement& statement)
{
    const ast::variable::VarDefinition& last = last_of(statement.definitions);
    return last.initializer ? expression_end(*last.initializer->value) : end_of(last.name.token);
}

// Finds the end of whatever follows the `global` keyword. std::visit needs an overload for every
// alternative of the variant, so adding a new kind of global without one here fails to compile.
struct GlobalStatementEnd
{
    std::size_t operator()(const ast::global::FunctionGlobal& g) const
    {
        // The name is the last part used for a global function; there is no body to descend into,
        // unlike in the function definition statement below.
        return end_of(g.name.token);
    }

    std::size_t operator()(const ast::global::UntypedVarGlobal& g) const
    {
        // The initializer is dereferenced without a test, so this form must have one.
        return expression_end(*g.initializer.value);
    }

    std::size_t operator()(const ast::variable::VarDefinitionStatement& g) const
    {
        // Sharing the helper with the plain variable statement makes `global int a, b` and `int a,
        // b` end at the same token.
        return var_definition_end(g);
    }

    std::size_t operator()(const ast::definition::ConstDefinitionStatement& g) const
    {
        return expression_end(*g.initializer.value);
    }

    std::size_t operator()(const ast::definition::EnumDefinitionStatement& g) const
    {
        return end_of(g.close_token);
    }

    std::size_t operator()(const ast::definition::ClassDefinitionStatement& g) const
    {
        return end_of(g.definition.close_token);
    }

    std::size_t operator()(const ast::definition::StructDefinitionStatement& g) const
    {
        return end_of(g.definition.close_token);
    }

    std::size_t operator()(const ast::definition::TypeDefinitionStatement& g) const
    {
        // The aliased type is the last part of the definition, so its end is also the end of the
        // statement.
        return type_end(g.type_);
    }
};

// Start and end of one statement form, keyed by its record.
struct StatementStart
{
    std::size_t operator()(const ast::statement::EmptyStatement& s) const
    {
        // begin_of turns a null token into 0, so a result of 0 can mean either an absent token or
        // the very start of the source.
        return begin_of(s.token);
    }

    std::size_t operator()(const ast::statement::BlockStatement& s) const
    {
        return begin_of(s.open_token);
    }

    std::size_t operator()(const ast::statement::IfStatement& s) const
    {
        return begin_of(s.if_token);
    }

    std::size_t operator()(const ast::statement::WhileStatement& s) const
    {
        return begin_of(s.while_token);
    }

    std::size_t operator()(const ast::statement::DoWhileStatement& s) const
    {
        return begin_of(s.do_token);
    }

    std::size_t operator()(const ast::statement::SwitchStatement& s) const
    {
        return begin_of(s.switch_token);
    }

    std::size_t operator()(const ast::statement::ForStatement& s) const
    {
        return begin_of(s.for_token);
    }

    std::size_t operator()(const ast::statement::ForeachStatement& s) const
    {
        return begin_of(s.foreach_token);
    }

    std::size_t operator()(const ast::statement::BreakStatement& s) const
    {
        return begin_of(s.break_token);
    }

    std::size_t operator()(const ast::statement::ContinueStatement& s) const
    {
        return begin_of(s.continue_token);
    }

    std::size_t operator()(const ast::statement::ReturnStatement& s) const
    {
        return begin_of(s.return_token);
    }

    std::size_t operator()(const ast::statement::YieldStatement& s) const
    {
        return begin_of(s.yield_token);
    }

    std::size_t operator()(const ast::statement::VarDefinitionStatement& s) const
    {
        // A variable definition has no keyword of its own; its type is the first thing written.
        return type_start(s.type_);
    }

    std::size_t operator()(const ast::statement::ConstructorDefinitionStatement& s) const
    {
        return begin_of(s.function_token);
    }

    std::size_t operator()(const ast::statement::FunctionDefinitionStatement& s) const
    {
        // The return type is optional and stands before the keyword: `int function f()` starts at
        // `int`, and `function f()` starts at `function`.
        return s.return_type ? type_start(*s.return_type) : begin_of(s.function_token);
    }

    std::size_t operator()(const ast::statement::ClassDefinitionStatement& s) const
    {
        return begin_of(s.class_token);
    }

    std::size_t operator()(const ast::statement::TryCatchStatement& s) const
    {
        return begin_of(s.try_token);
    }

    std::size_t operator()(const ast::statement::ThrowStatement& s) const
    {
        return begin_of(s.throw_token);
    }

    std::size_t operator()(const ast::statement::ConstDefinitionStatement& s) const
    {
        return begin_of(s.const_token);
    }

    std::size_t operator()(const ast::statement::EnumDefinitionStatement& s) const
    {
        return begin_of(s.enum_token);
    }

    std::size_t operator()(const ast::statement::ExpressionStatement& s) const
    {
        // There is no leading token to read here, so the start is that of the expression itself.
        return expression_start(*s.value);
    }

    std::size_t operator()(const ast::statement::ThreadStatement& s) const
    {
        return begin_of(s.thread_token);
    }

    std::size_t operator()(const ast::statement::DelayThreadStatement& s) const
    {
        return begin_of(s.delaythread_token);
    }

    std::size_t operator()(const ast::statement::WaitThreadStatement& s) const
    {
        return begin_of(s.waitthread_token);
    }

    std::size_t operator()(const ast::statement::WaitThreadSoloStatement& s) const
    {
        return begin_of(s.waitthreadsolo_token);
    }

    std::size_t operator()(const ast::statement::WaitStatement& s) const
    {
        return begin_of(s.wait_token);
    }

    std::size_t operator()(const ast::statement::StructDefinitionStatement& s) const
    {
        return begin_of(s.struct_token);
    }

    std::size_t operator()(const ast::statement::TypeDefinitionStatement& s) const
    {
        return begin_of(s.typedef_token);
    }

    std::size_t operator()(const ast::statement::GlobalStatement& s) const
    {
        // The start is the `global` keyword, not the definition after it; only the end visitor has
        // to look inside that definition.
        return begin_of(s.global_token);
    }

    std::size_t operator()(const ast::statement::GlobalizeAllFunctionsStatement& s) const
    {
        return begin_of(s.globalize_all_functions_token);
    }

    std::size_t operator()(const ast::statement::UntypedStatement& s) const
    {
        return begin_of(s.untyped_token);
    }
};

struct StatementEnd
{
    std::size_t operator()(const ast::statement::EmptyStatement& s) const
    {
        // Start and end read the same token, so the extent is exactly that token, or 0 to 0 when
        // it is null.
        return end_of(s.token);
    }

    std::size_t operator()(const ast::statement::BlockStatement& s) const
    {
        // The closing token bounds the block, so the statements inside it need no visit.
        return end_of(s.close_token);
    }

    std::size_t operator()(const ast::statement::IfStatement& s) const
    {
        // The else body is itself a statement, so recursion follows a chain to its final branch:
        // `if (a) x() else if (b) y()` ends after `y()`.
        if (const auto* with_else = std::get_if<ast::control::Else>(&s.ty))
        {
            return statement_type_end(*with_else->else_body);
        }
        // With no else, the single body decides. std::get throws if the variant holds neither
        // form, so a third alternative would need its own branch here.
        return statement_type_end(*std::get<ast::control::NoElse>(s.ty).body);
    }

    std::size_t operator()(const ast::statement::WhileStatement& s) const
    {
        // Recursion covers both body styles: a braced body ends at its closing token, an unbraced
        // one at the end of its single statement.
        return statement_type_end(*s.body);
    }

    std::size_t operator()(const ast::statement::DoWhileStatement& s) const
    {
        // The condition comes after the body in this loop, so the end is the closing token and not
        // the end of the body.
        return end_of(s.close_token);
    }

    std::size_t operator()(const ast::statement::SwitchStatement& s) const
    {
        return end_of(s.close_brace_token);
    }

    std::size_t operator()(const ast::statement::ForStatement& s) const
    {
        return statement_type_end(*s.body);
    }

    std::size_t operator()(const ast::statement::ForeachStatement& s) const
    {
        return statement_type_end(*s.body);
    }

    std::size_t operator()(const ast::statement::BreakStatement& s) const
    {
        return end_of(s.break_token);
    }

    std::size_t operator()(const ast::statement::ContinueStatement& s) const
    {
        return end_of(s.continue_token);
    }

    std::size_t operator()(const ast::statement::ReturnStatement& s) const
    {
        // A bare `return` has a null value and ends at its keyword. Otherwise the value decides,
        // so `return a;` ends after `a` with the semicolon left out.
        return s.value != nullptr ? expression_end(*s.value) : end_of(s.return_token);
    }

    std::size_t operator()(const ast::statement::YieldStatement& s) const
    {
        return s.value != nullptr ? expression_end(*s.value) : end_of(s.yield_token);
    }

    std::size_t operator()(const ast::statement::VarDefinitionStatement& s) const
    {
        return var_definition_end(s);
    }

    std::size_t operator()(const ast::statement::ConstructorDefinitionStatement& s) const
    {
        return statement_type_end(*s.definition->body);
    }

    std::size_t operator()(const ast::statement::FunctionDefinitionStatement& s) const
    {
        return statement_type_end(*s.definition->body);
    }

    std::size_t operator()(const ast::statement::ClassDefinitionStatement& s) const
    {
        return end_of(s.definition.close_token);
    }

    std::size_t operator()(const ast::statement::TryCatchStatement& s) const
    {
        // The catch body comes last, so the try body has no influence on the end.
        return statement_type_end(*s.catch_body);
    }

    std::size_t operator()(const ast::statement::ThrowStatement& s) const
    {
        return expression_end(*s.value);
    }

    std::size_t operator()(const ast::statement::ConstDefinitionStatement& s) const
    {
        return expression_end(*s.initializer.value);
    }

    std::size_t operator()(const ast::statement::EnumDefinitionStatement& s) const
    {
        return end_of(s.close_token);
    }

    std::size_t operator()(const ast::statement::ExpressionStatement& s) const
    {
        return expression_end(*s.value);
    }

    std::size_t operator()(const ast::statement::ThreadStatement& s) const
    {
        return expression_end(*s.value);
    }

    std::size_t operator()(const ast::statement::DelayThreadStatement& s) const
    {
        return expression_end(*s.value);
    }

    std::size_t operator()(const ast::statement::WaitThreadStatement& s) const
    {
        return expression_end(*s.value);
    }

    std::size_t operator()(const ast::statement::WaitThreadSoloStatement& s) const
    {
        return expression_end(*s.value);
    }

    std::size_t operator()(const ast::statement::WaitStatement& s) const
    {
        return expression_end(*s.value);
    }

    std::size_t operator()(const ast::statement::StructDefinitionStatement& s) const
    {
        return end_of(s.definition.close_token);
    }

    std::size_t operator()(const ast::statement::TypeDefinitionStatement& s) const
    {
        return type_end(s.type_);
    }

    std::size_t operator()(const ast::statement::GlobalStatement& s) const
    {
        // A second dispatch runs on the inner definition, so `global const X = 3` ends after `3`.
        // The cast hands std::visit the variant itself rather than the GlobalDefinition wrapper.
        return std::visit(
            GlobalStatementEnd{}, static_cast<const ast::global::GlobalDefinition::variant&>(*s.definition)
        );
    }

    std::size_t operator()(const ast::statement::GlobalizeAllFunctionsStatement& s) const
    {
        return end_of(s.globalize_all_functions_token);
    }

    std::size_t operator()(const ast::statement::UntypedStatement& s) const
    {
        return end_of(s.untyped_token);
    }
};

} // namespace

// Needs no recursion into nested statements, since each form begins with a token, type or
// expression of its own.
std::size_t statement_type_start(const ast::statement::StatementType& statement)
{
    return std::visit(StatementStart{}, static_cast<const ast::statement::StatementType::variant&>(statement));
}

// Called again by the visitor for trailing bodies, so the depth follows the nesting: `while (a) if
// (b) c()` goes from the while to the if to the call expression and returns the end of `c()`.
std::size_t statement_type_end(const ast::statement::StatementType& statement)
{
    return std::visit(StatementEnd{}, static_cast<const ast::statement::StatementType::variant&>(statement));
}

} // namespace tarnwick_lsp::semantic
