/*
 * Defines a record for each kind of statement and joins them in two layers: `StatementType` is a
 * variant over the kinds, and `Statement` adds the `;` that may follow one. The layer a nested
 * body uses decides where its `;` is kept. A `Statement` body keeps its own, while a
 * `StatementType` body has no room for one and leaves it to the nearest enclosing `Statement`.
 * Child nodes are owned, but tokens are held by plain pointers, so the tokens must outlive the
 * tree and stay at their addresses.
 */
#pragma once

#include "ostrel/ast/control.hpp"
#include "ostrel/ast/definition.hpp"
#include "ostrel/ast/global.hpp"
#include "ostrel/ast/identifier.hpp"
#include "ostrel/ast/node_pool.hpp"
#include "ostrel/ast/type.hpp"
#include "ostrel/ast/variable.hpp"
#include "ostrel/token.hpp"

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace ostrel::ast::expression
{
// Only declared here. Code that destroys a statement needs the full definition too, because
// `unique_ptr` can delete only a complete type.
struct Expression;
}

namespace ostrel::ast::statement
{

using definition::ClassDefinitionStatement;
using definition::ConstDefinitionStatement;
using definition::ConstructorDefinitionStatement;
using definition::EnumDefinitionStatement;
using definition::FunctionDefinitionStatement;
using definition::StructDefinitionStatement;
using definition::TypeDefinitionStatement;
using variable::VarDefinitionStatement;

struct Statement;

// A lone `;` (no token) or the end-of-input token that carries the trailing comments.
struct EmptyStatement
{
    // Null for a lone `;`, which is then found in the `semicolon_token` of the enclosing
    // `Statement`, so check before reading it.
    const token::Token* token = nullptr;
};

struct BlockStatement
{
    const token::Token* open_token = nullptr;
    // `Statement` is still incomplete at this point. `std::vector` permits that as long as the
    // type is complete before a member of the vector is used.
    std::vector<Statement> statements;
    const token::Token* close_token = nullptr;
};

struct IfStatement
{
    const token::Token* if_token = nullptr;
    const token::Token* open_token = nullptr;
    std::unique_ptr<expression::Expression> condition;
    const token::Token* close_token = nullptr;
    // Tells whether there is an `else`. In `if (a) b; else c;` the first `;` is kept by the
    // `Statement` inside `Else`, and the last one by the `Statement` around the whole `if`.
    control::IfStatementType ty;
};

struct WhileStatement
{
    const token::Token* while_token = nullptr;
    const token::Token* open_token = nullptr;
    std::unique_ptr<expression::Expression> condition;
    const token::Token* close_token = nullptr;
    // In `while (a) b;` the `;` belongs to the `Statement` that holds the loop, not to `b`.
    std::unique_ptr<StatementType> body;
};

struct DoWhileStatement
{
    const token::Token* do_token = nullptr;
    // A full `Statement`, since more tokens follow the body: `do a; while (b);` has one `;` kept
    // here and another after the loop.
    std::unique_ptr<Statement> body;
    const token::Token* while_token = nullptr;
    const token::Token* open_token = nullptr;
    std::unique_ptr<expression::Expression> condition;
    const token::Token* close_token = nullptr;
};

struct SwitchStatement
{
    const token::Token* switch_token = nullptr;
    const token::Token* open_paren_token = nullptr;
    std::unique_ptr<expression::Expression> condition;
    const token::Token* close_paren_token = nullptr;
    const token::Token* open_brace_token = nullptr;
    std::vector<control::SwitchCase> cases;
    const token::Token* close_brace_token = nullptr;
};

struct ForStatement
{
    const token::Token* for_token = nullptr;
    const token::Token* open_token = nullptr;
    // Null when none was written.
    std::unique_ptr<control::ForDefinition> initializer;
    // Both semicolons of the header are fields of the loop, so they are never looked up in a
    // `Statement`.
    const token::Token* first_semicolon_token = nullptr;
    std::unique_ptr<expression::Expression> condition;
    const token::Token* second_semicolon_token = nullptr;
    std::unique_ptr<expression::Expression> increment;
    const token::Token* close_token = nullptr;
    std::unique_ptr<StatementType> body;
};

struct ForeachStatement
{
    const token::Token* foreach_token = nullptr;
    const token::Token* open_token = nullptr;
    // Null when not written.
    std::unique_ptr<control::ForeachIndex> index;
    std::unique_ptr<type_::Type> value_type;
    // In `foreach (i, v in t)` this is `v`; `i` and the comma are both in `index`, so dropping the
    // index drops its comma with it.
    identifier::Identifier value_name;
    const token::Token* in_token = nullptr;
    std::unique_ptr<expression::Expression> iterable;
    const token::Token* close_token = nullptr;
    std::unique_ptr<StatementType> body;
};

struct TryCatchStatement
{
    const token::Token* try_token = nullptr;
    // Holds its own `;`, because `catch` comes after it; a `;` after `catch_body` goes to the
    // enclosing `Statement`.
    std::unique_ptr<Statement> body;
    const token::Token* catch_token = nullptr;
    const token::Token* open_token = nullptr;
    identifier::Identifier catch_name;
    const token::Token* close_token = nullptr;
    std::unique_ptr<StatementType> catch_body;
};

struct BreakStatement
{
    const token::Token* break_token = nullptr;
};

struct ContinueStatement
{
    const token::Token* continue_token = nullptr;
};

// `value` is null when nothing follows `return` on its line.
struct ReturnStatement
{
    const token::Token* return_token = nullptr;
    std::unique_ptr<expression::Expression> value;
};

struct YieldStatement
{
    const token::Token* yield_token = nullptr;
    std::unique_ptr<expression::Expression> value;
};

struct ThrowStatement
{
    const token::Token* throw_token = nullptr;
    std::unique_ptr<expression::Expression> value;
};

struct ExpressionStatement
{
    // With no token of its own, the statement begins at the first token of this expression.
    std::unique_ptr<expression::Expression> value;
};

struct ThreadStatement
{
    const token::Token* thread_token = nullptr;
    std::unique_ptr<expression::Expression> value;
};

// `delaythread (duration) value`
struct DelayThreadStatement
{
    const token::Token* delaythread_token = nullptr;
    const token::Token* open_token = nullptr;
    std::unique_ptr<expression::Expression> duration;
    const token::Token* close_token = nullptr;
    std::unique_ptr<expression::Expression> value;
};

struct WaitThreadStatement
{
    const token::Token* waitthread_token = nullptr;
    std::unique_ptr<expression::Expression> value;
};

struct WaitThreadSoloStatement
{
    const token::Token* waitthreadsolo_token = nullptr;
    std::unique_ptr<expression::Expression> value;
};

// Has no fields for parentheses, unlike `DelayThreadStatement`; any that are written must be part
// of `value`.
struct WaitStatement
{
    const token::Token* wait_token = nullptr;
    std::unique_ptr<expression::Expression> value;
};

struct GlobalStatement
{
    const token::Token* global_token = nullptr;
    // Boxed because the variant would otherwise bring the full size of its largest definition into
    // every `StatementType`.
    std::unique_ptr<global::GlobalDefinition> definition;
};

struct GlobalizeAllFunctionsStatement
{
    const token::Token* globalize_all_functions_token = nullptr;
};

struct UntypedStatement
{
    const token::Token* untyped_token = nullptr;
};

// A default-constructed value is an `EmptyStatement` with a null token, as that is the first
// alternative. Boxed values take their memory from the node pool through `Pooled`, which has no
// virtual destructor, so they must be deleted as `StatementType` and not through a pointer to the
// base.
struct StatementType : std::variant<
                           EmptyStatement,
                           BlockStatement,
                           IfStatement,
                           WhileStatement,
                           DoWhileStatement,
                           SwitchStatement,
                           ForStatement,
                           ForeachStatement,
                           BreakStatement,
                           ContinueStatement,
                           ReturnStatement,
                           YieldStatement,
                           VarDefinitionStatement,
                           ConstructorDefinitionStatement,
                           FunctionDefinitionStatement,
                           ClassDefinitionStatement,
                           TryCatchStatement,
                           ThrowStatement,
                           ConstDefinitionStatement,
                           EnumDefinitionStatement,
                           ExpressionStatement,
                           ThreadStatement,
                           DelayThreadStatement,
                           WaitThreadStatement,
                           WaitThreadSoloStatement,
                           WaitStatement,
                           StructDefinitionStatement,
                           TypeDefinitionStatement,
                           GlobalStatement,
                           GlobalizeAllFunctionsStatement,
                           UntypedStatement>,
                       node_pool::Pooled
{
    using variant::variant;
};

// Not derived from `Pooled`: a boxed `Statement`, such as the body of a `do`, or one in a vector
// does not take its own storage from the node pool, even though `ty` lies inside it.
struct Statement
{
    StatementType ty;
    // The `;` written right after the statement, if any.
    const token::Token* semicolon_token = nullptr;
};

} // namespace ostrel::ast::statement
