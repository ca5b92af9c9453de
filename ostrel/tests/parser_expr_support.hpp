/*
 * Gives the expression tests two independent views of a parsed tree: a compact text that shows its
 * shape, and a flat list of the tokens it points at. A source string is lexed into a holder that
 * keeps text and tokens together, the parser builds a tree whose nodes point into those tokens,
 * and a visitor then walks the tree recursively. Because nodes hold raw token pointers, the holder
 * has to outlive any use of the tree. The text view leaves out commas, brackets and bodies in many
 * places, so token placement is checked through the list instead.
 */
#pragma once

// Parses single expressions, renders expression and type trees as S-expressions and collects the tokens they
// refer to.

#include "ostrel/ast/expression.hpp"
#include "ostrel/ast/statement.hpp"
#include "ostrel/ast/struct_property.hpp"
#include "ostrel/lexer/lexer.hpp"
#include "ostrel/parser/error.hpp"
#include "ostrel/parser/expression.hpp"
#include "ostrel/parser/type.hpp"

#include <cstdint>
#include <expected>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace parser_expr_support
{

namespace ast = ostrel::ast;

// Owns what a parsed tree refers to. Nodes keep addresses of elements in `tokens`, so the vector
// must not be resized or destroyed while a tree is in use.
struct Lexed
{
    std::string source;
    std::vector<ostrel::lexer::TokenItem> tokens;
};

inline Lexed lex(std::string_view source, ostrel::Dialect dialect = ostrel::Dialect::Extended)
{
    Lexed lexed{std::string(source), {}};
    // Lexes the stored copy, not the parameter, so that the tokens belong to the text that travels
    // with them.
    auto tokens = ostrel::lexer::tokenize(lexed.source, dialect);
    // This is EXPECT because ASSERT can't be used in a function that returns a value. When lexing
    // fails, the test is marked as failed and the caller goes on with an empty token list.
    EXPECT_TRUE(tokens.has_value()) << source;
    if (tokens)
    {
        lexed.tokens = std::move(*tokens);
    }
    return lexed;
}

// Turns a tree into text by mutual recursion: the public functions pick a `print` overload for the
// node held in the variant, and the overloads call back for their children. A new node type needs
// its own overload here, or the visit won't compile.
class Printer
{
public:
    explicit Printer(std::string_view source)
        : source_(source)
    {
    }

    // Cuts the token's spelling out of the source by its half-open range. In `a + b` the `+`
    // covers 2 to 3, which gives `substr(2, 1)`.
    std::string text(const ostrel::token::Token* token) const
    {
        return std::string(source_.substr(token->range().start, token->range().end - token->range().start));
    }

    std::string expression(const ast::expression::Expression& e) const
    {
        return std::visit([&](const auto& payload) { return print(payload); }, e);
    }

    std::string type(const ast::type_::Type& t) const
    {
        return std::visit([&](const auto& payload) { return print(payload); }, t);
    }

private:
    // A view only: the string given to the constructor must outlive the printer and be the same
    // text that was lexed, or the token ranges cut out the wrong characters.
    std::string_view source_;

    std::string print(const ast::expression::ParensExpression& e) const
    {
        return "(paren " + expression(*e.value) + ")";
    }

    std::string print(const ast::expression::LiteralExpression& e) const
    {
        return text(e.token);
    }

    std::string print(const ast::expression::VarExpression& e) const
    {
        return std::string(e.name.value);
    }

    std::string print(const ast::expression::RootVarExpression& e) const
    {
        return "::" + std::string(e.name.value);
    }

    std::string print(const ast::expression::IndexExpression& e) const
    {
        return "(index " + expression(*e.base) + " " + expression(*e.index) + ")";
    }

    std::string print(const ast::expression::PropertyExpression& e) const
    {
        return "(. " + expression(*e.base) + " " + std::string(e.property.value) + ")";
    }

    std::string print(const ast::expression::TernaryExpression& e) const
    {
        return "(? " + expression(*e.condition) + " " + expression(*e.true_value) + " " + expression(*e.false_value) +
               ")";
    }

    std::string print(const ast::expression::BinaryExpression& e) const
    {
        std::string op;
        // An operator can span up to three tokens, and unused places are null. `>>>` is joined
        // from three `>` tokens, while `+` adds one text and skips the empty places.
        for (const auto* token : ast::operator_::tokens(e.operator_))
        {
            if (token != nullptr)
            {
                op += text(token);
            }
        }
        return "(" + op + " " + expression(*e.left) + " " + expression(*e.right) + ")";
    }

    std::string print(const ast::expression::PrefixExpression& e) const
    {
        // The `pre` mark keeps `++a`, printed as `(pre++ a)`, apart from `a++`, printed as
        // `(post++ a)`. It also tells a negation from a subtraction.
        return "(pre" + text(e.operator_.token) + " " + expression(*e.value) + ")";
    }

    std::string print(const ast::expression::PostfixExpression& e) const
    {
        return "(post" + text(e.operator_.token) + " " + expression(*e.value) + ")";
    }

    std::string print(const ast::expression::CommaExpression& e) const
    {
        std::string out = "(,";
        // `items` pairs each value with the comma after it, and the final value stands apart in
        // `last_item`. For `a, b, c` the loop prints a and b, and the return adds c, giving `(, a
        // b c)`.
        for (const auto& [value, comma] : e.values.items)
        {
            out += " " + expression(value);
        }
        return out + " " + expression(*e.values.last_item) + ")";
    }

    std::string slot(const ast::table::TableSlot& s) const
    {
        // A slot is either a JSON-style pair or a regular slot; `std::get` below throws if a
        // further alternative is ever added and reaches it.
        if (const auto* json = std::get_if<ast::table::JsonProperty>(&s.ty))
        {
            return "(json " + std::string(json->name) + " " + expression(*json->value) + ")";
        }
        const auto& member = std::get<ast::slot::Slot>(s.ty);
        if (const auto* property = std::get_if<ast::slot::PropertySlot>(&member))
        {
            return "(slot " + std::string(property->name.value) + " " + expression(*property->initializer.value) + ")";
        }
        // Computed keys, methods and constructors all end up here, so a shape test proves only
        // that such a slot exists, not what it holds.
        return "(slot)";
    }

    std::string print(const ast::expression::TableExpression& e) const
    {
        std::string out = "(table";
        for (const auto& s : e.slots)
        {
            out += " " + slot(s);
        }
        // A trailing `...` is part of the shape, but separators are not: `{ a = 1, b = 2, }` and
        // `{ a = 1 b = 2 }` print alike.
        return out + (e.ellipsis_token ? " ...)" : ")");
    }

    std::string print(const ast::expression::ClassExpression&) const
    {
        return "(class)";
    }

    std::string print(const ast::expression::ArrayExpression& e) const
    {
        std::string out = "(array";
        for (const auto& v : e.values)
        {
            out += " " + expression(*v.value);
        }
        return out + (e.ellipsis_token ? " ...)" : ")");
    }

    std::string print(const ast::expression::FunctionExpression& e) const
    {
        // Only the return type is shown. Parameters and body are dropped, so `int function(a) {}`
        // prints as `(function int)`.
        return e.return_type ? "(function " + type(*e.return_type) + ")" : "(function)";
    }

    std::string print(const ast::expression::LambdaExpression& e) const
    {
        // The parameters are left out: `@(a, b) a * b` prints as `(lambda (* a b))`.
        return "(lambda " + expression(*e.value) + ")";
    }

    std::string print(const ast::expression::CallExpression& e) const
    {
        std::string out = "(call " + expression(*e.function);
        for (const auto& argument : e.arguments)
        {
            out += " " + expression(*argument.value);
        }
        // The table after the closing parenthesis prints like one more argument, so `f(x) { y = 1
        // }` and `f(x, { y = 1 })` give the same text.
        if (e.post_table)
        {
            out += " " + print(*e.post_table);
        }
        return out + ")";
    }

    std::string print(const ast::expression::DelegateExpression& e) const
    {
        return "(delegate " + expression(*e.parent) + " " + expression(*e.value) + ")";
    }

    std::string print(const ast::expression::VectorExpression& e) const
    {
        return "(vector " + expression(*e.x) + " " + expression(*e.y) + " " + expression(*e.z) + ")";
    }

    std::string print(const ast::expression::ExpectExpression& e) const
    {
        return "(expect " + type(*e.type_) + " " + expression(*e.value) + ")";
    }

    std::string print(const ast::type_::LocalType&) const
    {
        return "local";
    }

    std::string print(const ast::type_::VarType&) const
    {
        return "var";
    }

    std::string print(const ast::type_::PlainType& t) const
    {
        return std::string(t.name.value);
    }

    std::string print(const ast::type_::ArrayType& t) const
    {
        return "(array-type " + type(*t.base) + " " + expression(*t.len) + ")";
    }

    std::string print(const ast::type_::GenericType& t) const
    {
        std::string out = "(generic " + type(*t.base);
        // Relies on the list holding at least one parameter, because `last_item` is dereferenced
        // without a check. A trailing comma shows up as ` ,` before the closing parenthesis.
        for (const auto& [param, comma] : t.params->items)
        {
            out += " " + type(param);
        }
        out += " " + type(*t.params->last_item);
        return out + (t.params->trailing_token ? " ,)" : ")");
    }

    std::string print(const ast::type_::FunctionRefType& t) const
    {
        std::string out = "(functionref";
        if (t.return_type)
        {
            out += " " + type(*t.return_type);
        }
        // A missing list prints no brackets at all. With `int functionref(int, string)` the loop
        // adds `int `, the last item adds `string`, and the result is `(functionref int [int
        // string])`.
        if (t.params)
        {
            out += " [";
            for (const auto& [param, comma] : t.params->items)
            {
                out += type(param.type_) + " ";
            }
            out += type(t.params->last_item->type_) + (t.params->trailing_token ? " ,]" : "]");
        }
        return out + ")";
    }

    std::string print(const ast::type_::StructType&) const
    {
        return "(struct)";
    }

    std::string print(const ast::type_::ReferenceType& t) const
    {
        return "(& " + type(*t.base) + ")";
    }

    std::string print(const ast::type_::NullableType& t) const
    {
        return "(ornull " + type(*t.base) + ")";
    }
};

// An expression read from the start of its own lexed text.
struct ParsedExpression
{
    // Declared before `result` so that it is destroyed after it; the tree in `result` points into
    // these tokens.
    Lexed lexed;
    ostrel::parser::result::ParseResult<ostrel::parser::expression::ExpressionPtr> result;
};

// `min` is the lowest precedence the parser may still read. The default 0 admits everything, comma
// expressions included.
inline ParsedExpression parse_expression(std::string_view source, std::uint8_t min = 0)
{
    // The error is a placeholder. The tokens must already sit in `parsed` before parsing starts,
    // so that the tree points at the vector that is returned; moving a vector later keeps its
    // elements where they are.
    ParsedExpression parsed{lex(source), std::unexpected(ostrel::parser::error::ParseError{})};
    parsed.result = ostrel::parser::expression::expression(
        ostrel::parser::token_list::make(parsed.lexed.tokens, ostrel::Dialect::Extended), min
    );
    return parsed;
}

struct ShapeCase
{
    std::string_view source;
    std::string_view tree;
};

// Parses every case whole at minimum 0 and compares the tree.
inline void expect_shapes(std::initializer_list<ShapeCase> cases)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.source);
        const auto parsed = parse_expression(c.source);
        // A failed parse ends the whole list of cases, because ASSERT returns from this function.
        // The streamed text is evaluated only on failure, so `error()` is not called on a good
        // result.
        ASSERT_TRUE(parsed.result.has_value())
            << ostrel::parser::error::message(parsed.result.error().ty) << " at " << parsed.result.error().token_index;
        EXPECT_EQ(Printer(parsed.lexed.source).expression(*parsed.result->value), c.tree);
        // A matching tree is not enough: without this check, a parser that stopped early and
        // ignored the rest of the text could still pass.
        EXPECT_TRUE(parsed.result->rest.is_ended()) << "stopped at " << parsed.result->rest.index;
    }
}

// Every token an expression refers to, in source order (function, class and lambda bodies excluded).
class TokenCollector
{
public:
    // Non-owning pointers in visiting order. Nothing clears the list, so a second call appends;
    // use a fresh collector for each tree.
    std::vector<const ostrel::token::Token*> tokens;

    void expression(const ast::expression::Expression& e)
    {
        std::visit([&](const auto& payload) { collect(payload); }, e);
    }

    void type(const ast::type_::Type& t)
    {
        std::visit([&](const auto& payload) { collect(payload); }, t);
    }

private:
    void add(const ostrel::token::Token* token)
    {
        // Optional tokens, such as a missing comma or `...`, are null in the tree and leave no
        // entry.
        if (token != nullptr)
        {
            tokens.push_back(token);
        }
    }

    void collect(const ast::expression::ParensExpression& e)
    {
        add(e.open_token);
        expression(*e.value);
        add(e.close_token);
    }

    void collect(const ast::expression::LiteralExpression& e)
    {
        add(e.token);
    }

    void collect(const ast::expression::VarExpression& e)
    {
        add(e.name.token);
    }

    void collect(const ast::expression::RootVarExpression& e)
    {
        add(e.root_token);
        add(e.name.token);
    }

    void collect(const ast::expression::IndexExpression& e)
    {
        expression(*e.base);
        add(e.open_token);
        expression(*e.index);
        add(e.close_token);
    }

    void collect(const ast::expression::PropertyExpression& e)
    {
        expression(*e.base);
        add(e.dot_token);
        add(e.property.token);
    }

    void collect(const ast::expression::TernaryExpression& e)
    {
        expression(*e.condition);
        add(e.question_token);
        expression(*e.true_value);
        add(e.colon_token);
        expression(*e.false_value);
    }

    void collect(const ast::expression::BinaryExpression& e)
    {
        expression(*e.left);
        // The operator's tokens go between the operands to keep source order; null places are
        // dropped by `add`.
        for (const auto* token : ast::operator_::tokens(e.operator_))
        {
            add(token);
        }
        expression(*e.right);
    }

    void collect(const ast::expression::PrefixExpression& e)
    {
        add(e.operator_.token);
        expression(*e.value);
    }

    void collect(const ast::expression::PostfixExpression& e)
    {
        expression(*e.value);
        add(e.operator_.token);
    }

    void collect(const ast::expression::CommaExpression& e)
    {
        // Each comma directly follows its value, and the last value has none, so `a, b` yields a,
        // the comma, then b.
        for (const auto& [value, comma] : e.values.items)
        {
            expression(value);
            add(comma);
        }
        expression(*e.values.last_item);
    }

    void collect(const ast::expression::TableExpression& e)
    {
        add(e.open_token);
        for (const auto& s : e.slots)
        {
            // For slots that are neither JSON pairs nor properties, only the separator is
            // collected. Tables with methods or computed keys therefore give an incomplete list.
            if (const auto* json = std::get_if<ast::table::JsonProperty>(&s.ty))
            {
                add(json->name_token);
                add(json->colon_token);
                expression(*json->value);
            }
            else if (const auto* property = std::get_if<ast::slot::PropertySlot>(&std::get<ast::slot::Slot>(s.ty)))
            {
                add(property->name.token);
                add(property->initializer.assign_token);
                expression(*property->initializer.value);
            }
            add(s.comma_token);
        }
        // The comma before `...` belongs to the preceding slot and has been added by the loop, so
        // the ellipsis comes next.
        add(e.ellipsis_token);
        add(e.close_token);
    }

    void collect(const ast::expression::ClassExpression& e)
    {
        // Only the keyword is added, so callers must leave the tokens of the body out of their
        // expected list.
        add(e.class_token);
    }

    void collect(const ast::expression::ArrayExpression& e)
    {
        add(e.open_token);
        for (const auto& v : e.values)
        {
            expression(*v.value);
            add(v.comma_token);
        }
        add(e.ellipsis_token);
        add(e.close_token);
    }

    void collect(const ast::expression::FunctionExpression& e)
    {
        // The return type is written before `function`, so it has to be collected first.
        // Parameters, their parentheses and the body add nothing.
        if (e.return_type)
        {
            type(*e.return_type);
        }
        add(e.function_token);
    }

    void collect(const ast::expression::LambdaExpression& e)
    {
        // The parentheses are added but not the parameters between them, while the value is
        // collected in full: `@(a) a` gives `@`, `(`, `)` and `a`.
        add(e.at_token);
        add(e.open_token);
        add(e.close_token);
        expression(*e.value);
    }

    void collect(const ast::expression::CallExpression& e)
    {
        expression(*e.function);
        add(e.open_token);
        for (const auto& argument : e.arguments)
        {
            expression(*argument.value);
            add(argument.comma_token);
        }
        add(e.close_token);
        // The table follows the closing parenthesis in the source, so it must come after
        // `close_token`.
        if (e.post_table)
        {
            collect(*e.post_table);
        }
    }

    void collect(const ast::expression::DelegateExpression& e)
    {
        add(e.delegate_token);
        expression(*e.parent);
        add(e.colon_token);
        expression(*e.value);
    }

    void collect(const ast::expression::VectorExpression& e)
    {
        add(e.open_token);
        expression(*e.x);
        // The separators and the closing `>` are stored together behind `tail`, so they are woven
        // in between the three components by hand.
        add(e.tail->first_comma);
        expression(*e.y);
        add(e.tail->second_comma);
        expression(*e.z);
        add(e.tail->close_token);
    }

    void collect(const ast::expression::ExpectExpression& e)
    {
        add(e.expect_token);
        type(*e.type_);
        add(e.open_token);
        expression(*e.value);
        add(e.close_token);
    }

    void collect(const ast::type_::LocalType& t)
    {
        add(t.local_token);
    }

    void collect(const ast::type_::VarType& t)
    {
        add(t.token);
    }

    void collect(const ast::type_::PlainType& t)
    {
        add(t.name.token);
    }

    void collect(const ast::type_::ArrayType& t)
    {
        type(*t.base);
        add(t.open_token);
        expression(*t.len);
        add(t.close_token);
    }

    void collect(const ast::type_::GenericType& t)
    {
        type(*t.base);
        add(t.open_token);
        for (const auto& [param, comma] : t.params->items)
        {
            type(param);
            add(comma);
        }
        type(*t.params->last_item);
        add(t.params->trailing_token);
        add(t.close_token);
    }

    void collect(const ast::type_::FunctionRefType& t)
    {
        // Source order again: the return type stands before the keyword, and the parameters
        // between the parentheses. Parentheses that are absent are null and get skipped.
        if (t.return_type)
        {
            type(*t.return_type);
        }
        add(t.functionref_token);
        add(t.open_token);
        if (t.params)
        {
            for (const auto& [param, comma] : t.params->items)
            {
                type(param.type_);
                add(comma);
            }
            type(t.params->last_item->type_);
            add(t.params->trailing_token);
        }
        add(t.close_token);
    }

    void collect(const ast::type_::StructType& t)
    {
        add(t.struct_token);
    }

    void collect(const ast::type_::ReferenceType& t)
    {
        // `&` is written after the type it applies to, so the base comes first; `ornull` below
        // works the same way.
        type(*t.base);
        add(t.reference_token);
    }

    void collect(const ast::type_::NullableType& t)
    {
        type(*t.base);
        add(t.ornull_token);
    }
};

} // namespace parser_expr_support
