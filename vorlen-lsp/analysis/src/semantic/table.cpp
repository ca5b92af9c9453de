/*
 * Records which members tables have and which values they hold as the analyzer walks table
 * literals and assignments. A table is identified by its source range, and a member by that range
 * plus its name. For an assignment, assignment_target classifies the left side and
 * apply_assignment then stores the value, declares a new member, or parks the insertion in
 * flow.insertions when the code is conditional. commit_insertions later turns the parked entries
 * into declarations, once unconditional is set. Existence checks read the same flow.members that
 * these steps fill, so their order matters.
 */
#include "analyzer.hpp"
#include "tarnwick_lsp/position.hpp"
#include "tarnwick_lsp/semantic/declaration.hpp"
#include "text.hpp"

#include <algorithm>
#include <utility>

namespace tarnwick_lsp::semantic
{

namespace
{

namespace ast = ostrel::ast;

// A slot value worth keeping: a table, a function literal or lambda, an `expect`, or a call of a plain name.
bool is_retained(const ast::expression::Expression& value)
{
    // Parentheses are stripped first, so `({})` is judged like `{}`.
    const ast::expression::Expression& inner = without_parens(value);
    if (const auto* call = std::get_if<ast::expression::CallExpression>(&inner))
    {
        // `f()` and `::f()` qualify, but a call through a property such as `a.f()` does not.
        return std::holds_alternative<ast::expression::VarExpression>(*call->function) ||
               std::holds_alternative<ast::expression::RootVarExpression>(*call->function);
    }
    return std::holds_alternative<ast::expression::TableExpression>(inner) ||
           std::holds_alternative<ast::expression::FunctionExpression>(inner) ||
           std::holds_alternative<ast::expression::LambdaExpression>(inner) ||
           std::holds_alternative<ast::expression::ExpectExpression>(inner);
}

// The range between a string token's quotes.
ostrel::Range inside_quotes(ostrel::Range range)
{
    // A range of 10 to 15 becomes 11 to 14. One shorter than two characters has no room for both
    // quotes and is returned unchanged, which keeps start from passing end.
    return range.end - range.start >= 2 ? ostrel::Range{range.start + 1, range.end - 1} : range;
}

// The structural range of an owner value that is a table literal or anonymous structure.
const TextRange* structural_owner(const ValueSource& owner)
{
    // Both layers must match: the value has to be an instance and its identity has to be
    // structural. The returned pointer refers into `owner`, so it must not outlive that object.
    const auto* instance = std::get_if<ValueSource::Instance>(&owner.node);
    if (instance == nullptr)
    {
        return nullptr;
    }
    const auto* structural = std::get_if<TypeIdentity::Structural>(&instance->identity.node);
    return structural != nullptr ? &structural->range : nullptr;
}

// The text of a plain double-quoted string literal that names a valid identifier.
std::optional<std::pair<std::string_view, ostrel::Range>> string_index_name(const ast::expression::Expression& index)
{
    const auto* literal = std::get_if<ast::expression::LiteralExpression>(&without_parens(index));
    if (literal == nullptr)
    {
        return std::nullopt;
    }
    const auto* string = std::get_if<ostrel::token::StringToken>(&literal->literal);
    // `t["speed"]` yields `speed`, while `t["my key"]` yields nothing because the text could not
    // be written as a plain member name.
    if (string == nullptr || string->kind != ostrel::token::StringKind::Plain || !is_valid_identifier(string->text))
    {
        return std::nullopt;
    }
    return std::pair{string->text, inside_quotes(token_range(literal->token))};
}

} // namespace

// Walks the slots in source order, declares a field or function for each one with a usable name,
// and returns an instance whose identity is the table's range from opening to closing token.
ValueSource Analyzer::table_expression(const ast::expression::TableExpression& table)
{
    const ostrel::Range range{token_range(table.open_token).start, token_range(table.close_token).end};
    const ValueSource self{ValueSource::Instance{structural(range)}};
    // The entry stays on the stack while the slots are walked, so a nested table sits above its
    // parent. It must be matched by the pop at the end.
    owners.push_back(structural(range));
    const auto field = [&](std::string_view name, ostrel::Range name_range, const ast::expression::Expression& value)
    {
        // The value is walked before the field is declared, so declarations nested in the value
        // are recorded ahead of this one.
        ValueSource walked = expression(value);
        const bool retained = is_retained(value);
        const std::size_t index =
            record_declaration_range(name, name_range, false, DeclarationKind::Field, concat({"field ", name}), false);
        set_owner(index, structural(range));
        if (retained)
        {
            document.declarations[index].value = walked;
        }
        // The member is entered even when its value is not retained, because presence in
        // flow.members is what makes it exist. In `{a = 1, b = {}}` both names exist, but only `b`
        // carries its value. The declaration took its copy above, before this move.
        flow.members.assign(MemberKey{range, InternedName(name)}, retained ? std::move(walked) : ValueSource{});
    };
    for (const ast::table::TableSlot& slot : table.slots)
    {
        if (const auto* json = std::get_if<ast::table::JsonProperty>(&slot.ty))
        {
            if (is_valid_identifier(json->name))
            {
                field(json->name, inside_quotes(token_range(json->name_token)), *json->value);
            }
            else
            {
                // A key that is not an identifier declares no field, but its value is still walked
                // so that the names used in it are processed.
                expression(*json->value);
            }
            continue;
        }
        const ast::slot::Slot& member = std::get<ast::slot::Slot>(slot.ty);
        if (const auto* property = std::get_if<ast::slot::PropertySlot>(&member))
        {
            field(property->name.value, token_range(property->name.token), *property->initializer.value);
        }
        else if (const auto* computed = std::get_if<ast::slot::ComputedPropertySlot>(&member))
        {
            // The key is known only at run time, so no member is declared; both expressions are
            // still walked.
            expression(*computed->name);
            expression(*computed->initializer.value);
        }
        else if (const auto* constructor = std::get_if<ast::slot::ConstructorSlot>(&member))
        {
            // The slot is declared and entered in flow.members before its body is walked, so the
            // member already exists while the body is analyzed. Methods below keep the same order.
            set_owner(function_slot(*constructor, false), structural(range));
            flow.members.assign(
                MemberKey{range, InternedName("constructor")}, member_of(InternedName("constructor"), self)
            );
            function_definition(*constructor->definition, std::nullopt);
        }
        else
        {
            const auto& method = std::get<ast::slot::FunctionSlot>(member);
            if (method.return_type)
            {
                type_(*method.return_type);
            }
            set_owner(function_slot(method, false), structural(range));
            flow.members.assign(
                MemberKey{range, InternedName(method.name.value)}, member_of(InternedName(method.name.value), self)
            );
            function_definition(*method.definition, token_range(method.name.token));
        }
    }
    owners.pop_back();
    return self;
}

// Resolves the left side and walks its parts, but changes no value; the result goes to
// apply_assignment. new_slot tells whether the assignment may create a missing member. Untracked
// means there is nothing to update.
AssignmentTarget Analyzer::assignment_target(const ast::expression::Expression& expression_, bool new_slot)
{
    const ast::expression::Expression& target = without_parens(expression_);
    if (const auto* variable = std::get_if<ast::expression::VarExpression>(&target))
    {
        const std::optional<ostrel::Range> declaration =
            reference(variable->name.value, token_range(variable->name.token));
        if (declaration)
        {
            return {AssignmentTarget::Declaration{*declaration}};
        }
        return {AssignmentTarget::Untracked{}};
    }
    if (const auto* property = std::get_if<ast::expression::PropertyExpression>(&target))
    {
        ValueSource owner = expression(*property->base);
        const InternedName name(property->property.value);
        const ostrel::Range name_range = token_range(property->property.token);
        if (const TextRange* table = structural_owner(owner))
        {
            const bool exists = structural_member_exists(*table, name);
            // Without new_slot the name is a use of a member, resolvable only if the table has it.
            // With new_slot no reference is added here, as apply_assignment may declare the name
            // instead.
            if (!new_slot)
            {
                append_record(
                    document.member_references,
                    OwnedMemberReference{.name = name, .owner = owner, .range = name_range, .resolvable = exists}
                );
            }
            return {AssignmentTarget::StructuralMember{
                .name = name,
                .owner = std::move(owner),
                .owner_range = *table,
                .name_range = name_range,
                .exists = exists,
            }};
        }
        // The owner has no known structural range, so membership cannot be checked here and the
        // reference is left resolvable.
        append_record(
            document.member_references,
            OwnedMemberReference{.name = name, .owner = std::move(owner), .range = name_range, .resolvable = true}
        );
        return {AssignmentTarget::Untracked{}};
    }
    if (const auto* index = std::get_if<ast::expression::IndexExpression>(&target))
    {
        ValueSource owner = expression(*index->base);
        // Base and index are both walked before any early return, so their contents are processed
        // even when the target turns out to be untracked.
        expression(*index->index);
        const TextRange* table = structural_owner(owner);
        if (table == nullptr)
        {
            return {AssignmentTarget::Untracked{}};
        }
        const auto named = string_index_name(*index->index);
        if (!named)
        {
            return {AssignmentTarget::Untracked{}};
        }
        // Copied before `owner` is moved below, because `table` points into it.
        const ostrel::Range owner_range = *table;
        return {AssignmentTarget::StructuralMember{
            .name = InternedName(named->first),
            .owner = std::move(owner),
            .owner_range = owner_range,
            .name_range = named->second,
            .exists = structural_member_exists(owner_range, named->first),
        }};
    }
    expression(target);
    return {AssignmentTarget::Untracked{}};
}

void Analyzer::apply_assignment(AssignmentTarget target, ValueSource value, bool new_slot)
{
    if (const auto* declaration = std::get_if<AssignmentTarget::Declaration>(&target.node))
    {
        const OwnedDeclaration* assigned = declaration_with_range(declaration->range);
        // Only non-global variables with no written type, or with `var` or `local`, take a new
        // flow value. For `int x`, an assignment to `x` leaves the flow as it was.
        if (assigned == nullptr || assigned->global ||
            (assigned->type_text && *assigned->type_text != "var" && *assigned->type_text != "local"))
        {
            return;
        }
        flow.values.assign(declaration->range, std::move(value));
        return;
    }
    auto* member = std::get_if<AssignmentTarget::StructuralMember>(&target.node);
    if (member == nullptr)
    {
        return;
    }
    MemberKey key{member->owner_range, member->name};
    // A member that already exists just gets a new value; its declaration stays where it was.
    if (member->exists)
    {
        flow.members.assign(std::move(key), std::move(value));
        return;
    }
    // A plain assignment never creates a member, so a missing name is dropped here.
    if (!new_slot)
    {
        return;
    }
    if (unconditional)
    {
        // The declaration reads `value` by reference, so it must come before the move on the next
        // line.
        declare_structural_member(member->owner_range, member->name, member->name_range, value);
        flow.members.assign(std::move(key), std::move(value));
        return;
    }
    // Conditional insertions of one member share a single entry. Two `t.x <- ...` sites in the
    // same branch give one insertion with two sites and the later value.
    PendingInsertion insertion = flow.insertions.find(key).value_or(PendingInsertion{.value = value, .sites = {}});
    // A name range already listed is not added twice, so walking the same code again leaves one
    // site for it.
    const bool known = std::any_of(
        insertion.sites.begin(),
        insertion.sites.end(),
        [&](const InsertionSite& site) { return site.name_range == member->name_range; }
    );
    if (!known)
    {
        insertion.sites.push_back(InsertionSite{.name_range = member->name_range, .owner = std::move(member->owner)});
    }
    insertion.value = std::move(value);
    flow.insertions.assign(std::move(key), std::move(insertion));
}

// Declares the parked members once unconditional is set; until then they stay in flow.insertions.
// `end` is the offset from which the new members count as available.
void Analyzer::commit_insertions(std::size_t end)
{
    if (!unconditional || flow.insertions.empty())
    {
        return;
    }
    std::vector<std::pair<MemberKey, PendingInsertion>> entries = flow.insertions.entries();
    flow.insertions.clear();
    // Ordering by owner start and then by name keeps the declaration order independent of how the
    // container lists its entries.
    std::sort(
        entries.begin(),
        entries.end(),
        [](const auto& left, const auto& right)
        {
            if (left.first.owner.start != right.first.owner.start)
            {
                return left.first.owner.start < right.first.owner.start;
            }
            return left.first.name < right.first.name;
        }
    );
    for (auto& [key, insertion] : entries)
    {
        // The earliest site in the source becomes the declaration and the others become
        // references: sites at 80, 40 and 60 declare at 40 and refer from 60 and 80.
        std::stable_sort(
            insertion.sites.begin(),
            insertion.sites.end(),
            [](const InsertionSite& left, const InsertionSite& right)
            { return left.name_range.start < right.name_range.start; }
        );
        // Guards the front() call below, which needs at least one site.
        if (insertion.sites.empty())
        {
            continue;
        }
        const std::size_t index =
            declare_structural_member(key.owner, key.name, insertion.sites.front().name_range, insertion.value);
        document.declarations[index].available_from = narrow_offset(end);
        // Starts at 1 because site 0 has just become the declaration.
        for (std::size_t site = 1; site < insertion.sites.size(); ++site)
        {
            append_record(
                document.member_references,
                OwnedMemberReference{
                    .name = key.name,
                    .owner = std::move(insertion.sites[site].owner),
                    .range = insertion.sites[site].name_range,
                    .resolvable = true,
                }
            );
        }
        // Done last because it moves `key` and the value, which the steps above still read. From
        // here on structural_member_exists finds the member.
        flow.members.assign(std::move(key), std::move(insertion.value));
    }
}

bool Analyzer::structural_member_exists(ostrel::Range owner, std::string_view name) const
{
    const MemberKey key{owner, InternedName(name)};
    // Pending insertions are not consulted, so a member added only under a condition does not
    // exist until it is committed.
    return flow.members.contains(key) || structural_members.contains(key);
}

// Returns the index of the new declaration so that commit_insertions can set its available_from.
std::size_t Analyzer::declare_structural_member(
    ostrel::Range owner, std::string_view name, ostrel::Range name_range, const ValueSource& value
)
{
    const std::size_t index =
        record_declaration_range(name, name_range, false, DeclarationKind::Field, concat({"field ", name}), false);
    set_owner(index, structural(owner));
    // An unknown value is not stored, which leaves the declaration's value as
    // record_declaration_range set it.
    if (!value.is_unknown())
    {
        document.declarations[index].value = value;
    }
    return index;
}

} // namespace tarnwick_lsp::semantic
