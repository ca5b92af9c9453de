/*
 * Pins down the expression grammar: binding strength and grouping, the forms a value can take, the
 * effect of line breaks, and the place and kind of each error. Most tests are tables of source
 * texts run through one loop, with the tree compared as text. Where a parse is meant to stop
 * early, the index of the first unread token is compared too. Other tests look at the nodes
 * directly, because the text form hides token pointers and literal values. The last test repeats a
 * few parses in the other dialect.
 */
#include "ostrel/parser/error.hpp"
#include "parser_expr_support.hpp"

#include <array>
#include <gtest/gtest.h>
#include <optional>
#include <string_view>

namespace
{

using namespace parser_expr_support;
using ostrel::parser::context::ContextType;
using ostrel::parser::error::ParseErrorKind;
using ostrel::parser::token_list::TokenList;

TEST(ParserExpression, PrecedenceLevels)
{
    // Operators of equal strength group to the left, assignment included: `a = b = c` gives `(= (=
    // a b) c)`. `in`, `instanceof` and `&&` share one level, so `a && b in c` groups as `(in (&& a
    // b) c)`. Only the conditional nests to the right. Its middle part may hold commas and
    // assignments, but its last part stops before `=`, so `a ? b : c = d` assigns to the whole
    // conditional.
    expect_shapes({
        {"a = b", "(= a b)"},
        {"a = b = c", "(= (= a b) c)"},
        {"a <- b <- c", "(<- (<- a b) c)"},
        {"a += b -= c", "(-= (+= a b) c)"},
        {"a *= b /= c %= d", "(%= (/= (*= a b) c) d)"},
        {"a || b || c", "(|| (|| a b) c)"},
        {"a || b && c", "(|| a (&& b c))"},
        {"a && b || c", "(|| (&& a b) c)"},
        {"a in b && c", "(&& (in a b) c)"},
        {"a && b in c", "(in (&& a b) c)"},
        {"a instanceof b in c", "(in (instanceof a b) c)"},
        {"a | b && c", "(&& (| a b) c)"},
        {"a ^ b | c", "(| (^ a b) c)"},
        {"a & b ^ c", "(^ (& a b) c)"},
        {"a == b & c", "(& (== a b) c)"},
        {"a != b == c", "(== (!= a b) c)"},
        {"a < b == c", "(== (< a b) c)"},
        {"a <= b > c >= d", "(>= (> (<= a b) c) d)"},
        {"a <=> b < c", "(< (<=> a b) c)"},
        {"a << b < c", "(< (<< a b) c)"},
        {"a >> b >>> c", "(>>> (>> a b) c)"},
        {"a + b << c", "(<< (+ a b) c)"},
        {"a - b - c", "(- (- a b) c)"},
        {"a + b * c", "(+ a (* b c))"},
        {"a * b + c", "(+ (* a b) c)"},
        {"a / b % c * d", "(* (% (/ a b) c) d)"},
        {"a = b || c", "(= a (|| b c))"},
        {"a || b = c", "(= (|| a b) c)"},
        {"-a + b", "(+ (pre- a) b)"},
        {"-a.b", "(pre- (. a b))"},
        {"-a[0]", "(pre- (index a 0))"},
        {"-f()", "(pre- (call f))"},
        {"-a++", "(pre- (post++ a))"},
        {"!f(x)", "(pre! (call f x))"},
        {"~a * b", "(* (pre~ a) b)"},
        {"typeof a == b", "(== (pretypeof a) b)"},
        {"clone a.b", "(preclone (. a b))"},
        {"delete a.b", "(predelete (. a b))"},
        {"++a + --b", "(+ (pre++ a) (pre-- b))"},
        {"- -a", "(pre- (pre- a))"},
        {"x = c ? a : b", "(= x (? c a b))"},
        {"a || b ? c : d", "(? (|| a b) c d)"},
        {"a ? b : c ? d : e", "(? a b (? c d e))"},
        {"a ? b, c : d", "(? a (, b c) d)"},
        {"a ? b : c = d", "(= (? a b c) d)"},
        {"a ? b = 1 : c", "(? a (= b 1) c)"},
        {"a, b = c", "(, a (= b c))"},
        {"a, b, c", "(, a b c)"},
        {"(a, b)", "(paren (, a b))"},
        {"@(x) x + 1, y", "(, (lambda (+ x 1)) y)"},
        {"a.b.c(d)[e]++", "(post++ (index (call (. (. a b) c) d) e))"},
        {"a<-1", "(<- a 1)"},
        {"a < -1", "(< a (pre- 1))"},
        {"a>>b", "(>> a b)"},
        {"a>>>b", "(>>> a b)"},
    });
}

TEST(ParserExpression, ValueForms)
{
    // The same token can start or continue a value: `<` opens a vector at the start but compares
    // after `a`, and `[` opens an array or an index. A type before `function` is its return type,
    // so `int function(a) {}` is one expression. Commas between call arguments are optional, while
    // inside an index they build a comma expression.
    expect_shapes({
        {"0x1F", "0x1F"},
        {"@\"verbatim\"", "@\"verbatim\""},
        {"$\"dollar\"", "$\"dollar\""},
        {"'c'", "'c'"},
        {"1.5", "1.5"},
        {"::name", "::name"},
        {"::a.b", "(. ::a b)"},
        {"obj.constructor", "(. obj constructor)"},
        {"{}", "(table)"},
        {"[]", "(array)"},
        {"<1, 2, 3>", "(vector 1 2 3)"},
        {"<1 + 2, x = 3, 4 * 5>", "(vector (+ 1 2) (= x 3) (* 4 5))"},
        {"delegate a : b", "(delegate a b)"},
        {"delegate a, b : c = d", "(delegate (, a b) (= c d))"},
        {"expect int(x)", "(expect int x)"},
        {"expect table<string, int> ornull(a, b)", "(expect (ornull (generic table string int)) (, a b))"},
        {"@() 1", "(lambda 1)"},
        {"@(a, b) a * b", "(lambda (* a b))"},
        {"function () {}", "(function)"},
        {"int function(a) {}", "(function int)"},
        {"array<int> function() {}", "(function (generic array int))"},
        {"class {}", "(class)"},
        {"a < b", "(< a b)"},
        {"a[0]", "(index a 0)"},
        {"a[b[c[0]]]", "(index a (index b (index c 0)))"},
        {"f(a, b)", "(call f a b)"},
        {"f(a b)", "(call f a b)"},
        {"f(a, b,)", "(call f a b)"},
        {"f(x) { y = 1 }", "(call f x (table (slot y 1)))"},
        {"f(a)(b)", "(call (call f a) b)"},
        {"a[i, j]", "(index a (, i j))"},
    });
}

TEST(ParserExpression, LineBreaks)
{
    // In these cases a line break doesn't end the expression: a call, an index or a binary
    // operator may continue on the next line. The table after a call only has to start on the line
    // of the closing parenthesis; breaks inside the parentheses don't matter.
    expect_shapes({
        {"a\n(b)", "(call a b)"},
        {"a\n[0]", "(index a 0)"},
        {"a\n+ b", "(+ a b)"},
        {"a +\nb", "(+ a b)"},
        {"a\n.b", "(. a b)"},
        {"a\n? b\n: c", "(? a b c)"},
        {"a\n, b", "(, a b)"},
        {"f(\nx\n) { y = 1 }", "(call f x (table (slot y 1)))"},
    });

    struct StopCase
    {
        std::string_view source;
        std::string_view tree;
        // Index of the first token left unread, which is also the number of tokens used.
        std::size_t stops_at;
    };

    // Here the break does matter: `++` on a new line is not a postfix of `a`, and a table on a new
    // line is not part of the call. The vector case stops for another reason: its third component
    // may not contain `>`, so `<1, 2, a > b>` closes at token 6 and leaves `b` at 7.
    const StopCase stops[] = {
        {"a\n++b", "a", 1},
        {"<1, 2, a > b>", "(vector 1 2 a)", 7},
        {"a\n--b", "a", 1},
        {"a++\nb", "(post++ a)", 2},
        {"f(x)\n{ y = 1 }", "(call f x)", 4},
        {"int\nfunction() {}", "int", 1},
    };
    for (const auto& c : stops)
    {
        SCOPED_TRACE(c.source);
        const auto parsed = parse_expression(c.source);
        ASSERT_TRUE(parsed.result.has_value());
        EXPECT_EQ(Printer(parsed.lexed.source).expression(*parsed.result->value), c.tree);
        EXPECT_EQ(parsed.result->rest.index, c.stops_at);
    }
}

TEST(ParserExpression, MinimumPrecedenceLimitsWhatIsRead)
{
    struct Case
    {
        std::string_view source;
        std::uint8_t min;
        std::string_view tree;
        std::size_t stops_at;
    };

    // The limit is inclusive: a conditional is read at 3 but not at 4. In `a + b * c < d` with
    // limit 11, `+` (12) and `*` (13) are taken and `<` (10) is not, so reading stops at token 5.
    // Limit 14 shuts out the binary operators but still lets the property, index, call and `++` of
    // the last but one case through.
    const Case cases[] = {
        {"a, b", 1, "a", 1},
        {"a = b, c", 1, "(= a b)", 3},
        {"a = b", 3, "a", 1},
        {"a ? b : c", 3, "(? a b c)", 5},
        {"a + b * c < d", 11, "(+ a (* b c))", 5},
        {"a.b[c](d)++ + e", 14, "(post++ (call (index (. a b) c) d))", 10},
        {"a ? b : c", 4, "a", 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.source);
        const auto parsed = parse_expression(c.source, c.min);
        ASSERT_TRUE(parsed.result.has_value());
        EXPECT_EQ(Printer(parsed.lexed.source).expression(*parsed.result->value), c.tree);
        EXPECT_EQ(parsed.result->rest.index, c.stops_at);
    }
}

TEST(ParserExpression, CommaExpressionHoldsEveryValue)
{
    const auto parsed = parse_expression("a, b, c");
    ASSERT_TRUE(parsed.result);
    const auto& comma = std::get<ostrel::ast::expression::CommaExpression>(*parsed.result->value);
    // Three values give two pairs, as the last value is kept apart. The commas of `a, b, c` are
    // tokens 1 and 3.
    ASSERT_EQ(comma.values.items.size(), 2u);
    EXPECT_EQ(comma.values.items[0].second, &parsed.lexed.tokens[1].token);
    EXPECT_EQ(comma.values.items[1].second, &parsed.lexed.tokens[3].token);
    EXPECT_EQ(std::get<ostrel::ast::expression::VarExpression>(*comma.values.last_item).name.value, "c");
}

TEST(ParserExpression, LiteralsAndOperatorTokens)
{
    const auto hex = parse_expression("0x1F");
    ASSERT_TRUE(hex.result);
    const auto& literal = std::get<ostrel::ast::expression::LiteralExpression>(*hex.result->value);
    // The value is converted, 1 * 16 + 15 = 31, and the base is kept beside it, so the notation
    // isn't lost.
    EXPECT_EQ(
        literal.literal,
        (ostrel::token::LiteralToken{ostrel::token::IntLiteral{31, ostrel::token::LiteralBase::Hexadecimal}})
    );
    EXPECT_EQ(literal.token, &hex.lexed.tokens[0].token);

    const auto slot = parse_expression("a <- b");
    ASSERT_TRUE(slot.result);
    const auto& new_slot = std::get<ostrel::ast::expression::BinaryExpression>(*slot.result->value);
    EXPECT_EQ(new_slot.operator_.kind, ostrel::ast::operator_::BinaryOperatorKind::NewSlot);
    // `<-` arrives from the lexer as two tokens, `<` at 1 and `-` at 2, and the parser joins them;
    // `first` and `last` mark both ends.
    EXPECT_EQ(new_slot.operator_.first, &slot.lexed.tokens[1].token);
    EXPECT_EQ(new_slot.operator_.last, &slot.lexed.tokens[2].token);

    const auto shift = parse_expression("a >>> b");
    ASSERT_TRUE(shift.result);
    const auto& unsigned_shift = std::get<ostrel::ast::expression::BinaryExpression>(*shift.result->value);
    EXPECT_EQ(unsigned_shift.operator_.kind, ostrel::ast::operator_::BinaryOperatorKind::UnsignedShiftRight);
    // All three `>` tokens must be returned in order, the middle one included.
    EXPECT_EQ(
        ostrel::ast::operator_::tokens(unsigned_shift.operator_),
        (std::array<const ostrel::token::Token*, 3>{
            &shift.lexed.tokens[1].token, &shift.lexed.tokens[2].token, &shift.lexed.tokens[3].token})
    );
}

TEST(ParserExpression, Precedences)
{
    using ostrel::ast::operator_::BinaryOperatorKind;
    using ostrel::ast::operator_::precedence;
    // A higher number binds tighter, and these are the numbers that the minimum passed to the
    // parser is compared with. Changing one changes both how expressions group and where limited
    // parses stop.
    EXPECT_EQ(precedence(BinaryOperatorKind::NewSlot), 2);
    EXPECT_EQ(precedence(BinaryOperatorKind::LogicalOr), 4);
    EXPECT_EQ(precedence(BinaryOperatorKind::Instanceof), 5);
    EXPECT_EQ(precedence(BinaryOperatorKind::BitwiseOr), 6);
    EXPECT_EQ(precedence(BinaryOperatorKind::BitwiseXor), 7);
    EXPECT_EQ(precedence(BinaryOperatorKind::BitwiseAnd), 8);
    EXPECT_EQ(precedence(BinaryOperatorKind::NotEqual), 9);
    EXPECT_EQ(precedence(BinaryOperatorKind::ThreeWay), 10);
    EXPECT_EQ(precedence(BinaryOperatorKind::UnsignedShiftRight), 11);
    EXPECT_EQ(precedence(BinaryOperatorKind::Subtract), 12);
    EXPECT_EQ(precedence(BinaryOperatorKind::Modulo), 13);
}

struct ErrorCase
{
    std::string_view source;
    ParseErrorKind kind;
    // Index of the offending token; it equals the token count when the text ends too soon, as with
    // `a +`, where it is 2.
    std::size_t token_index;
    // Empty means that the error must carry no context at all, not that the context is ignored.
    std::optional<ContextType> context;
    // Fatal unless a case says otherwise; the exceptions are texts whose very first token can't
    // start an expression.
    bool is_fatal = true;
};

void expect_errors(std::initializer_list<ErrorCase> cases)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.source);
        const auto parsed = parse_expression(c.source);
        // The streamed part runs only if the parse unexpectedly succeeded, so the value exists
        // when it is printed.
        ASSERT_FALSE(parsed.result.has_value())
            << "parsed as " << Printer(parsed.lexed.source).expression(*parsed.result->value);
        const auto& error = parsed.result.error();
        // Only the kind is compared here. A wrong terminal of the same kind would pass, and the
        // message is just printed on a mismatch.
        EXPECT_EQ(error.ty.kind, c.kind) << ostrel::parser::error::message(error.ty);
        EXPECT_EQ(error.token_index, c.token_index);
        EXPECT_EQ(error.is_fatal, c.is_fatal);
        ASSERT_EQ(error.context.has_value(), c.context.has_value());
        if (c.context)
        {
            EXPECT_EQ(error.context->ty, *c.context) << ostrel::parser::context::text(error.context->ty);
        }
    }
}

TEST(ParserExpression, Errors)
{
    // An error counts as fatal once something has been read: `+x` fails at 0 and is not fatal, a
    // lone `-` fails at 1 and is. In `<1, 2>` the second component takes `>` as a comparison, so
    // the missing value is reported at 5, past the last token. `a > > b` fails at 2 because a
    // shift needs its `>` tokens side by side.
    expect_errors({
        {"+x", ParseErrorKind::ExpectedValue, 0, std::nullopt, false},
        {";", ParseErrorKind::ExpectedValue, 0, std::nullopt, false},
        {"a +", ParseErrorKind::ExpectedValue, 2, ContextType::Expression},
        {"(1 + )", ParseErrorKind::ExpectedValue, 3, ContextType::Expression},
        {"a, b,", ParseErrorKind::ExpectedValue, 4, ContextType::Expression},
        {"obj.", ParseErrorKind::ExpectedIdentifier, 2, ContextType::Expression},
        {"::5", ParseErrorKind::ExpectedIdentifier, 1, std::nullopt},
        {"a ? b", ParseErrorKind::ExpectedTerminal, 3, ContextType::Expression},
        {"delegate a b", ParseErrorKind::ExpectedTerminal, 2, std::nullopt},
        {"<1, 2>", ParseErrorKind::ExpectedValue, 5, ContextType::Expression},
        {"<1 2, 3>", ParseErrorKind::ExpectedTerminal, 2, ContextType::VectorLiteral},
        {"<1, 2, 3", ParseErrorKind::ExpectedTerminal, 6, ContextType::VectorLiteral},
        {"@ x", ParseErrorKind::ExpectedTerminal, 1, ContextType::LambdaLiteral},
        {"expect int x", ParseErrorKind::ExpectedTerminal, 2, std::nullopt},
        {"expect (x)", ParseErrorKind::ExpectedType, 1, std::nullopt},
        {"(a b)", ParseErrorKind::ExpectedTerminal, 2, ContextType::Expression},
        {"a[b c]", ParseErrorKind::ExpectedTerminal, 3, ContextType::Expression},
        {"f(a b c d ;)", ParseErrorKind::ExpectedValue, 6, ContextType::ArgumentList},
        {"a > > b", ParseErrorKind::ExpectedValue, 2, ContextType::Expression},
        {"f() { 5 }", ParseErrorKind::ExpectedTableSlot, 4, ContextType::TableLiteral},
        {"a ?", ParseErrorKind::ExpectedValue, 2, ContextType::Expression},
        {"a ? b :", ParseErrorKind::ExpectedValue, 4, ContextType::Expression},
        {"()", ParseErrorKind::ExpectedValue, 1, ContextType::Expression},
        {"a[]", ParseErrorKind::ExpectedValue, 2, ContextType::Expression},
        {"-", ParseErrorKind::ExpectedValue, 1, std::nullopt},
        {"delegate a :", ParseErrorKind::ExpectedValue, 3, std::nullopt},
        {"function x", ParseErrorKind::ExpectedTerminal, 1, ContextType::FunctionLiteral},
        {"int function x", ParseErrorKind::ExpectedTerminal, 2, ContextType::FunctionLiteral},
        {"class x", ParseErrorKind::ExpectedTerminal, 1, ContextType::ClassLiteral},
        {"@(a b c) 1", ParseErrorKind::ExpectedTerminal, 4, ContextType::ParameterList},
        {"@(a) ", ParseErrorKind::ExpectedValue, 4, ContextType::LambdaLiteral},
    });
}

// Compares token addresses, so a token that is lost, stored twice or attached in the wrong order
// makes the lists differ, even if another token has the same spelling.
TEST(ParserExpression, TokensRoundTrip)
{
    // Between them these texts use the operators, literals, postfix forms and type forms. The
    // table has only property and JSON slots, since the collector gives no more than the separator
    // for other slots.
    const std::string_view sources[] = {
        "a = b <- c += d -= e *= f /= g %= h",
        "a || b && c | d ^ e & f == g != h < i <= j > k >= l <=> m << n >> o >>> p + q - r * s / t % u",
        "a in b instanceof c",
        "-a + !b + ~c + typeof d + clone e + delete f + ++g + --h + i++ + j--",
        "(a, b), c ? d : e",
        "::a.b.constructor[c](d, e,) { f = 1, \"g\": 2, ... }",
        "[1, 'c', 1.5, \"s\", @\"v\", $\"d\", ...]",
        "<x, y, z>",
        "delegate p : v",
        "expect table<string, array<int>,> ornull&(x)",
        "@(a) a",
        "int[3] functionref(int, string) ornull function() {}",
        "class {}",
    };
    for (const auto source : sources)
    {
        SCOPED_TRACE(source);
        const auto parsed = parse_expression(source);
        ASSERT_TRUE(parsed.result.has_value())
            << ostrel::parser::error::message(parsed.result.error().ty) << " at " << parsed.result.error().token_index;
        TokenCollector collector;
        collector.expression(*parsed.result->value);
        std::vector<const ostrel::token::Token*> expected;
        for (const auto& item : parsed.lexed.tokens)
        {
            expected.push_back(&item.token);
        }
        // The expected list starts with every token, and what the collector leaves out is then
        // removed. This test must come before the `{}` one: `class {}` also ends in `{}` but has
        // only 3 tokens, and taking 4 away would wrap round.
        if (source.starts_with("class"))
        {
            // Drops `{` and `}`, leaving the keyword.
            expected.resize(expected.size() - 2);
        }
        else if (source.ends_with("{}"))
        {
            // Drops `(`, `)`, `{` and `}` of the parameterless function, so the list ends at
            // `function`.
            expected.resize(expected.size() - 4);
        }
        else if (source.starts_with("@("))
        {
            // Removes the parameter: in `@(a) a` the tokens are `@` 0, `(` 1, `a` 2, `)` 3 and `a`
            // 4. The index fits a lambda with exactly one parameter token.
            expected.erase(expected.begin() + 2);
        }
        EXPECT_EQ(collector.tokens, expected);
    }
}

} // namespace

namespace
{

TEST(ParserExpression, StandardDialectReadsDialectKeywordsAsNames)
{
    struct Case
    {
        std::string_view source;
        std::string_view tree;
    };

    // `expect` is an ordinary name here, so `expect(x)` is a call, whereas the Extended dialect
    // reads a type after the word and fails at the parenthesis.
    const Case cases[] = {
        {"expect(x)", "(call expect x)"},
        {"wait + thread", "(+ wait thread)"},
        {"local function() {}", "(function local)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.source);
        // The dialect is given twice, to the lexer here and to the token list below, and both must
        // be the same. `lexed` also has to stay alive while the tree is printed.
        const auto lexed = lex(c.source, ostrel::Dialect::Standard);
        const auto read = ostrel::parser::expression::expression(
            ostrel::parser::token_list::make(lexed.tokens, ostrel::Dialect::Standard), 0
        );
        ASSERT_TRUE(read.has_value()) << ostrel::parser::error::message(read.error().ty);
        EXPECT_EQ(Printer(lexed.source).expression(*read->value), c.tree);
        EXPECT_TRUE(read->rest.is_ended());
    }
}

} // namespace
