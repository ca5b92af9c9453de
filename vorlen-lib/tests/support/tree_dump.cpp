/*
 * Turns a parsed program into nested, parenthesised text, so that two syntax trees can be compared
 * as plain strings. Dumper walks the tree by mutual recursion: statements lead to expressions,
 * types and functions, which lead back to one another and to statements, while the result gathers
 * in one shared string. tree_dump runs that walk on a tree already at hand, and tree_dump_of
 * parses a text first and turns a failure into a message. comment_words works apart from the tree:
 * it takes the tokens straight from the lexer and lists the words of the comments attached to
 * them.
 */
#include "tree_dump.hpp"

#include "ostrel/ast/ast.hpp"
#include "ostrel/lexer/lexer.hpp"
#include "ostrel/overloaded.hpp"
#include "ostrel/parser/source.hpp"
#include "ostrel/unicode.hpp"

#include <charconv>
#include <span>
#include <variant>

namespace vorlen_lib::test_support
{

namespace
{

namespace ast = ostrel::ast;
using ostrel::token::Token;

using ostrel::Overloaded;

// Holds the text being built while its methods call each other down the tree. A method that calls
// open must also call close on its way out, since nothing else balances the parentheses. The
// visitors have no catch-all lambda, so a new alternative in one of the visited variants stops the
// build until it is handled here.
class Dumper
{
public:
    // Only appended to, and not cleared by a method here, so a second walk with the same object
    // would add its text after the first.
    std::string out;

    // Writes one token with a space before it. An optional token that is absent still leaves a
    // mark, so its presence shows in the dump: a non-static class member has `_` where a static
    // one has its keyword.
    void token(const Token* t)
    {
        if (t == nullptr)
        {
            out += " _";
            return;
        }
        out += ' ';
        std::visit(
            Overloaded{
                [this](const ostrel::token::EmptyToken&) { out += "<eof>"; },
                [this](ostrel::token::TerminalToken terminal) { out += ostrel::token::as_str(terminal); },
                [this](const ostrel::token::IdentifierToken& name) { out += name.text; },
                [this](const ostrel::token::LiteralToken& literal) { this->literal(literal); },
            },
            t->ty()
        );
    }

    // Continues the text that token has begun: the space is already written, so none is added
    // here. Each kind of literal gets its own prefix, which keeps the integer 1 and the string "1"
    // apart.
    void literal(const ostrel::token::LiteralToken& literal)
    {
        // The number after the slash is the base's enumerator, not necessarily the base itself.
        // Sixteen written in decimal and in hexadecimal gives `int:16/` both times, followed by
        // two different numbers.
        std::visit(
            Overloaded{
                [this](const ostrel::token::IntLiteral& value)
                { out += "int:" + std::to_string(value.value) + "/" + std::to_string(static_cast<int>(value.base)); },
                [this](const ostrel::token::CharLiteral& value)
                {
                    out += "char:";
                    out += value.text;
                },
                [this](const ostrel::token::FloatLiteral& value)
                {
                    char buffer[64];
                    // Without a format or precision, to_chars gives the shortest text that reads
                    // back as the same value, so 1.50 and 1.5 both become `float:1.5`.
                    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value.value);
                    out += "float:";
                    // to_chars writes no terminating null, so the end of the number has to come
                    // from the returned pointer.
                    out.append(buffer, written.ptr);
                },
                [this](const ostrel::token::StringToken& value)
                {
                    // The kind's number comes before the text, so equal texts in two kinds of
                    // string still differ. The text is copied without escaping: a quote inside it
                    // appears as it is.
                    out += "string" + std::to_string(static_cast<int>(value.kind)) + ":\"";
                    out += value.text;
                    out += '"';
                },
            },
            literal
        );
    }

    // Starts a group and must be matched by close. The name may carry more than one word, as in
    // `binary 3`, where the caller has added an operator number.
    void open(std::string_view name)
    {
        out += " (";
        out += name;
    }

    // No space goes before the parenthesis, so nested groups end as `))`.
    void close()
    {
        out += ')';
    }

    void name(const ast::identifier::Identifier& identifier)
    {
        token(identifier.token);
    }

    // Writes the items through the given callback with the separators kept between them: a, b
    // becomes ` a , b`. Lists whose separators are optional must not come through here, or adding
    // a comma would change the dump.
    template <class T, class Each> void separated(const ast::list::SeparatedList1<T>& list, Each each)
    {
        for (const auto& [item, separator] : list.items)
        {
            each(item);
            token(separator);
        }
        // The last item is stored apart from the pairs and is dereferenced unchecked, so a list
        // has at least one item. With a single item the loop does nothing and this line writes it.
        each(*list.last_item);
    }

    // The same walk for lists that may end in a separator. The trailing one is significant here:
    // a, b gives ` a , b _`, while the same list with a comma at its end gives ` a , b ,`.
    template <class T, class Each> void separated(const ast::list::SeparatedListTrailing1<T>& list, Each each)
    {
        for (const auto& [item, separator] : list.items)
        {
            each(item);
            token(separator);
        }
        each(*list.last_item);
        token(list.trailing_token);
    }

    // Writes a type. Simple types come out as a bare token or name, while the composed ones open a
    // group and recurse into their base, so the nesting shows in which order modifiers apply: a
    // nullable reference and a reference to a nullable type differ.
    void type(const ast::type_::Type& value)
    {
        namespace ty = ast::type_;
        std::visit(
            Overloaded{
                [this](const ty::LocalType& t) { token(t.local_token); },
                [this](const ty::VarType& t) { token(t.token); },
                [this](const ty::PlainType& t) { name(t.name); },
                [this](const ty::ArrayType& t)
                {
                    open("array-type");
                    type(*t.base);
                    // The length is an expression, so it goes through the same dump as any other
                    // value, and parentheses written around it are kept.
                    expression(*t.len);
                    close();
                },
                [this](const ty::GenericType& t)
                {
                    open("generic");
                    type(*t.base);
                    separated(*t.params, [this](const ty::Type& param) { type(param); });
                    close();
                },
                [this](const ty::FunctionRefType& t)
                {
                    open("functionref");
                    // Return type and parameters are both optional and leave no mark when absent,
                    // so a bare function reference gives ` (functionref)`.
                    if (t.return_type)
                    {
                        type(*t.return_type);
                    }
                    if (t.params)
                    {
                        separated(
                            *t.params,
                            [this](const ast::function::FunctionRefParam& param)
                            {
                                // Here the type is required and the name optional, the reverse of
                                // a parameter in a function definition, which is why this does not
                                // share the lambda in params.
                                open("param");
                                type(param.type_);
                                if (param.name)
                                {
                                    name(*param.name);
                                }
                                initializer(param.initializer);
                                close();
                            }
                        );
                    }
                    close();
                },
                [this](const ty::StructType& t)
                {
                    open("struct-type");
                    struct_body(*t.definition);
                    close();
                },
                [this](const ty::ReferenceType& t)
                {
                    open("reference");
                    type(*t.base);
                    close();
                },
                [this](const ty::NullableType& t)
                {
                    open("ornull");
                    type(*t.base);
                    close();
                },
            },
            value
        );
    }

    // Writes an optional initializer in a group of its own, and nothing when there is none.
    // Without the `(=` wrapper a default value that is a plain name would look like one more name:
    // `a = b` gives ` a (= b)`.
    void initializer(const std::optional<ast::variable::VarInitializer>& value)
    {
        if (value)
        {
            open("=");
            expression(*value->value);
            close();
        }
    }

    // Writes the properties in source order without a group around them; the caller opens `struct`
    // or `struct-type` first. An empty struct adds nothing.
    void struct_body(const ast::struct_::StructDefinition& body)
    {
        for (const ast::struct_::StructProperty& property : body.properties)
        {
            open("property");
            type(property.type_);
            name(property.name);
            initializer(property.initializer);
            close();
        }
    }

    // Writes one slot of a table or class. Table slots and class members share this method, so a
    // change in its output shows in both.
    void slot(const ast::slot::Slot& value)
    {
        namespace sl = ast::slot;
        std::visit(
            Overloaded{
                [this](const sl::PropertySlot& s)
                {
                    open("slot");
                    name(s.name);
                    // The value is required here, so it is written directly instead of through
                    // initializer. The slot `a = 1` becomes ` (slot a int:1/` followed by the base
                    // number and `)`.
                    expression(*s.initializer.value);
                    close();
                },
                [this](const sl::ComputedPropertySlot& s)
                {
                    open("computed-slot");
                    // The key in brackets is a whole expression, not a name, and the group's own
                    // label keeps `[k] = 1` apart from `k = 1`.
                    expression(*s.name);
                    expression(*s.initializer.value);
                    close();
                },
                [this](const sl::ConstructorSlot& s)
                {
                    open("constructor-slot");
                    // This token is written even when it is absent, as `_`, so a constructor with
                    // the keyword before it differs from one without.
                    token(s.function_token);
                    function(*s.definition);
                    close();
                },
                [this](const sl::FunctionSlot& s)
                {
                    open("function-slot");
                    if (s.return_type)
                    {
                        type(*s.return_type);
                    }
                    name(s.name);
                    function(*s.definition);
                    close();
                },
            },
            value
        );
    }

    // Writes a table literal, also used for class member attributes and for the table after a
    // call. Commas between slots are not written: `{a=1` and `b=2}` on two lines give the same
    // text as `{ a = 1, b = 2 }`.
    void table(const ast::expression::TableExpression& value)
    {
        open("table");
        // The opening token is part of the dump, so two tables that open with different tokens do
        // not compare equal.
        token(value.open_token);
        for (const ast::table::TableSlot& entry : value.slots)
        {
            std::visit(
                Overloaded{
                    [this](const ast::slot::Slot& s) { slot(s); },
                    [this](const ast::table::JsonProperty& s)
                    {
                        open("json");
                        // The key is a token here, not an identifier, so a quoted key is written
                        // as a string literal with its kind and quotes.
                        token(s.name_token);
                        expression(*s.value);
                        close();
                    },
                },
                entry.ty
            );
        }
        // Gives `_` for a table without an ellipsis, so gaining or losing one changes the dump.
        token(value.ellipsis_token);
        close();
    }

    // Writes the part of a class after its name. Class statements and class expressions both end
    // up here, and only the statement adds a name around it.
    void class_body(const ast::class_::ClassDefinition& value)
    {
        open("class-body");
        if (value.extends)
        {
            open("extends");
            expression(*value.extends->name);
            close();
        }
        for (const ast::class_::ClassMember& member : value.members)
        {
            open("member");
            // Attributes come before the static mark and the slot. They are skipped without a mark
            // when absent, but an empty attribute table still writes its group.
            if (member.attributes)
            {
                table(*member.attributes);
            }
            token(member.static_token);
            slot(member.slot);
            close();
        }
        close();
    }

    // Writes the parameters of a function or lambda. The group is opened even for an empty list,
    // so `()` gives ` (params)`.
    void params(const ast::function::FunctionParams& value)
    {
        namespace fn = ast::function;
        // Shared by the two alternatives that have named parameters, so a parameter reads the same
        // with or without a vararg after it. The type may be missing; the name may not.
        const auto param = [this](const fn::FunctionParam& p)
        {
            open("param");
            if (p.type_)
            {
                type(*p.type_);
            }
            name(p.name);
            initializer(p.initializer);
            close();
        };
        std::visit(
            Overloaded{
                [&](const fn::FixedParams& p)
                {
                    open("params");
                    if (p.params)
                    {
                        separated(*p.params, param);
                    }
                    close();
                },
                [&](const fn::VarargOnlyParams&)
                {
                    // The dots are passed as part of the group's name, which yields ` (params
                    // ...)`, in line with the dots added after the named parameters in the mixed
                    // case below.
                    open("params ...");
                    close();
                },
                [&](const fn::FixedAndVarargParams& p)
                {
                    open("params");
                    separated(p.params, param);
                    out += " ...";
                    close();
                },
            },
            value
        );
    }

    // Writes what follows a function's name or keyword: environment, parameters, captures and
    // body, in that order. Names and return types belong to the callers, because literals, slots
    // and statements differ in which of them they have.
    void function(const ast::function::FunctionDefinition& value)
    {
        open("function");
        if (value.environment)
        {
            open("environment");
            expression(*value.environment->value);
            close();
        }
        params(value.params);
        if (value.captures)
        {
            open("captures");
            // The group is written even when it lists no names, so an empty capture list stays
            // different from having none at all.
            if (value.captures->names)
            {
                separated(*value.captures->names, [this](const ast::identifier::Identifier& n) { name(n); });
            }
            close();
        }
        // The body is written by statement_type, which does not skip an empty statement, so a
        // function whose body is a lone `;` still shows ` (empty)`.
        statement_type(*value.body);
        close();
    }

    // Writes an expression, with each operator in its own group, so precedence can be read from
    // the nesting: a + b * c has the product's group inside the sum's.
    void expression(const ast::expression::Expression& value)
    {
        namespace ex = ast::expression;
        std::visit(
            Overloaded{
                [this](const ex::ParensExpression& e)
                {
                    const ex::Expression* inner = e.value.get();
                    // Steps through directly nested parentheses to the innermost content. For
                    // `((a))` the outer value is again a parenthesised expression, the loop moves
                    // on to `a`, and the result is ` (parens a)`, the same as for `(a)`.
                    while (const auto* nested = std::get_if<ex::ParensExpression>(inner))
                    {
                        inner = nested->value.get();
                    }
                    // One level is still written, so `(a)` and `a` differ: removing the last pair
                    // of parentheses counts as a change to the tree.
                    open("parens");
                    expression(*inner);
                    close();
                },
                [this](const ex::LiteralExpression& e) { token(e.token); },
                [this](const ex::VarExpression& e) { name(e.name); },
                [this](const ex::RootVarExpression& e)
                {
                    open("::");
                    name(e.name);
                    close();
                },
                [this](const ex::IndexExpression& e)
                {
                    open("index");
                    expression(*e.base);
                    expression(*e.index);
                    close();
                },
                [this](const ex::PropertyExpression& e)
                {
                    open(".");
                    expression(*e.base);
                    name(e.property);
                    close();
                },
                [this](const ex::TernaryExpression& e)
                {
                    open("?:");
                    expression(*e.condition);
                    expression(*e.true_value);
                    expression(*e.false_value);
                    close();
                },
                [this](const ex::BinaryExpression& e)
                {
                    // The operator is written as the number of its kind. That number follows the
                    // enumeration, so dumps are meant to be compared within one build, not stored
                    // as fixed text.
                    open("binary " + std::to_string(static_cast<int>(e.operator_.kind)));
                    expression(*e.left);
                    expression(*e.right);
                    close();
                },
                [this](const ex::PrefixExpression& e)
                {
                    open("prefix " + std::to_string(static_cast<int>(e.operator_.kind)));
                    expression(*e.value);
                    close();
                },
                [this](const ex::PostfixExpression& e)
                {
                    open("postfix " + std::to_string(static_cast<int>(e.operator_.kind)));
                    expression(*e.value);
                    close();
                },
                [this](const ex::CommaExpression& e)
                {
                    open("comma");
                    // The commas are kept here, since they are the operator itself and not an
                    // optional separator.
                    separated(e.values, [this](const ex::Expression& item) { expression(item); });
                    close();
                },
                [this](const ex::TableExpression& e) { table(e); },
                [this](const ex::ClassExpression& e) { class_body(*e.definition); },
                [this](const ex::ArrayExpression& e)
                {
                    open("array");
                    // Array values are written without their commas, so a comma that is added or
                    // dropped between them makes no difference.
                    for (const ast::table::ArrayValue& item : e.values)
                    {
                        expression(*item.value);
                    }
                    token(e.ellipsis_token);
                    close();
                },
                [this](const ex::FunctionExpression& e)
                {
                    open("function-literal");
                    if (e.return_type)
                    {
                        type(*e.return_type);
                    }
                    function(*e.definition);
                    close();
                },
                [this](const ex::LambdaExpression& e)
                {
                    open("lambda");
                    params(*e.params);
                    expression(*e.value);
                    close();
                },
                [this](const ex::CallExpression& e)
                {
                    open("call");
                    expression(*e.function);
                    // The callee comes first, then the arguments without their commas, then the
                    // table that may follow the call. `f(a, b)` gives ` (call f a b)`.
                    for (const ast::function::CallArgument& argument : e.arguments)
                    {
                        expression(*argument.value);
                    }
                    if (e.post_table)
                    {
                        table(*e.post_table);
                    }
                    close();
                },
                [this](const ex::DelegateExpression& e)
                {
                    open("delegate");
                    expression(*e.parent);
                    expression(*e.value);
                    close();
                },
                [this](const ex::VectorExpression& e)
                {
                    open("vector");
                    expression(*e.x);
                    expression(*e.y);
                    expression(*e.z);
                    close();
                },
                [this](const ex::ExpectExpression& e)
                {
                    open("expect");
                    type(*e.type_);
                    expression(*e.value);
                    close();
                },
            },
            value
        );
    }

    // Writes the type once and then the definitions with the commas between them: `local a = 1, b`
    // gives the type, `a` with its `(=` group, a comma and `b`. Also used for the first clause of
    // a for loop and for global variables.
    void var_definitions(const ast::variable::VarDefinitionStatement& value)
    {
        open("var");
        type(value.type_);
        separated(
            value.definitions,
            [this](const ast::variable::VarDefinition& definition)
            {
                name(definition.name);
                initializer(definition.initializer);
            }
        );
        close();
    }

    void const_definition(const ast::definition::ConstDefinitionStatement& value)
    {
        open("const");
        if (value.type_)
        {
            type(*value.type_);
        }
        name(value.name);
        // A constant needs a value, so it is written bare, without the `(=` group that marks an
        // optional one.
        expression(*value.initializer.value);
        close();
    }

    // Unlike table slots, entries keep their commas in the dump: an entry without one is followed
    // by `_`, so adding a comma to an enum changes the text.
    void enum_definition(const ast::definition::EnumDefinitionStatement& value)
    {
        open("enum");
        name(value.name);
        for (const ast::enum_::EnumEntry& entry : value.entries)
        {
            name(entry.name);
            initializer(entry.initializer);
            token(entry.comma_token);
        }
        close();
    }

    void class_statement(const ast::definition::ClassDefinitionStatement& value)
    {
        open("class");
        // The name is an expression rather than an identifier, so a class may be assigned to a
        // place such as `a.B`, which is written as a ` (. a B)` group.
        expression(*value.name);
        class_body(value.definition);
        close();
    }

    void struct_statement(const ast::definition::StructDefinitionStatement& value)
    {
        open("struct");
        name(value.name);
        struct_body(value.definition);
        close();
    }

    void type_statement(const ast::definition::TypeDefinitionStatement& value)
    {
        open("typedef");
        name(value.name);
        type(value.type_);
        close();
    }

    // Common form of the statements made of a keyword and one value. A null pointer stands for no
    // value, so `return` gives ` (return)` and `return x` gives ` (return x)`.
    void keyword_value(std::string_view keyword, const std::unique_ptr<ast::expression::Expression>& value)
    {
        open(keyword);
        if (value)
        {
            expression(*value);
        }
        close();
    }

    // Writes a list of statements as one group, used for the whole program, for blocks and for
    // switch cases. The group appears even when the list is empty or holds nothing but empty
    // statements.
    void statements(std::span<const ast::statement::Statement> list)
    {
        open("statements");
        // Empty statements in a list are layout: a lone `;`, or the end of the input carrying the last comments.
        for (const ast::statement::Statement& item : list)
        {
            if (!std::holds_alternative<ast::statement::EmptyStatement>(item.ty))
            {
                statement_type(item.ty);
            }
        }
        close();
    }

    // Some bodies are stored as a full Statement and others as the bare StatementType. This
    // unwraps the first form and, unlike statements, keeps an empty statement, because a body must
    // leave a mark.
    void statement(const ast::statement::Statement& value)
    {
        statement_type(value.ty);
    }

    // Writes one statement by its kind. Statements that can stand alone and also follow `global`
    // share helper methods, so both places give the same inner text.
    void statement_type(const ast::statement::StatementType& value)
    {
        namespace st = ast::statement;
        std::visit(
            Overloaded{
                [this](const st::EmptyStatement&)
                {
                    // An empty body: a `;`, or the end of the input after an unclosed comment, which formatting
                    // closes and replaces by a `;`.
                    open("empty");
                    close();
                },
                [this](const st::BlockStatement& s)
                {
                    open("block");
                    statements(s.statements);
                    close();
                },
                [this](const st::IfStatement& s)
                {
                    open("if");
                    expression(*s.condition);
                    // The mark ` else` goes between the two bodies, inside the group of the if
                    // that owns it. With nested ifs the dump therefore shows which one the else
                    // belongs to.
                    std::visit(
                        Overloaded{
                            [this](const ast::control::NoElse& b) { statement_type(*b.body); },
                            [this](const ast::control::Else& b)
                            {
                                statement(*b.body);
                                out += " else";
                                statement_type(*b.else_body);
                            },
                        },
                        s.ty
                    );
                    close();
                },
                [this](const st::WhileStatement& s)
                {
                    open("while");
                    expression(*s.condition);
                    statement_type(*s.body);
                    close();
                },
                [this](const st::DoWhileStatement& s)
                {
                    open("do");
                    // The body is written before the condition, as in the source, the other way
                    // round from while.
                    statement(*s.body);
                    expression(*s.condition);
                    close();
                },
                [this](const st::SwitchStatement& s)
                {
                    open("switch");
                    expression(*s.condition);
                    // A case is written as its label followed by its own list of statements. A
                    // label that falls through with no body gives an empty ` (statements)`, so
                    // `case 1: case 2:` stays two separate cases.
                    for (const ast::control::SwitchCase& item : s.cases)
                    {
                        std::visit(
                            Overloaded{
                                [this](const ast::control::DefaultCondition&) { out += " default"; },
                                [this](const ast::control::CaseCondition& c)
                                {
                                    open("case");
                                    expression(*c.value);
                                    close();
                                },
                            },
                            item.condition
                        );
                        statements(item.body);
                    }
                    close();
                },
                [this](const st::ForStatement& s)
                {
                    open("for");
                    if (s.initializer)
                    {
                        std::visit(
                            Overloaded{
                                [this](const std::unique_ptr<ast::expression::Expression>& e) { expression(*e); },
                                [this](const ast::variable::VarDefinitionStatement& d) { var_definitions(d); },
                            },
                            *s.initializer
                        );
                    }
                    // The semicolons are written whether or not the clauses are there, which fixes
                    // the position of each clause: `for (a;;)` starts ` (for a ; ;` and `for
                    // (;a;)` starts ` (for ; a ;`.
                    out += " ;";
                    if (s.condition)
                    {
                        expression(*s.condition);
                    }
                    out += " ;";
                    if (s.increment)
                    {
                        expression(*s.increment);
                    }
                    statement_type(*s.body);
                    close();
                },
                [this](const st::ForeachStatement& s)
                {
                    open("foreach");
                    if (s.index)
                    {
                        // The index has a group of its own, so its optional type and name cannot
                        // run together with those of the value: `foreach (k, v in t)` starts `
                        // (foreach (index k) v t`.
                        open("index");
                        if (s.index->type_)
                        {
                            type(*s.index->type_);
                        }
                        name(s.index->name);
                        close();
                    }
                    if (s.value_type)
                    {
                        type(*s.value_type);
                    }
                    name(s.value_name);
                    expression(*s.iterable);
                    statement_type(*s.body);
                    close();
                },
                [this](const st::BreakStatement&) { out += " break"; },
                [this](const st::ContinueStatement&) { out += " continue"; },
                [this](const st::ReturnStatement& s) { keyword_value("return", s.value); },
                [this](const st::YieldStatement& s) { keyword_value("yield", s.value); },
                [this](const st::VarDefinitionStatement& s) { var_definitions(s); },
                [this](const st::ConstructorDefinitionStatement& s)
                {
                    open("constructor");
                    // The separators between the namespaces are dropped and the names alone are
                    // written, so `A::B::constructor` begins ` (constructor A B`.
                    for (const auto& [n, separator] : s.namespaces)
                    {
                        name(n);
                    }
                    name(s.last_namespace);
                    function(*s.definition);
                    close();
                },
                [this](const st::FunctionDefinitionStatement& s)
                {
                    open("function-statement");
                    if (s.return_type)
                    {
                        type(*s.return_type);
                    }
                    // Here the separators between the parts of the name are kept, unlike in the
                    // constructor case above.
                    separated(s.name, [this](const ast::identifier::Identifier& n) { name(n); });
                    function(*s.definition);
                    close();
                },
                [this](const st::ClassDefinitionStatement& s) { class_statement(s); },
                [this](const st::TryCatchStatement& s)
                {
                    open("try");
                    statement(*s.body);
                    // The catch variable stands between the two bodies and so also marks where the
                    // first one ends.
                    name(s.catch_name);
                    statement_type(*s.catch_body);
                    close();
                },
                [this](const st::ThrowStatement& s) { keyword_value("throw", s.value); },
                [this](const st::ConstDefinitionStatement& s) { const_definition(s); },
                [this](const st::EnumDefinitionStatement& s) { enum_definition(s); },
                [this](const st::ExpressionStatement& s)
                {
                    open("expression");
                    expression(*s.value);
                    close();
                },
                [this](const st::ThreadStatement& s) { keyword_value("thread", s.value); },
                [this](const st::DelayThreadStatement& s)
                {
                    open("delaythread");
                    expression(*s.duration);
                    expression(*s.value);
                    close();
                },
                [this](const st::WaitThreadStatement& s) { keyword_value("waitthread", s.value); },
                [this](const st::WaitThreadSoloStatement& s) { keyword_value("waitthreadsolo", s.value); },
                [this](const st::WaitStatement& s) { keyword_value("wait", s.value); },
                [this](const st::StructDefinitionStatement& s) { struct_statement(s); },
                [this](const st::TypeDefinitionStatement& s) { type_statement(s); },
                [this](const st::GlobalStatement& s)
                {
                    namespace gl = ast::global;
                    // The outer group sets a global definition apart from the same definition
                    // without `global`, although the text inside comes from the same methods.
                    open("global");
                    std::visit(
                        Overloaded{
                            [this](const gl::FunctionGlobal& g)
                            {
                                out += " function";
                                name(g.name);
                            },
                            [this](const gl::UntypedVarGlobal& g)
                            {
                                name(g.name);
                                // The value has no `(=` group, since this form cannot be without
                                // one.
                                expression(*g.initializer.value);
                            },
                            [this](const ast::variable::VarDefinitionStatement& g) { var_definitions(g); },
                            [this](const ast::definition::ConstDefinitionStatement& g) { const_definition(g); },
                            [this](const ast::definition::EnumDefinitionStatement& g) { enum_definition(g); },
                            [this](const ast::definition::ClassDefinitionStatement& g) { class_statement(g); },
                            [this](const ast::definition::StructDefinitionStatement& g) { struct_statement(g); },
                            [this](const ast::definition::TypeDefinitionStatement& g) { type_statement(g); },
                        },
                        *s.definition
                    );
                    close();
                },
                [this](const st::GlobalizeAllFunctionsStatement&) { out += " globalize_all_functions"; },
                [this](const st::UntypedStatement&) { out += " untyped"; },
            },
            value
        );
    }
};

} // namespace

// Starts the walk with a fresh Dumper, so calls do not affect each other. An empty program gives `
// (statements)`, with the leading space that open writes.
std::string tree_dump(const ostrel::ast::Program& program)
{
    Dumper dumper;
    dumper.statements(program.statements);
    return dumper.out;
}

// A failure comes back in the same string as a result would. A dump starts with a space and so
// cannot equal an error, but two texts that fail alike give equal strings, so a caller comparing
// results must also look for the `error: ` prefix.
std::string tree_dump_of(std::string_view text)
{
    const auto parsed = ostrel::parser::parse_source(text, ostrel::Dialect::Extended);
    if (!parsed)
    {
        // Yields null when the error is of another kind than a parse error, and such an error is
        // reported as coming from the lexer, without its details.
        const auto* failed = std::get_if<ostrel::parser::SyntaxError::Parse>(&parsed.error().kind);
        return failed == nullptr ? "error: lexer" : "error: parse " + ostrel::parser::error::message(failed->error.ty);
    }
    return tree_dump(parsed->program);
}

// Gives one line per word, a tag character and then the word. Where one comment ends and the next
// begins is not recorded, so `// a b` followed by `// c` gives `/a`, `/b`, `/c`, just as `// a`
// followed by `// b c` does.
std::string comment_words(std::string_view text)
{
    // Working from tokens means that a text which does not parse still gives its words, as long as
    // it can be split into tokens.
    auto tokens = ostrel::lexer::tokenize(text, ostrel::Dialect::Extended);
    if (!tokens)
    {
        return "error: lexer";
    }
    std::string words;
    // Splits one comment into words and appends them. `start` is the first byte of the current
    // word and `at` the byte being looked at; both count bytes, not characters.
    const auto add = [&words](const ostrel::token::Comment& comment)
    {
        const char tag = comment.kind == ostrel::token::CommentKind::SingleLine  ? '/'
                         : comment.kind == ostrel::token::CommentKind::MultiLine ? '*'
                                                                                 : '#';
        // Words end at white space as the comment wrapping reads it, which includes the Unicode blanks.
        const std::string_view body = comment.text;
        std::size_t start = 0;
        // Runs one step past the last byte, so that the end of the text closes a word just as a
        // blank does. For `ab c`, the blank at 2 yields `ab` and sets start to 3, then the end at
        // 4 yields `c`.
        for (std::size_t at = 0; at <= body.size();)
        {
            const ostrel::unicode::Character character =
                at < body.size() ? ostrel::unicode::decode(body, at) : ostrel::unicode::Character{};
            // The end is tested first because no character was decoded there. Bytes that are not
            // valid Unicode count as part of a word, so damage to them shows up in the comparison.
            const bool ends_word =
                at == body.size() || (character.valid && ostrel::unicode::is_whitespace(character.code_point));
            if (!ends_word)
            {
                // Moves on by the whole character. The loop relies on the decoder giving a length
                // of at least one, also for invalid bytes, or it would not end.
                at += character.length;
                continue;
            }
            // With several blanks in a row, or a blank at the start, `at` equals `start` and no
            // empty word is written.
            if (at > start)
            {
                words += tag;
                words.append(body.substr(start, at - start));
                words += '\n';
            }
            // At the end a step of one leaves the loop. Elsewhere the step is the blank's full
            // length, so the next word does not begin inside a blank of several bytes.
            at += at == body.size() ? 1 : character.length;
            start = at;
        }
    };
    // Comments hang on tokens in three places, read here in source order: the lines before the
    // token, those directly attached to it, and those on the rest of its line. Changing this order
    // would make words seem to move.
    for (const ostrel::lexer::TokenItem& item : *tokens)
    {
        for (const ostrel::token::TokenLine& line : item.token.before_lines())
        {
            for (const ostrel::token::Comment& comment : line.comments)
            {
                add(comment);
            }
        }
        for (const ostrel::token::Comment& comment : item.token.comments())
        {
            add(comment);
        }
        // The line end after a token is optional, so it is checked before its comments are read.
        if (item.token.new_line())
        {
            for (const ostrel::token::Comment& comment : item.token.new_line()->comments)
            {
                add(comment);
            }
        }
    }
    return words;
}

} // namespace vorlen_lib::test_support
