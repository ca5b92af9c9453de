#pragma once

#include "flow.hpp"
#include "ostrel/ast/ast.hpp"
#include "tarnwick_lsp/semantic/document.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

namespace tarnwick_lsp::semantic
{

// The names bound in one open scope, each to the name range of its current binding.
struct Scope
{
    std::unordered_map<std::string_view, ostrel::Range> bindings;
    ostrel::Range range;
};

// What the left side of an assignment denotes for tracking.
struct AssignmentTarget
{
    // A name resolved in the open scopes, by its declaration's name range.
    struct Declaration
    {
        ostrel::Range range;
    };

    struct StructuralMember
    {
        InternedName name;
        ValueSource owner;
        ostrel::Range owner_range;
        ostrel::Range name_range;
        bool exists = false;
    };

    struct Untracked
    {
    };

    std::variant<Declaration, StructuralMember, Untracked> node;
};

// Appends to a list of the model being built. The lists grow by half rather than double: a large text's list then
// needs less room beside it while it moves to grow, and leaves less spare room behind.
template <class Record> void append_record(std::vector<Record>& records, Record record)
{
    if (records.size() == records.capacity())
    {
        records.reserve(records.size() + records.size() / 2 + 8);
    }
    records.push_back(std::move(record));
}

// The state of one analysis: the model being built, the open scopes and the tracked values.
struct Analyzer
{
    explicit Analyzer(std::size_t text_length);

    // Room for the records a whole text of this length usually holds, so a large text's tables grow rarely.
    void reserve_for_text(std::size_t text_length);

    SemanticDocument document;
    std::vector<Scope> scopes;
    std::vector<TypeIdentity> owners;
    // The declaration collecting the `return` values of each function body being walked.
    std::vector<std::optional<ostrel::Range>> functions;
    std::unordered_set<std::string_view> globals;
    bool globalize_all_functions = false;
    // Whether calls are recorded: the model of a file read from disk keeps none.
    bool record_calls = true;
    FlowState flow;
    // The code being walked runs whenever its function (or the file) runs.
    bool unconditional = true;
    // The first declaration recorded with each name range.
    std::unordered_map<ostrel::Range, std::size_t, RangeHash> first_declaration;
    // The members declared for each structural owner.
    std::unordered_set<MemberKey, MemberKeyHash> structural_members;

    // Statements, scopes and bindings.
    void predeclare_statement_type(const ostrel::ast::statement::StatementType& statement, bool top_level);
    void statement_type(const ostrel::ast::statement::StatementType& statement, bool top_level);
    void scoped_statement_type(const ostrel::ast::statement::StatementType& statement);
    void push_scope(ostrel::Range range);
    void pop_scope();
    std::size_t declare_binding(
        std::string_view name,
        ostrel::Range range,
        bool top_level,
        DeclarationKind kind,
        std::string detail,
        bool report
    );
    std::size_t record_declaration_range(
        std::string_view name,
        ostrel::Range range,
        bool top_level,
        DeclarationKind kind,
        std::string detail,
        bool scoped
    );
    OwnedDeclaration& recorded(ostrel::Range range);
    OwnedDeclaration* declaration_with_range(ostrel::Range range);
    // Sets the owner and keeps the members of structural owners findable by name.
    void set_owner(std::size_t index, std::optional<TypeIdentity> owner);
    void record_declared_type(ostrel::Range range, const ostrel::ast::type_::Type* type);
    void type_(const ostrel::ast::type_::Type& type);
    void var_definition(const ostrel::ast::variable::VarDefinitionStatement& statement, bool top_level);
    void variable(
        const ostrel::ast::variable::VarDefinition& definition, const ostrel::ast::type_::Type& type, bool top_level
    );

    // Definitions.
    void function_definition(
        const ostrel::ast::function::FunctionDefinition& definition, std::optional<ostrel::Range> collecting
    );
    void function_param(const ostrel::ast::function::FunctionParam& param);
    // Records a constructor or method of a class or table with its signature and returns the declaration's index;
    // `bind` makes it a binding of the open scope, as a class member is.
    std::size_t function_slot(const ostrel::ast::slot::ConstructorSlot& slot, bool bind);
    std::size_t function_slot(const ostrel::ast::slot::FunctionSlot& slot, bool bind);
    void class_definition(const ostrel::ast::class_::ClassDefinition& definition, std::optional<TypeIdentity> identity);
    void struct_definition(
        const ostrel::ast::struct_::StructDefinition& definition, std::optional<TypeIdentity> identity
    );

    // Expressions.
    ValueSource expression(const ostrel::ast::expression::Expression& expression);
    std::optional<ostrel::Range> reference(std::string_view name, ostrel::Range range);
    void workspace_reference(std::string_view name, ostrel::Range range);

    // Tables, assignments and slot insertion.
    ValueSource table_expression(const ostrel::ast::expression::TableExpression& table);
    AssignmentTarget assignment_target(const ostrel::ast::expression::Expression& expression, bool new_slot);
    void apply_assignment(AssignmentTarget target, ValueSource value, bool new_slot);
    void commit_insertions(std::size_t end);
    bool structural_member_exists(ostrel::Range owner, std::string_view name) const;
    std::size_t declare_structural_member(
        ostrel::Range owner, std::string_view name, ostrel::Range name_range, const ValueSource& value
    );
};

// The owner handling of class and struct bodies: an identity is pushed; without one the innermost owner is set
// aside so that members take the next one outward.
class OwnerFrame
{
public:
    OwnerFrame(std::vector<TypeIdentity>& owners, std::optional<TypeIdentity> identity);
    OwnerFrame(const OwnerFrame&) = delete;
    OwnerFrame& operator=(const OwnerFrame&) = delete;
    ~OwnerFrame();

private:
    std::vector<TypeIdentity>& owners_;
    bool pushed_ = false;
    std::optional<TypeIdentity> set_aside_;
};

// Declares the listed parameters of a function or lambda; `...` declares nothing.
void declare_params(Analyzer& analyzer, const ostrel::ast::function::FunctionParams& params);

// The expression with enclosing parentheses removed.
const ostrel::ast::expression::Expression& without_parens(const ostrel::ast::expression::Expression& expression);

ostrel::Range token_range(const ostrel::token::Token* token);

// The name of a class written as a plain name: `Name` or `::Name`, in any parentheses.
const ostrel::ast::identifier::Identifier* plain_class_name(const ostrel::ast::expression::Expression& name);

// Stops the program on a broken internal invariant; no input reaches it.
[[noreturn]] void invariant_failed(const char* message);

} // namespace tarnwick_lsp::semantic
