/*
 * Walks expression trees and returns for an expression a ValueSource that tells where its value
 * comes from, while references, member references, calls and signatures are added to the
 * analyzer's document. Analyzer::expression dispatches to ExpressionWalk, whose overloads call it
 * again for their operands, so the recursion runs through the analyzer. The shared state is the
 * analyzer's flow, scopes, unconditional flag and document. Operands are visited in a fixed order
 * because one visit can change the flow that the next one reads. Code that may not run, or runs
 * later, gets the flow and the flag saved before it and restored or joined after it.
 */
#include "analyzer.hpp"
#include "syntax.hpp"
#include "tarnwick_lsp/semantic/declaration.hpp"
#include "tarnwick_lsp/semantic/extent.hpp"

#include <algorithm>
#include <utility>

namespace tarnwick_lsp::semantic
{

namespace
{

namespace ast = ostrel::ast;
using ast::operator_::BinaryOperatorKind;
using ast::operator_::PrefixOperatorKind;

// The name after `.` and its range; the `constructor` keyword names "constructor".
std::pair<std::string_view, ostrel::Range> member_name(const ast::identifier::MethodIdentifier& property)
{
    return {property.value, token_range(property.token)};
}

// The empty source stands for a value that is not followed. Callers still walk the operands first,
// so that names inside them are recorded.
ValueSource unknown()
{
    return {};
}

// The operators are const yet change the analyzer through this reference, so the object itself
// holds no state and can be built anew for a visit.
struct ExpressionWalk
{
    Analyzer& analyzer;

    // Parentheses pass the inner source through, so `(a).b` finds the same owner as `a.b`.
    ValueSource operator()(const ast::expression::ParensExpression& e) const
    {
        return analyzer.expression(*e.value);
    }

    ValueSource operator()(const ast::expression::LiteralExpression&) const
    {
        return unknown();
    }

    // A bound name wins, then `this` inside an owner, then a global of that name. The reference is
    // recorded in all three cases.
    ValueSource operator()(const ast::expression::VarExpression& e) const
    {
        const std::optional<ostrel::Range> target = analyzer.reference(e.name.value, token_range(e.name.token));
        if (target)
        {
            // An entry in the flow wins even when its source is unknown: a variable that two paths
            // set differently yields unknown here, not its declaration.
            if (std::optional<ValueSource> tracked = analyzer.flow.values.find(*target))
            {
                return std::move(*tracked);
            }
            return {ValueSource::Declaration{*target}};
        }
        // Reached only when no scope binds the name. The empty check guards back(), which gives
        // the innermost owner; outside an owner `this` falls through to a global.
        if (e.name.value == "this" && !analyzer.owners.empty())
        {
            return {ValueSource::Instance{analyzer.owners.back()}};
        }
        return {ValueSource::Global{InternedName(e.name.value)}};
    }

    // Scopes are skipped, so a local of the same name neither becomes the target nor lends its
    // tracked value.
    ValueSource operator()(const ast::expression::RootVarExpression& e) const
    {
        analyzer.workspace_reference(e.name.value, token_range(e.name.token));
        return {ValueSource::Global{InternedName(e.name.value)}};
    }

    // Elements are not followed by index, but base and index are both walked for what they record
    // and assign.
    ValueSource operator()(const ast::expression::IndexExpression& e) const
    {
        analyzer.expression(*e.base);
        analyzer.expression(*e.index);
        return unknown();
    }

    // Finds the member's value in up to two places when the owner is a known structure, and
    // otherwise describes it through its owner.
    ValueSource operator()(const ast::expression::PropertyExpression& e) const
    {
        ValueSource owner = analyzer.expression(*e.base);
        const auto [text, range] = member_name(e.property);
        const InternedName name(text);
        bool resolvable = true;
        ValueSource value;
        // Both pointers look into `owner`, so they are valid only until it is moved into the
        // record below. `table` is null unless the owner is an instance with a structural
        // identity.
        const auto* instance = std::get_if<ValueSource::Instance>(&owner.node);
        const auto* table =
            instance != nullptr ? std::get_if<TypeIdentity::Structural>(&instance->identity.node) : nullptr;
        if (table != nullptr)
        {
            // What the current path stored in the member is more exact than the mere fact that it
            // exists, so the flow is asked first.
            if (std::optional<ValueSource> known = analyzer.flow.members.find(MemberKey{table->range, name}))
            {
                value = std::move(*known);
            }
            else if (analyzer.structural_members.contains(MemberKey{table->range, name}))
            {
                // The structure has this member, but the path holds no value for it; the source
                // then names the member through its owner.
                value = member_of(name, owner);
            }
            else
            {
                // Only here is a member marked unresolvable: the structure is known and neither
                // lookup has the name. `value` stays unknown.
                resolvable = false;
            }
        }
        else
        {
            // Without a structure to look in, nothing can be ruled out, so `resolvable` stays
            // true.
            value = member_of(name, owner);
        }
        // The owner is moved last, after member_of and the lookups through `table` have read it.
        append_record(
            analyzer.document.member_references,
            OwnedMemberReference{
                .name = name,
                .owner = std::move(owner),
                .range = range,
                .resolvable = resolvable,
            }
        );
        return value;
    }

    // Both branches start from the flow left by the condition, and their results are joined. If
    // `x` holds A before and only the true branch sets it to B, then A and B differ and `x` is
    // unknown afterwards.
    ValueSource operator()(const ast::expression::TernaryExpression& e) const
    {
        analyzer.expression(*e.condition);
        FlowState before = analyzer.flow;
        const bool unconditional = std::exchange(analyzer.unconditional, false);
        analyzer.expression(*e.true_value);
        // One exchange sets the true branch's result aside and puts the earlier flow back for the
        // false branch.
        FlowState true_state = std::exchange(analyzer.flow, std::move(before));
        analyzer.expression(*e.false_value);
        analyzer.flow = FlowState::join(true_state, analyzer.flow);
        analyzer.unconditional = unconditional;
        // Comes after the join and with the flag restored, so the pending insertions it finds are
        // those present in both branches.
        analyzer.commit_insertions(expression_end(*e.false_value));
        return unknown();
    }

    ValueSource operator()(const ast::expression::BinaryExpression& e) const
    {
        switch (e.operator_.kind)
        {
        case BinaryOperatorKind::Assign:
        case BinaryOperatorKind::NewSlot:
        {
            const bool new_slot = e.operator_.kind == BinaryOperatorKind::NewSlot;
            // The target is worked out before the right side is walked, but applied after it, so
            // in `x = x.y` the right-hand `x` still reads the old value.
            AssignmentTarget target = analyzer.assignment_target(*e.left, new_slot);
            ValueSource value = analyzer.expression(*e.right);
            // The value is passed without a move because it is also the result: in `a = b = c` the
            // outer assignment receives the source of `c`.
            analyzer.apply_assignment(std::move(target), value, new_slot);
            return value;
        }
        case BinaryOperatorKind::AddAssign:
        case BinaryOperatorKind::SubtractAssign:
        case BinaryOperatorKind::MultiplyAssign:
        case BinaryOperatorKind::DivideAssign:
        case BinaryOperatorKind::ModuloAssign:
        {
            // The arithmetic result is not followed, so the target is assigned an unknown value;
            // the right side is walked just for its effects.
            AssignmentTarget target = analyzer.assignment_target(*e.left, false);
            analyzer.expression(*e.right);
            analyzer.apply_assignment(std::move(target), unknown(), false);
            return unknown();
        }
        case BinaryOperatorKind::LogicalAnd:
        case BinaryOperatorKind::LogicalOr:
        {
            // The left operand always runs, so its effects belong to `before`. The right one may
            // be skipped and is walked as conditional code.
            analyzer.expression(*e.left);
            FlowState before = analyzer.flow;
            const bool unconditional = std::exchange(analyzer.unconditional, false);
            analyzer.expression(*e.right);
            // Joining with `before` covers the skipped case. An insertion pending from the right
            // operand alone is dropped here, so there is nothing to commit as after a ternary.
            analyzer.flow = FlowState::join(before, analyzer.flow);
            analyzer.unconditional = unconditional;
            return unknown();
        }
        // The kinds are listed without a default, which lets a compiler warn when a new operator
        // is not handled here.
        case BinaryOperatorKind::Add:
        case BinaryOperatorKind::Subtract:
        case BinaryOperatorKind::Multiply:
        case BinaryOperatorKind::Divide:
        case BinaryOperatorKind::Modulo:
        case BinaryOperatorKind::Equal:
        case BinaryOperatorKind::NotEqual:
        case BinaryOperatorKind::Less:
        case BinaryOperatorKind::LessEqual:
        case BinaryOperatorKind::Greater:
        case BinaryOperatorKind::GreaterEqual:
        case BinaryOperatorKind::ThreeWay:
        case BinaryOperatorKind::BitwiseAnd:
        case BinaryOperatorKind::BitwiseOr:
        case BinaryOperatorKind::BitwiseXor:
        case BinaryOperatorKind::ShiftLeft:
        case BinaryOperatorKind::ShiftRight:
        case BinaryOperatorKind::UnsignedShiftRight:
        case BinaryOperatorKind::In:
        case BinaryOperatorKind::Instanceof:
            break;
        }
        analyzer.expression(*e.left);
        analyzer.expression(*e.right);
        return unknown();
    }

    ValueSource operator()(const ast::expression::PrefixExpression& e) const
    {
        switch (e.operator_.kind)
        {
        case PrefixOperatorKind::Negate:
        case PrefixOperatorKind::LogicalNot:
        case PrefixOperatorKind::BitwiseNot:
        case PrefixOperatorKind::Typeof:
        case PrefixOperatorKind::Clone:
            analyzer.expression(*e.value);
            break;
        // These change their operand, so it goes through the assignment path with an unknown value
        // instead of being read as an expression.
        case PrefixOperatorKind::Delete:
        case PrefixOperatorKind::Increment:
        case PrefixOperatorKind::Decrement:
            analyzer.apply_assignment(analyzer.assignment_target(*e.value, false), unknown(), false);
            break;
        }
        return unknown();
    }

    // Handled as a write of an unknown value. The result is unknown as well, even where the old
    // value was tracked.
    ValueSource operator()(const ast::expression::PostfixExpression& e) const
    {
        analyzer.apply_assignment(analyzer.assignment_target(*e.value, false), unknown(), false);
        return unknown();
    }

    // Earlier items are walked for their effects, and the last one gives the result: `(a, b)` has
    // the source of `b`.
    ValueSource operator()(const ast::expression::CommaExpression& e) const
    {
        ValueSource last;
        for_each_item(e.values, [&](const ast::expression::Expression& value) { last = analyzer.expression(value); });
        return last;
    }

    ValueSource operator()(const ast::expression::TableExpression& e) const
    {
        return analyzer.table_expression(e);
    }

    ValueSource operator()(const ast::expression::ClassExpression& e) const
    {
        analyzer.class_definition(*e.definition, std::nullopt);
        return unknown();
    }

    ValueSource operator()(const ast::expression::ArrayExpression& e) const
    {
        for (const ast::table::ArrayValue& element : e.values)
        {
            analyzer.expression(*element.value);
        }
        return unknown();
    }

    // The range of the function keyword is the identity of an unnamed function: it keys the
    // signature and is carried in the returned source, so the two must stay the same.
    ValueSource operator()(const ast::expression::FunctionExpression& e) const
    {
        const ast::type_::Type* return_type = e.return_type ? &*e.return_type : nullptr;
        if (return_type != nullptr)
        {
            analyzer.type_(*return_type);
        }
        analyzer.function_definition(*e.definition, std::nullopt);
        const ostrel::Range key = token_range(e.function_token);
        // Walking the same token again replaces its signature instead of keeping a stale one.
        analyzer.document.function_signatures.insert_or_assign(
            key, anonymous_signature(return_type, e.definition->params)
        );
        return {ValueSource::Function{key}};
    }

    // The body does not run where it is written, so it is walked with its own flow and flag, which
    // are then discarded.
    ValueSource operator()(const ast::expression::LambdaExpression& e) const
    {
        FlowState before = analyzer.flow;
        // Outer variables may have changed by the time the body runs. Their keys are kept with
        // unknown values, so a lookup gives unknown and does not fall back to the declaration.
        analyzer.flow = FlowState::unknowned(before);
        // Insertions pending in the outer code must not be taken up by code inside the body.
        analyzer.flow.insertions.clear();
        const bool unconditional = std::exchange(analyzer.unconditional, true);
        // The scope runs from the opening token of the parameters to the end of the body.
        // Parameters are declared before the body is walked, so that names in it bind to them.
        analyzer.push_scope({token_range(e.open_token).start, expression_end(*e.value)});
        declare_params(analyzer, *e.params);
        analyzer.expression(*e.value);
        analyzer.pop_scope();
        analyzer.flow = std::move(before);
        analyzer.unconditional = unconditional;
        const ostrel::Range key = token_range(e.at_token);
        analyzer.document.function_signatures.insert_or_assign(key, anonymous_signature(nullptr, *e.params));
        return {ValueSource::Function{key}};
    }

    // Walks callee, arguments and trailing table in that order. The call is recorded after them,
    // so in `f(g())` the record of `g` comes before that of `f`.
    ValueSource operator()(const ast::expression::CallExpression& e) const
    {
        ValueSource callee = analyzer.expression(*e.function);
        OwnedCall call;
        // Sized exactly, so that the model's spare room is not released call by call.
        call.arguments.reserve(e.arguments.size());
        // Commas are counted apart from arguments, as an argument may lack one: `f(a, b)` reserves
        // two arguments and one comma range.
        call.argument_ranges.reserve(static_cast<std::size_t>(std::ranges::count_if(
            e.arguments, [](const ast::function::CallArgument& argument) { return argument.comma_token != nullptr; }
        )));
        for (const ast::function::CallArgument& argument : e.arguments)
        {
            const ostrel::Range range{expression_start(*argument.value), expression_end(*argument.value)};
            call.arguments.push_back(OwnedArgument{.value = analyzer.expression(*argument.value), .range = range});
        }
        // Set only when the trailing table yields a structural instance; its range is copied out
        // because `table` ends with the block.
        std::optional<ostrel::Range> extension;
        if (e.post_table)
        {
            ValueSource table = analyzer.table_expression(*e.post_table);
            if (const auto* instance = std::get_if<ValueSource::Instance>(&table.node))
            {
                if (const auto* structural = std::get_if<TypeIdentity::Structural>(&instance->identity.node))
                {
                    extension = structural->range;
                }
            }
        }
        // Despite its name, `argument_ranges` receives the ranges of the commas; an argument's own
        // range is stored with its value above.
        for (const ast::function::CallArgument& argument : e.arguments)
        {
            if (argument.comma_token != nullptr)
            {
                call.argument_ranges.push_back(argument.comma_token->range());
            }
        }
        call.open_paren = token_range(e.open_token);
        call.close_paren = token_range(e.close_token);
        // Must be computed before the callee is moved into the record.
        ValueSource result = call_result(callee);
        call.callee = std::move(callee);
        // Turning the flag off leaves out just the call record; references in callee and arguments
        // have been recorded already.
        if (analyzer.record_calls)
        {
            append_record(analyzer.document.calls, std::move(call));
        }
        if (extension)
        {
            return extended(result, *extension);
        }
        return result;
    }

    ValueSource operator()(const ast::expression::DelegateExpression& e) const
    {
        analyzer.expression(*e.parent);
        analyzer.expression(*e.value);
        return unknown();
    }

    ValueSource operator()(const ast::expression::VectorExpression& e) const
    {
        analyzer.expression(*e.x);
        analyzer.expression(*e.y);
        analyzer.expression(*e.z);
        return unknown();
    }

    // The stated type replaces whatever was known of the value. A type without an identity gives
    // unknown.
    ValueSource operator()(const ast::expression::ExpectExpression& e) const
    {
        analyzer.type_(*e.type_);
        analyzer.expression(*e.value);
        std::optional<TypeIdentity> identity = type_identity(*e.type_);
        if (identity)
        {
            return {ValueSource::Instance{std::move(*identity)}};
        }
        return unknown();
    }
};

} // namespace

// The cast selects the variant base of the node for std::visit. It casts a reference, so the tree
// is not copied.
ValueSource Analyzer::expression(const ast::expression::Expression& expression)
{
    return std::visit(ExpressionWalk{*this}, static_cast<const ast::expression::Expression::variant&>(expression));
}

// Searches from the innermost scope outwards and stops at the first match, so an inner binding
// hides an outer one.
std::optional<ostrel::Range> Analyzer::reference(std::string_view name, ostrel::Range range)
{
    std::optional<ostrel::Range> target;
    for (auto scope = scopes.rbegin(); scope != scopes.rend(); ++scope)
    {
        const auto found = scope->bindings.find(name);
        if (found != scope->bindings.end())
        {
            target = found->second;
            break;
        }
    }
    // An unbound name is recorded too, with an empty target.
    append_record(document.references, OwnedReference{.name = InternedName(name), .range = range, .target = target});
    return target;
}

void Analyzer::workspace_reference(std::string_view name, ostrel::Range range)
{
    append_record(
        document.references, OwnedReference{.name = InternedName(name), .range = range, .target = std::nullopt}
    );
}

} // namespace tarnwick_lsp::semantic
