/*
 * Walks statements and written types in source order, recording declarations and references and
 * tracking what values variables hold. Walk, GlobalWalk and TypeWalk dispatch on the syntax node
 * and call back into the Analyzer, which recurses through statement_type, expression and type_.
 * Scopes, the flow state and the `unconditional` flag are shared through the analyzer, so each
 * handler that changes them must put them back. Branches start from a saved flow state and are
 * joined afterwards, while loops and switches run with tracked values unknown. Nested bodies are
 * hoisted before they are walked.
 */
#include "analyzer.hpp"
#include "syntax.hpp"
#include "tarnwick_lsp/semantic/declaration.hpp"
#include "tarnwick_lsp/semantic/extent.hpp"
#include "text.hpp"

#include <utility>

namespace tarnwick_lsp::semantic
{

namespace
{

namespace ast = ostrel::ast;

// The end of a statement with its own `;`.
std::size_t end_with_semicolon(const ast::statement::Statement& statement)
{
    // A statement without its own semicolon ends where its content ends.
    return statement.semicolon_token != nullptr ? statement.semicolon_token->range().end
                                                : statement_type_end(statement.ty);
}

// Hoists and walks one statement, or a list of them, in a scope of the given range.
void walk_in_scope(Analyzer& analyzer, const ast::statement::StatementType& statement, ostrel::Range range)
{
    // The scope must be open before hoisting, so that hoisted names land in it and disappear with
    // pop_scope. `false` marks the content as not top-level.
    analyzer.push_scope(range);
    analyzer.predeclare_statement_type(statement, false);
    analyzer.statement_type(statement, false);
    analyzer.pop_scope();
}

// Hoists the whole list in a first pass and walks it in a second. One combined pass would walk
// early statements before the hoisted names of later ones were bound.
void walk_in_scope(Analyzer& analyzer, const std::vector<ast::statement::Statement>& statements, ostrel::Range range)
{
    analyzer.push_scope(range);
    for (const ast::statement::Statement& statement : statements)
    {
        analyzer.predeclare_statement_type(statement.ty, false);
    }
    for (const ast::statement::Statement& statement : statements)
    {
        analyzer.statement_type(statement.ty, false);
    }
    analyzer.pop_scope();
}

// Walks the values written for entries. In `A = x, B`, the expression `x` is visited and `B` has
// nothing to visit.
void walk_entries(Analyzer& analyzer, const ast::definition::EnumDefinitionStatement& statement)
{
    for (const ast::enum_::EnumEntry& entry : statement.entries)
    {
        if (entry.initializer)
        {
            analyzer.expression(*entry.initializer->value);
        }
    }
}

void walk_const(Analyzer& analyzer, const ast::definition::ConstDefinitionStatement& statement)
{
    // The type is optional in a constant definition, the initializer is not.
    if (statement.type_)
    {
        analyzer.type_(*statement.type_);
    }
    analyzer.expression(*statement.initializer.value);
}

void walk_class(Analyzer& analyzer, const ast::definition::ClassDefinitionStatement& statement)
{
    // A name such as `a.b` is not a plain class name, so the class is walked without a nominal
    // identity for its members.
    const ast::identifier::Identifier* name = plain_class_name(*statement.name);
    analyzer.class_definition(
        statement.definition, name != nullptr ? std::optional(nominal(name->value)) : std::nullopt
    );
}

void walk_struct(Analyzer& analyzer, const ast::definition::StructDefinitionStatement& statement)
{
    analyzer.struct_definition(statement.definition, nominal(statement.name.value));
}

// The loop state: every tracked value unknown, pending insertions kept.
struct LoopFrame
{
    FlowState reset;
    bool unconditional;
};

// A loop body may run many times or not at all, so values known before it cannot be relied on
// inside. The returned frame keeps the state for leave_loop; pair the two calls.
LoopFrame enter_loop(Analyzer& analyzer)
{
    LoopFrame frame{FlowState::unknowned(analyzer.flow), analyzer.unconditional};
    analyzer.flow = frame.reset;
    analyzer.unconditional = false;
    return frame;
}

void leave_loop(Analyzer& analyzer, LoopFrame frame)
{
    // Drops what the body learned and returns to the state of values unknown, since the body may
    // not have run. The flag goes back to its value outside the loop.
    analyzer.flow = std::move(frame.reset);
    analyzer.unconditional = frame.unconditional;
}

// Handles what follows a `global` statement. Variables are passed on as top-level whatever the
// surrounding Walk says, and a plain function global has nothing to walk.
struct GlobalWalk
{
    Analyzer& analyzer;

    void operator()(const ast::global::FunctionGlobal&) const {}

    void operator()(const ast::global::UntypedVarGlobal& global) const
    {
        analyzer.expression(*global.initializer.value);
    }

    void operator()(const ast::variable::VarDefinitionStatement& statement) const
    {
        analyzer.var_definition(statement, true);
    }

    void operator()(const ast::definition::ConstDefinitionStatement& statement) const
    {
        walk_const(analyzer, statement);
    }

    void operator()(const ast::definition::EnumDefinitionStatement& statement) const
    {
        walk_entries(analyzer, statement);
    }

    void operator()(const ast::definition::ClassDefinitionStatement& statement) const
    {
        walk_class(analyzer, statement);
    }

    void operator()(const ast::definition::StructDefinitionStatement& statement) const
    {
        walk_struct(analyzer, statement);
    }

    void operator()(const ast::definition::TypeDefinitionStatement& statement) const
    {
        analyzer.type_(statement.type_);
    }
};

struct Walk
{
    Analyzer& analyzer;
    // Read by the variable definition handler; nested bodies start a new Walk with false.
    bool top_level;

    void operator()(const ast::statement::EmptyStatement&) const {}

    void operator()(const ast::statement::BlockStatement& block) const
    {
        walk_in_scope(
            analyzer, block.statements, {token_range(block.open_token).start, token_range(block.close_token).end}
        );
    }

    void operator()(const ast::statement::IfStatement& statement) const
    {
        // The condition runs whichever way the branch goes, so it is walked before the state is
        // saved and its effects reach both paths.
        analyzer.expression(*statement.condition);
        FlowState before = analyzer.flow;
        const bool unconditional = analyzer.unconditional;
        // Code in a branch may be skipped. The old flag is restored rather than set to true,
        // because this `if` may itself sit inside a branch or a loop.
        analyzer.unconditional = false;
        std::size_t end = 0;
        if (const auto* no_else = std::get_if<ast::control::NoElse>(&statement.ty))
        {
            analyzer.scoped_statement_type(*no_else->body);
            // Without an else, the body may be skipped, so its result is joined with the state
            // from before it.
            analyzer.flow = FlowState::join(before, analyzer.flow);
            end = statement_type_end(*no_else->body);
        }
        else
        {
            const auto& with_else = std::get<ast::control::Else>(statement.ty);
            const ast::statement::Statement& body = *with_else.body;
            // The then body is a full statement with its own semicolon, so the scope reaches past
            // that semicolon.
            walk_in_scope(analyzer, body.ty, {statement_type_start(body.ty), end_with_semicolon(body)});
            // Keeps the result of the then branch and puts the earlier state back, so the else
            // branch does not see assignments made in the first one.
            FlowState then_state = std::exchange(analyzer.flow, std::move(before));
            const ast::statement::StatementType& else_body = *with_else.else_body;
            end = statement_type_end(else_body);
            walk_in_scope(analyzer, else_body, {statement_type_start(else_body), end});
            analyzer.flow = FlowState::join(then_state, analyzer.flow);
        }
        analyzer.unconditional = unconditional;
        // Comes after the join and with the end of the whole statement, so pending insertions are
        // committed at a position past both branches.
        analyzer.commit_insertions(end);
    }

    void operator()(const ast::statement::WhileStatement& statement) const
    {
        // The condition is evaluated again after each pass through the body, so the loop state
        // must be in place before it is walked.
        LoopFrame frame = enter_loop(analyzer);
        analyzer.expression(*statement.condition);
        walk_in_scope(
            analyzer, *statement.body, {statement_type_start(*statement.body), statement_type_end(*statement.body)}
        );
        leave_loop(analyzer, std::move(frame));
    }

    void operator()(const ast::statement::DoWhileStatement& statement) const
    {
        LoopFrame frame = enter_loop(analyzer);
        const ast::statement::Statement& body = *statement.body;
        // The body comes before the condition in the text and at run time. Its scope is closed by
        // then, so names declared in the body are not bound for the condition.
        walk_in_scope(analyzer, body.ty, {statement_type_start(body.ty), end_with_semicolon(body)});
        analyzer.expression(*statement.condition);
        leave_loop(analyzer, std::move(frame));
    }

    void operator()(const ast::statement::SwitchStatement& statement) const
    {
        // Evaluated once before the jump, so it still sees the values known ahead of the switch.
        analyzer.expression(*statement.condition);
        LoopFrame frame = enter_loop(analyzer);
        for (std::size_t index = 0; index < statement.cases.size(); ++index)
        {
            const ast::control::SwitchCase& case_ = statement.cases[index];
            // A case can be reached by a jump or by running on from the one above, so it starts
            // from the reset state instead of what the previous body left.
            analyzer.flow = frame.reset;
            if (const auto* condition = std::get_if<ast::control::CaseCondition>(&case_.condition))
            {
                analyzer.expression(*condition->value);
            }
            // A case has no closing token of its own: its scope runs to the next case keyword, or
            // to the closing brace for the last. In `case 1: a() case 2: b()`, counted from 0, the
            // first scope is [7, 12).
            const std::size_t end = index + 1 < statement.cases.size() ? case_keyword(statement.cases[index + 1]).start
                                                                       : token_range(statement.close_brace_token).start;
            walk_in_scope(analyzer, case_.body, {token_range(case_.colon_token).end, end});
        }
        leave_loop(analyzer, std::move(frame));
    }

    void operator()(const ast::statement::ForStatement& statement) const
    {
        // Opened before the initializer, so a variable declared there is bound for the condition,
        // the body and the increment.
        analyzer.push_scope({token_range(statement.for_token).start, statement_type_end(*statement.body)});
        if (statement.initializer)
        {
            if (const auto* expression =
                    std::get_if<std::unique_ptr<ast::expression::Expression>>(&*statement.initializer))
            {
                analyzer.expression(**expression);
            }
            else
            {
                analyzer.var_definition(std::get<ast::variable::VarDefinitionStatement>(*statement.initializer), false);
            }
        }
        // The initializer runs once and is walked with the values known before the loop. From here
        // on its variables count as unknown too, since later rounds may have changed them.
        LoopFrame frame = enter_loop(analyzer);
        if (statement.condition != nullptr)
        {
            analyzer.expression(*statement.condition);
        }
        // Walked ahead of the increment, which follows it at run time though it is written
        // earlier.
        analyzer.statement_type(*statement.body, false);
        if (statement.increment != nullptr)
        {
            analyzer.expression(*statement.increment);
        }
        leave_loop(analyzer, std::move(frame));
        // Must come after leave_loop, which installs a flow state taken after the initializer was
        // walked. pop_scope then erases the initializer's variables from that state.
        analyzer.pop_scope();
    }

    void operator()(const ast::statement::ForeachStatement& statement) const
    {
        // The iterable is evaluated once and outside the scope of the loop variables, so it is
        // walked before either exists.
        analyzer.expression(*statement.iterable);
        LoopFrame frame = enter_loop(analyzer);
        analyzer.push_scope({token_range(statement.foreach_token).start, statement_type_end(*statement.body)});
        if (statement.index)
        {
            // The index is bound before the value. If both have the same name, the value is
            // reported as a duplicate of the index.
            loop_variable(statement.index->name, statement.index->type_ ? &*statement.index->type_ : nullptr);
        }
        loop_variable(statement.value_name, statement.value_type ? &*statement.value_type : nullptr);
        analyzer.statement_type(*statement.body, false);
        // The saved loop state predates the loop variables, so here the scope can close before
        // leave_loop.
        analyzer.pop_scope();
        leave_loop(analyzer, std::move(frame));
    }

    void operator()(const ast::statement::BreakStatement&) const {}

    void operator()(const ast::statement::ContinueStatement&) const {}

    void operator()(const ast::statement::ReturnStatement& statement) const
    {
        if (statement.value == nullptr)
        {
            return;
        }
        // Walked before checking for a collecting function, so the names in it are recorded even
        // when no declaration takes the return.
        ValueSource value = analyzer.expression(*statement.value);
        if (analyzer.functions.empty() || !analyzer.functions.back())
        {
            return;
        }
        // Looked up after the expression walk, because a function nested in the value may append
        // declarations and invalidate an earlier pointer.
        if (OwnedDeclaration* collecting = analyzer.declaration_with_range(*analyzer.functions.back()))
        {
            collecting->returns.push_back(OwnedReturn{
                .value = std::move(value),
                .range = ostrel::Range{expression_start(*statement.value), expression_end(*statement.value)},
            });
        }
    }

    void operator()(const ast::statement::YieldStatement& statement) const
    {
        if (statement.value != nullptr)
        {
            analyzer.expression(*statement.value);
        }
    }

    void operator()(const ast::statement::VarDefinitionStatement& statement) const
    {
        analyzer.var_definition(statement, top_level);
    }

    void operator()(const ast::statement::ConstructorDefinitionStatement& statement) const
    {
        // There is no name token to pass, so no declaration range is given for the definition.
        analyzer.function_definition(*statement.definition, std::nullopt);
    }

    void operator()(const ast::statement::FunctionDefinitionStatement& statement) const
    {
        if (statement.return_type)
        {
            analyzer.type_(*statement.return_type);
        }
        // For a qualified name, the final part identifies the function. When last_item is null, it
        // is the last of the listed items, which must then not be empty.
        const ast::identifier::Identifier& name =
            statement.name.last_item != nullptr ? *statement.name.last_item : statement.name.items.back().first;
        analyzer.function_definition(*statement.definition, token_range(name.token));
    }

    void operator()(const ast::statement::ClassDefinitionStatement& statement) const
    {
        walk_class(analyzer, statement);
    }

    void operator()(const ast::statement::TryCatchStatement& statement) const
    {
        // Saved before the try body, because an exception may leave that body at an unknown point.
        FlowState before = analyzer.flow;
        const bool unconditional = analyzer.unconditional;
        analyzer.unconditional = false;
        const ast::statement::Statement& body = *statement.body;
        walk_in_scope(analyzer, body.ty, {statement_type_start(body.ty), end_with_semicolon(body)});
        // The catch body starts from the state before the try, not from the one after its last
        // statement. Both results are joined below, as execution goes on from either.
        FlowState try_state = std::exchange(analyzer.flow, std::move(before));
        const std::size_t end = statement_type_end(*statement.catch_body);
        // Starts at the catch keyword, so the caught name and the body share one scope.
        analyzer.push_scope({token_range(statement.catch_token).start, end});
        analyzer.declare_binding(
            statement.catch_name.value,
            token_range(statement.catch_name.token),
            false,
            DeclarationKind::Variable,
            concat({"catch ", statement.catch_name.value}),
            true
        );
        analyzer.statement_type(*statement.catch_body, false);
        analyzer.pop_scope();
        analyzer.flow = FlowState::join(try_state, analyzer.flow);
        analyzer.unconditional = unconditional;
        analyzer.commit_insertions(end);
    }

    void operator()(const ast::statement::ThrowStatement& statement) const
    {
        analyzer.expression(*statement.value);
    }

    void operator()(const ast::statement::ConstDefinitionStatement& statement) const
    {
        walk_const(analyzer, statement);
    }

    void operator()(const ast::statement::EnumDefinitionStatement& statement) const
    {
        walk_entries(analyzer, statement);
    }

    void operator()(const ast::statement::ExpressionStatement& statement) const
    {
        analyzer.expression(*statement.value);
    }

    void operator()(const ast::statement::ThreadStatement& statement) const
    {
        analyzer.expression(*statement.value);
    }

    void operator()(const ast::statement::DelayThreadStatement& statement) const
    {
        // The duration is written before the thread expression and is walked in that order.
        analyzer.expression(*statement.duration);
        analyzer.expression(*statement.value);
    }

    void operator()(const ast::statement::WaitThreadStatement& statement) const
    {
        analyzer.expression(*statement.value);
    }

    void operator()(const ast::statement::WaitThreadSoloStatement& statement) const
    {
        analyzer.expression(*statement.value);
    }

    void operator()(const ast::statement::WaitStatement& statement) const
    {
        analyzer.expression(*statement.value);
    }

    void operator()(const ast::statement::StructDefinitionStatement& statement) const
    {
        walk_struct(analyzer, statement);
    }

    void operator()(const ast::statement::TypeDefinitionStatement& statement) const
    {
        analyzer.type_(statement.type_);
    }

    void operator()(const ast::statement::GlobalStatement& statement) const
    {
        // The cast gives std::visit the variant base of the definition.
        std::visit(
            GlobalWalk{analyzer}, static_cast<const ast::global::GlobalDefinition::variant&>(*statement.definition)
        );
    }

    void operator()(const ast::statement::GlobalizeAllFunctionsStatement&) const {}

    void operator()(const ast::statement::UntypedStatement&) const {}

    // Both forms of a case begin with a keyword, `case` or `default`, and its start is what ends
    // the scope of the case before.
    static ostrel::Range case_keyword(const ast::control::SwitchCase& case_)
    {
        if (const auto* condition = std::get_if<ast::control::CaseCondition>(&case_.condition))
        {
            return token_range(condition->case_token);
        }
        return token_range(std::get<ast::control::DefaultCondition>(case_.condition).default_token);
    }

    void loop_variable(const ast::identifier::Identifier& name, const ast::type_::Type* type) const
    {
        if (type != nullptr)
        {
            analyzer.type_(*type);
        }
        const ostrel::Range range = token_range(name.token);
        // The declaration must exist before its type is recorded, since record_declared_type finds
        // it by this range and aborts otherwise. A loop variable without a written type passes
        // null and keeps its type fields unset.
        analyzer.declare_binding(
            name.value, range, false, DeclarationKind::Variable, variable_detail(name.value, type), true
        );
        analyzer.record_declared_type(range, type);
    }
};

// The walk of the names and expressions inside a written type.
struct TypeWalk
{
    Analyzer& analyzer;
    // The full type is kept beside the visited alternative because an inline struct gets its
    // identity from the whole type.
    const ast::type_::Type& whole;

    void operator()(const ast::type_::LocalType&) const {}

    void operator()(const ast::type_::VarType&) const {}

    // A plain name used as a type is recorded as a workspace reference.
    void operator()(const ast::type_::PlainType& type) const
    {
        analyzer.workspace_reference(type.name.value, token_range(type.name.token));
    }

    void operator()(const ast::type_::ArrayType& type) const
    {
        analyzer.type_(*type.base);
        // The length is an expression, so a constant used there is walked like other uses.
        analyzer.expression(*type.len);
    }

    void operator()(const ast::type_::GenericType& type) const
    {
        analyzer.type_(*type.base);
        for_each_item(*type.params, [&](const ast::type_::Type& param) { analyzer.type_(param); });
    }

    void operator()(const ast::type_::FunctionRefType& type) const
    {
        // Both parts of a function reference are optional: one without a return type still has its
        // parameters walked.
        if (type.return_type != nullptr)
        {
            analyzer.type_(*type.return_type);
        }
        if (type.params)
        {
            for_each_item(
                *type.params, [&](const ast::function::FunctionRefParam& param) { function_ref_param(param); }
            );
        }
    }

    void operator()(const ast::type_::StructType& type) const
    {
        analyzer.struct_definition(*type.definition, type_identity(whole));
    }

    void operator()(const ast::type_::ReferenceType& type) const
    {
        analyzer.type_(*type.base);
    }

    void operator()(const ast::type_::NullableType& type) const
    {
        analyzer.type_(*type.base);
    }

    void function_ref_param(const ast::function::FunctionRefParam& param) const
    {
        analyzer.type_(param.type_);
        // Default values of parameters are expressions and may hold references of their own.
        if (param.initializer)
        {
            analyzer.expression(*param.initializer->value);
        }
    }
};

} // namespace

void Analyzer::statement_type(const ast::statement::StatementType& statement, bool top_level)
{
    std::visit(Walk{*this, top_level}, static_cast<const ast::statement::StatementType::variant&>(statement));
}

void Analyzer::scoped_statement_type(const ast::statement::StatementType& statement)
{
    // The scope covers just the statement's own content; a trailing semicolon is left out.
    walk_in_scope(*this, statement, {statement_type_start(statement), statement_type_end(statement)});
}

void Analyzer::type_(const ast::type_::Type& type)
{
    std::visit(TypeWalk{*this, type}, static_cast<const ast::type_::Type::variant&>(type));
}

void Analyzer::var_definition(const ast::variable::VarDefinitionStatement& statement, bool top_level)
{
    // The type is shared by the whole list and walked once, so `int a, b` records one use of `int`
    // and two variables.
    type_(statement.type_);
    for_each_item(
        statement.definitions,
        [&](const ast::variable::VarDefinition& definition) { variable(definition, statement.type_, top_level); }
    );
}

// Works out the callable signature, walks the initializer, declares the name and then fills in the
// new record. Inside functions it also starts flow tracking for `local` variables.
void Analyzer::variable(const ast::variable::VarDefinition& definition, const ast::type_::Type& type, bool top_level)
{
    const std::string_view name = definition.name.value;
    // Parentheses are removed for this test, so `(function() {})` still counts as a function
    // literal. The walk further down uses the expression as written.
    const ast::expression::Expression* initializer =
        definition.initializer ? &without_parens(*definition.initializer->value) : nullptr;
    const auto* function =
        initializer != nullptr ? std::get_if<ast::expression::FunctionExpression>(initializer) : nullptr;
    const auto* lambda = initializer != nullptr ? std::get_if<ast::expression::LambdaExpression>(initializer) : nullptr;
    std::optional<OwnedSignature> signature;
    if (function != nullptr)
    {
        signature = OwnedSignature{
            .label = function_detail(
                name, function->return_type ? &*function->return_type : nullptr, function->definition->params
            ),
            .parameters = function_parameters(function->definition->params),
        };
    }
    else if (lambda != nullptr)
    {
        signature = OwnedSignature{
            .label = concat({"function ", name, "(", display_function_params(*lambda->params), ")"}),
            .parameters = function_parameters(*lambda->params),
        };
    }
    else
    {
        // Without a literal, the written type is the remaining source for a signature.
        signature = functionref_signature(name, type);
    }
    // Comes before declare_binding, so the binding made for this definition is not in scope while
    // its own initializer is walked.
    ValueSource value = definition.initializer ? expression(*definition.initializer->value) : ValueSource{};
    const ostrel::Range range = token_range(definition.name.token);
    const std::size_t index = declare_binding(
        name, range, top_level, DeclarationKind::Variable, concat({display_type(type), " ", name}), true
    );
    // Taken after the initializer walk and the append, both of which can reallocate the list.
    // Nothing below appends to it, so the reference stays good.
    OwnedDeclaration& declaration = document.declarations[index];
    const ast::type_::Type& core = type_core(type);
    declaration.type_text = InternedName(display_type(core));
    declaration.type_identity = type_identity(core);
    declaration.signature = std::move(signature);
    const bool literal = function != nullptr || lambda != nullptr;
    // For a literal, the signature set above describes the variable, so its value is left out. An
    // unknown value is left out as well.
    if (!value.is_unknown() && !literal)
    {
        // Copied, because the flow state below may still take the original.
        declaration.value = value;
    }
    // Tracking is limited to names declared with `local` outside the top level. A literal is
    // tracked as its own declaration, so following the variable leads to the record with the
    // signature. The key is the name's range, which pop_scope uses to erase the entry.
    if (!top_level && std::holds_alternative<ast::type_::LocalType>(type))
    {
        flow.values.assign(range, literal ? ValueSource{ValueSource::Declaration{range}} : std::move(value));
    }
}

} // namespace tarnwick_lsp::semantic
