/*
 * Works out whether a statement or class member must be separated from what follows, by reducing
 * how it ends to an `Ending` and testing that against the next token. `statement_ending` and
 * `member_ending` follow the right edge of the tree, through nested bodies and into a function
 * literal that closes an expression. `continuing_token` gives the first token of a following item,
 * or null when that item opens in a way that cannot extend the previous one, and `needs_separator`
 * combines the two. `last_token` and `end_of_input_body` walk the same right edge through
 * `final_part`, but return tokens. Nothing here keeps state or changes the tree.
 */
#include "vorlen_lib/statement/separator.hpp"

#include "ostrel/ast/ast.hpp"
#include "ostrel/overloaded.hpp"
#include "vorlen_lib/expression/edges.hpp"

#include <variant>

namespace vorlen_lib::statement::separator
{

namespace
{

namespace st = ostrel::ast::statement;
namespace ex = ostrel::ast::expression;
namespace ty = ostrel::ast::type_;
using ostrel::token::TerminalToken;
using ostrel::token::Token;

using ostrel::Overloaded;

// The function literal an expression ends with, or null. Only the rightmost operand can reach a function body;
// any other expression stays open to operators.
const ex::FunctionExpression* final_function(const ex::Expression& value)
{
    // Moves to the operand written last until a node has none: `a = b ? c : function() {}` goes
    // from the binary to the ternary to its false value, which is the literal. Adding an
    // expression kind that ends in an operand needs a branch here, or a function at its end goes
    // unseen.
    const ex::Expression* rightmost = &value;
    for (;;)
    {
        if (const auto* binary = std::get_if<ex::BinaryExpression>(rightmost))
        {
            rightmost = binary->right.get();
        }
        else if (const auto* prefix = std::get_if<ex::PrefixExpression>(rightmost))
        {
            rightmost = prefix->value.get();
        }
        else if (const auto* ternary = std::get_if<ex::TernaryExpression>(rightmost))
        {
            rightmost = ternary->false_value.get();
        }
        else if (const auto* comma = std::get_if<ex::CommaExpression>(rightmost))
        {
            // Only the last value of a comma list touches the end; a function in an earlier value
            // is closed off by the comma.
            rightmost = comma->values.last_item.get();
        }
        else if (const auto* delegate = std::get_if<ex::DelegateExpression>(rightmost))
        {
            rightmost = delegate->value.get();
        }
        else if (const auto* lambda = std::get_if<ex::LambdaExpression>(rightmost))
        {
            // A lambda's body is itself an expression, so the walk goes on through it: `@(x)
            // function() {}` still ends in a function literal.
            rightmost = lambda->value.get();
        }
        else
        {
            // A call, index or parenthesised expression stops here with null even when it holds a
            // function, because its own closing token follows: `(function() {})` ends in `)`, not
            // in a body.
            return std::get_if<ex::FunctionExpression>(rightmost);
        }
    }
}

// The body of a named function: a block closes it, as nothing continues a definition.
Ending function_body_ending(const ostrel::ast::function::FunctionDefinition& definition)
{
    if (std::holds_alternative<st::BlockStatement>(*definition.body))
    {
        return Ending::Closed;
    }
    // Without braces the definition is as open as its body: `function f() return a` ends as
    // `Expression`, so a following `(` would be read as a call of `a`.
    return statement_ending(*definition.body);
}

Ending var_definitions_ending(const ostrel::ast::variable::VarDefinitionStatement& statement)
{
    // Tested before the initializer because the trailing token comes after it: in `int a = 1,` the
    // list waits for another name, and how `1` ends no longer matters.
    if (statement.definitions.trailing_token != nullptr)
    {
        return Ending::OpenList;
    }
    const auto& last = *statement.definitions.last_item;
    // A definition that stops at its name has no value to carry on, so `int a` is `Closed` while
    // `int a = b` is as open as `b`.
    if (!last.initializer)
    {
        return Ending::Closed;
    }
    return expression_ending(*last.initializer->value);
}

Ending optional_value_ending(const std::unique_ptr<ex::Expression>& value)
{
    // A bare `return` or `yield` counts as `Closed`, so `needs_separator` answers false for it
    // whatever token comes next.
    if (!value)
    {
        return Ending::Closed;
    }
    return expression_ending(*value);
}

// `foo`, `foo[1]`, `foo[1][2]`: the type parser reads these as a whole too.
bool is_type_shaped(const ex::Expression& value)
{
    if (std::holds_alternative<ex::VarExpression>(value))
    {
        return true;
    }
    // Peels one index at a time: `foo[1][2]` becomes `foo[1]`, then `foo`, and succeeds.
    // `foo.bar[1]` fails, since the base left over is a property and not a plain name.
    const auto* index = std::get_if<ex::IndexExpression>(&value);
    return index != nullptr && is_type_shaped(*index->base);
}

// The ending of the definition that `global` introduces. A global function is only a name without
// a body, hence `Closed`. With no catch-all handler, a new kind of definition does not compile
// until an ending is picked for it.
Ending global_ending(const ostrel::ast::global::GlobalDefinition& definition)
{
    return std::visit(
        Overloaded{
            [](const ostrel::ast::global::FunctionGlobal&) { return Ending::Closed; },
            [](const ostrel::ast::global::UntypedVarGlobal& global)
            { return expression_ending(*global.initializer.value); },
            [](const ostrel::ast::variable::VarDefinitionStatement& global) { return var_definitions_ending(global); },
            [](const ostrel::ast::definition::ConstDefinitionStatement& global)
            { return expression_ending(*global.initializer.value); },
            [](const ostrel::ast::definition::EnumDefinitionStatement&) { return Ending::Closed; },
            [](const ostrel::ast::definition::ClassDefinitionStatement&) { return Ending::Closed; },
            [](const ostrel::ast::definition::StructDefinitionStatement&) { return Ending::Closed; },
            [](const ostrel::ast::definition::TypeDefinitionStatement&) { return Ending::Type; },
        },
        definition
    );
}

// Array, generic, reference and nullable types write their mark after the base, so the search goes
// down the base: `int[3]` gives `int`. A function reference starts with its return type when it
// has one, and with its keyword otherwise. The result points into the tree.
const Token* type_first_token(const ty::Type& type)
{
    return std::visit(
        Overloaded{
            [](const ty::LocalType& t) { return t.local_token; },
            [](const ty::VarType& t) { return t.token; },
            [](const ty::PlainType& t) { return t.name.token; },
            [](const ty::ArrayType& t) { return type_first_token(*t.base); },
            [](const ty::GenericType& t) { return type_first_token(*t.base); },
            [](const ty::FunctionRefType& t)
            { return t.return_type ? type_first_token(*t.return_type) : t.functionref_token; },
            [](const ty::StructType& t) { return t.struct_token; },
            [](const ty::ReferenceType& t) { return type_first_token(*t.base); },
            [](const ty::NullableType& t) { return type_first_token(*t.base); },
        },
        type
    );
}

// The left-edge counterpart of `final_function`: `a.b(c) + 1` goes through the left operand, the
// called function and the property's base to reach `a`. Prefix and bracketed forms stop at once,
// as their own token comes first.
const Token* expression_first_token(const ex::Expression& value)
{
    return std::visit(
        Overloaded{
            [](const ex::ParensExpression& e) { return e.open_token; },
            [](const ex::LiteralExpression& e) { return e.token; },
            [](const ex::VarExpression& e) { return e.name.token; },
            [](const ex::RootVarExpression& e) { return e.root_token; },
            [](const ex::IndexExpression& e) { return expression_first_token(*e.base); },
            [](const ex::PropertyExpression& e) { return expression_first_token(*e.base); },
            [](const ex::TernaryExpression& e) { return expression_first_token(*e.condition); },
            [](const ex::BinaryExpression& e) { return expression_first_token(*e.left); },
            [](const ex::PrefixExpression& e) { return e.operator_.token; },
            [](const ex::PostfixExpression& e) { return expression_first_token(*e.value); },
            [](const ex::CommaExpression& e)
            {
                // `items` holds the values before the last one, each paired with a second element,
                // so when it is empty the last value is also the first.
                return e.values.items.empty() ? expression_first_token(*e.values.last_item)
                                              : expression_first_token(e.values.items.front().first);
            },
            [](const ex::TableExpression& e) { return e.open_token; },
            [](const ex::ClassExpression& e) { return e.class_token; },
            [](const ex::ArrayExpression& e) { return e.open_token; },
            [](const ex::FunctionExpression& e)
            { return e.return_type ? type_first_token(*e.return_type) : e.function_token; },
            [](const ex::LambdaExpression& e) { return e.at_token; },
            [](const ex::CallExpression& e) { return expression_first_token(*e.function); },
            [](const ex::DelegateExpression& e) { return e.delegate_token; },
            [](const ex::VectorExpression& e) { return e.open_token; },
            [](const ex::ExpectExpression& e) { return e.expect_token; },
        },
        value
    );
}

// Dereferences `token`, so callers must rule out null first, as `needs_separator` does before each
// use.
bool is_terminal(const Token* token, TerminalToken terminal)
{
    return ostrel::token::is_terminal(token->ty(), terminal);
}

// `(`, `[`, `-` and `<` continue an expression as a call, an index, a subtraction or a comparison.
bool continues_expression(const Token* next)
{
    return is_terminal(next, TerminalToken::OpenBracket) || is_terminal(next, TerminalToken::OpenSquare) ||
           is_terminal(next, TerminalToken::Subtract) || is_terminal(next, TerminalToken::Less);
}

// True only for identifier tokens. `functionref` is a terminal token and does not count, which is
// why `needs_separator` tests it separately. `next` must not be null.
bool is_name(const Token* next)
{
    return next->kind() == ostrel::token::TokenKind::Identifier;
}

// What a statement ends with: the body of a control statement or function, else the value after its keyword or
// `=`, else a name or keyword; all null for the other statements.
struct FinalPart
{
    // Readers try `body`, then `value`, then `token`, so a later member counts only when the
    // earlier ones are null. The pointers do not own anything and are valid only as long as the
    // tree.
    const st::StatementType* body = nullptr;
    const ex::Expression* value = nullptr;
    const Token* token = nullptr;
};

// Both are stored because the value may be absent: `return a` ends with `a`, while a bare `return`
// falls back to its keyword. Statements without a keyword of their own pass null.
FinalPart value_part(const std::unique_ptr<ex::Expression>& value, const Token* keyword)
{
    return {nullptr, value.get(), keyword};
}

// For statements that end in a fixed token. With no body or value set, `end_of_input_body` finds
// nothing to enter and returns null, while `last_token` returns this token.
FinalPart closing_part(const Token* last)
{
    return {nullptr, nullptr, last};
}

// Mirrors the order in `var_definitions_ending`: the trailing token, then the last initializer,
// then the last name. `int a, b` gives `b`, and `int a, b = c` gives the value `c`.
FinalPart definitions_part(const ostrel::ast::variable::VarDefinitionStatement& s)
{
    if (s.definitions.trailing_token != nullptr)
    {
        return {nullptr, nullptr, s.definitions.trailing_token};
    }
    const ostrel::ast::variable::VarDefinition& last = *s.definitions.last_item;
    return last.initializer ? value_part(last.initializer->value, nullptr)
                            : FinalPart{nullptr, nullptr, last.name.token};
}

// One step along the right edge, shared by `last_token` and `end_of_input_body`, which do the
// recursion. The catch-all handler takes the empty statement and the type definition, and would
// also accept a new statement kind without a compile error, so such a kind needs an entry here if
// it has a last token.
FinalPart final_part(const st::StatementType& statement)
{
    namespace gl = ostrel::ast::global;
    return std::visit(
        Overloaded{
            [](const st::IfStatement& s)
            {
                // With an `else`, the first branch lies in the middle of the text, so only the
                // `else` body can be the end.
                return std::visit(
                    Overloaded{
                        [](const ostrel::ast::control::NoElse& branch) { return FinalPart{branch.body.get()}; },
                        [](const ostrel::ast::control::Else& branch) { return FinalPart{branch.else_body.get()}; },
                    },
                    s.ty
                );
            },
            [](const st::BlockStatement& s) { return closing_part(s.close_token); },
            [](const st::DoWhileStatement& s) { return closing_part(s.close_token); },
            [](const st::SwitchStatement& s) { return closing_part(s.close_brace_token); },
            [](const st::ClassDefinitionStatement& s) { return closing_part(s.definition.close_token); },
            [](const st::EnumDefinitionStatement& s) { return closing_part(s.close_token); },
            [](const st::StructDefinitionStatement& s) { return closing_part(s.definition.close_token); },
            [](const st::BreakStatement& s) { return closing_part(s.break_token); },
            [](const st::ContinueStatement& s) { return closing_part(s.continue_token); },
            [](const st::GlobalizeAllFunctionsStatement& s) { return closing_part(s.globalize_all_functions_token); },
            [](const st::UntypedStatement& s) { return closing_part(s.untyped_token); },
            [](const st::WhileStatement& s) { return FinalPart{s.body.get()}; },
            [](const st::ForStatement& s) { return FinalPart{s.body.get()}; },
            [](const st::ForeachStatement& s) { return FinalPart{s.body.get()}; },
            [](const st::TryCatchStatement& s) { return FinalPart{s.catch_body.get()}; },
            [](const st::FunctionDefinitionStatement& s) { return FinalPart{s.definition->body.get()}; },
            [](const st::ConstructorDefinitionStatement& s) { return FinalPart{s.definition->body.get()}; },
            [](const st::ReturnStatement& s) { return value_part(s.value, s.return_token); },
            [](const st::YieldStatement& s) { return value_part(s.value, s.yield_token); },
            [](const st::ThrowStatement& s) { return value_part(s.value, s.throw_token); },
            [](const st::ThreadStatement& s) { return value_part(s.value, s.thread_token); },
            [](const st::DelayThreadStatement& s) { return value_part(s.value, s.delaythread_token); },
            [](const st::WaitThreadStatement& s) { return value_part(s.value, s.waitthread_token); },
            [](const st::WaitThreadSoloStatement& s) { return value_part(s.value, s.waitthreadsolo_token); },
            [](const st::WaitStatement& s) { return value_part(s.value, s.wait_token); },
            [](const st::ExpressionStatement& s) { return value_part(s.value, nullptr); },
            [](const st::ConstDefinitionStatement& s) { return value_part(s.initializer.value, nullptr); },
            [](const st::VarDefinitionStatement& s) { return definitions_part(s); },
            [](const st::GlobalStatement& s)
            {
                // Unwraps the definition so that `global` ends exactly as the inner statement
                // would; a type definition falls to the catch-all and yields an empty part.
                return std::visit(
                    Overloaded{
                        [](const gl::UntypedVarGlobal& g) { return value_part(g.initializer.value, nullptr); },
                        [](const ostrel::ast::variable::VarDefinitionStatement& g) { return definitions_part(g); },
                        [](const st::ConstDefinitionStatement& g) { return value_part(g.initializer.value, nullptr); },
                        [](const gl::FunctionGlobal& g) { return closing_part(g.name.token); },
                        [](const st::EnumDefinitionStatement& g) { return closing_part(g.close_token); },
                        [](const st::ClassDefinitionStatement& g) { return closing_part(g.definition.close_token); },
                        [](const st::StructDefinitionStatement& g) { return closing_part(g.definition.close_token); },
                        [](const auto&) { return FinalPart{}; },
                    },
                    *s.definition
                );
            },
            [](const auto&) { return FinalPart{}; },
        },
        statement
    );
}

} // namespace

// Control statements take the ending of their last body, so `if (a) while (b) c` ends as `c` does.
// `do` and `switch` do not, since a closing token follows their bodies. An empty statement is
// `Closed` only if it has its own token. There is no catch-all, so a new statement kind must be
// placed here before the code compiles.
Ending statement_ending(const st::StatementType& statement)
{
    return std::visit(
        Overloaded{
            [](const st::EmptyStatement& s) { return s.token != nullptr ? Ending::Closed : Ending::EmptyBody; },
            [](const st::BlockStatement&) { return Ending::Closed; },
            [](const st::IfStatement& s)
            {
                return std::visit(
                    Overloaded{
                        [](const ostrel::ast::control::NoElse& branch) { return statement_ending(*branch.body); },
                        [](const ostrel::ast::control::Else& branch) { return statement_ending(*branch.else_body); },
                    },
                    s.ty
                );
            },
            [](const st::WhileStatement& s) { return statement_ending(*s.body); },
            [](const st::DoWhileStatement&) { return Ending::Closed; },
            [](const st::SwitchStatement&) { return Ending::Closed; },
            [](const st::ForStatement& s) { return statement_ending(*s.body); },
            [](const st::ForeachStatement& s) { return statement_ending(*s.body); },
            [](const st::BreakStatement&) { return Ending::Closed; },
            [](const st::ContinueStatement&) { return Ending::Closed; },
            [](const st::ReturnStatement& s) { return optional_value_ending(s.value); },
            [](const st::YieldStatement& s) { return optional_value_ending(s.value); },
            [](const st::VarDefinitionStatement& s) { return var_definitions_ending(s); },
            [](const st::ConstructorDefinitionStatement& s) { return function_body_ending(*s.definition); },
            [](const st::FunctionDefinitionStatement& s) { return function_body_ending(*s.definition); },
            [](const st::ClassDefinitionStatement&) { return Ending::Closed; },
            [](const st::TryCatchStatement& s) { return statement_ending(*s.catch_body); },
            [](const st::ThrowStatement& s) { return expression_ending(*s.value); },
            [](const st::ConstDefinitionStatement& s) { return expression_ending(*s.initializer.value); },
            [](const st::EnumDefinitionStatement&) { return Ending::Closed; },
            [](const st::ExpressionStatement& s)
            {
                // Only a whole expression statement can be mistaken for a type: `foo[1]` followed
                // by `bar` would read as a variable `bar` of type `foo[1]`. In `return foo[1]` the
                // keyword prevents that, so the plain `Expression` ending is enough there.
                const Ending ending = expression_ending(*s.value);
                return ending == Ending::Expression && is_type_shaped(*s.value) ? Ending::TypeShaped : ending;
            },
            [](const st::ThreadStatement& s) { return expression_ending(*s.value); },
            [](const st::DelayThreadStatement& s) { return expression_ending(*s.value); },
            [](const st::WaitThreadStatement& s) { return expression_ending(*s.value); },
            [](const st::WaitThreadSoloStatement& s) { return expression_ending(*s.value); },
            [](const st::WaitStatement& s) { return expression_ending(*s.value); },
            [](const st::StructDefinitionStatement&) { return Ending::Closed; },
            [](const st::TypeDefinitionStatement&) { return Ending::Type; },
            [](const st::GlobalStatement& s) { return global_ending(*s.definition); },
            [](const st::GlobalizeAllFunctionsStatement&) { return Ending::Closed; },
            [](const st::UntypedStatement&) { return Ending::Closed; },
        },
        statement
    );
}

// A literal with a block body can still be called or indexed after its `}`, so `x = function() {}`
// ends as `Expression`, unlike a named function with the same body, which is `Closed`.
Ending expression_ending(const ex::Expression& value)
{
    const ex::FunctionExpression* function = final_function(value);
    if (function == nullptr || std::holds_alternative<st::BlockStatement>(*function->definition->body))
    {
        return Ending::Expression;
    }
    const Ending body = statement_ending(*function->definition->body);
    // A closed body does not close the literal around it: `x = function() return` gives `Closed`
    // for the body but `Expression` for the whole. Other endings pass through, so a missing body
    // at the end stays `EmptyBody` and still forces a separator.
    return body == Ending::Closed ? Ending::Expression : body;
}

// Property slots end with their value and stay open to operators; constructors and methods with a
// block body are closed.
Ending member_ending(const ostrel::ast::class_::ClassMember& member)
{
    namespace sl = ostrel::ast::slot;
    return std::visit(
        Overloaded{
            [](const sl::PropertySlot& slot) { return expression_ending(*slot.initializer.value); },
            [](const sl::ComputedPropertySlot& slot) { return expression_ending(*slot.initializer.value); },
            [](const sl::ConstructorSlot& slot) { return function_body_ending(*slot.definition); },
            [](const sl::FunctionSlot& slot) { return function_body_ending(*slot.definition); },
        },
        member.slot
    );
}

// Meant as the `next` of `needs_separator` for the statement before this one. Null stands for a
// start that cannot continue anything, such as a keyword, and makes the answer false for all
// endings but `EmptyBody`.
const Token* continuing_token(const st::StatementType& statement)
{
    if (const auto* expression = std::get_if<st::ExpressionStatement>(&statement))
    {
        return expression_first_token(*expression->value);
    }
    if (const auto* definition = std::get_if<st::VarDefinitionStatement>(&statement))
    {
        return type_first_token(definition->type_);
    }
    if (const auto* function = std::get_if<st::FunctionDefinitionStatement>(&statement))
    {
        // Without a return type the definition opens with its keyword, which continues nothing, so
        // null is returned; with one, the type's first token may be a name that a preceding open
        // list or type-shaped expression would absorb.
        return function->return_type ? type_first_token(*function->return_type) : nullptr;
    }
    return nullptr;
}

const Token* continuing_token(const ostrel::ast::class_::ClassMember& member)
{
    namespace sl = ostrel::ast::slot;
    // Attributes and `static` are written ahead of the slot, so the slot's own first token does
    // not touch the previous member.
    if (member.attributes || member.static_token != nullptr)
    {
        return nullptr;
    }
    // The computed slot is the delicate case: after `x = 1`, a member `["y"] = 2` would be read as
    // an index into `1` unless something separates them.
    return std::visit(
        Overloaded{
            [](const sl::PropertySlot& slot) { return slot.name.token; },
            [](const sl::ComputedPropertySlot& slot) { return slot.open_token; },
            [](const sl::ConstructorSlot&) -> const Token* { return nullptr; },
            [](const sl::FunctionSlot& slot) -> const Token*
            { return slot.return_type ? type_first_token(*slot.return_type) : nullptr; },
        },
        member.slot
    );
}

// Finds the token of an empty statement at the very end, through nested bodies and function
// literals: `while (a) for (;;) ;` gives the last `;`. Null means that the final body is not
// empty, or is empty without a token.
const Token* end_of_input_body(const st::StatementType& statement)
{
    if (const auto* empty = std::get_if<st::EmptyStatement>(&statement))
    {
        return empty->token;
    }
    const FinalPart part = final_part(statement);
    if (part.body != nullptr)
    {
        return end_of_input_body(*part.body);
    }
    // A value matters only if it ends in a function literal, whose body is then searched in the
    // same way: `x = function() ;` yields that `;`.
    const ex::FunctionExpression* function = part.value != nullptr ? final_function(*part.value) : nullptr;
    return function != nullptr ? end_of_input_body(*function->definition->body) : nullptr;
}

// Null when the right edge ends in an empty statement or a type definition, for which `final_part`
// gives nothing, so callers must allow for it.
const Token* last_token(const st::StatementType& statement)
{
    const FinalPart part = final_part(statement);
    if (part.body != nullptr)
    {
        return last_token(*part.body);
    }
    return part.value != nullptr ? expression::edges::last_token(*part.value) : part.token;
}

// The `}` of a function body, or the last token of a body that is no block.
const Token* function_last_token(const ostrel::ast::function::FunctionDefinition& definition)
{
    return last_token(*definition.body);
}

// Property slots end with their value's last token. Constructors and methods go through their
// body, so an unbraced empty body gives null here as well.
const Token* last_token(const ostrel::ast::slot::Slot& item)
{
    namespace sl = ostrel::ast::slot;
    return std::visit(
        Overloaded{
            [](const sl::PropertySlot& slot) { return expression::edges::last_token(*slot.initializer.value); },
            [](const sl::ComputedPropertySlot& slot) { return expression::edges::last_token(*slot.initializer.value); },
            [](const sl::ConstructorSlot& slot) { return function_last_token(*slot.definition); },
            [](const sl::FunctionSlot& slot) { return function_last_token(*slot.definition); },
        },
        item
    );
}

// `next` may be null, meaning that nothing follows that could continue the text; only `EmptyBody`
// needs a separator even then.
bool needs_separator(Ending ending, const Token* next)
{
    switch (ending)
    {
    // Without a separator the next statement would become the body: `while (a)` followed by `b()`
    // would loop over `b()`.
    case Ending::EmptyBody:
        return true;
    case Ending::Closed:
        return false;
    // `a = b` followed by `(c)` would otherwise be read as the call `b(c)`.
    case Ending::Expression:
        return next != nullptr && continues_expression(next);
    // Besides the operators, a name or `functionref` is a risk here, because the expression can be
    // taken for the type that opens a definition.
    case Ending::TypeShaped:
        return next != nullptr &&
               (continues_expression(next) || is_name(next) || is_terminal(next, TerminalToken::FunctionRef));
    // A type goes on with an array size, generic arguments or `functionref`, which would take it
    // as a return type. `(` and `-` are left out because they do not extend a type.
    case Ending::Type:
        return next != nullptr &&
               (is_terminal(next, TerminalToken::OpenSquare) || is_terminal(next, TerminalToken::Less) ||
                is_terminal(next, TerminalToken::FunctionRef));
    // After `int a,` a name would join the list as another variable, while any other token cannot
    // be its next entry.
    case Ending::OpenList:
        return next != nullptr && is_name(next);
    }
    // Reached only by a value that matches none of the cases; a new `Ending` without a case would
    // end up here and get no separator.
    return false;
}

} // namespace vorlen_lib::statement::separator
