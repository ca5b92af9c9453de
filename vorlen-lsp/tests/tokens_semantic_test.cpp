/*
 * Follows highlighting from source text to the encoded semantic tokens. Lexing gives tokens that
 * are either fixed in type or plain identifiers. Preparation combines them with the semantic model
 * and collects the global names still to be looked up, and the last step takes the kinds of those
 * names and the target machines to produce the relative encoding. Helpers turn each stage back
 * into readable strings, so most cases are tables of text and expected result. Tests with
 * hand-made tokens and models cover states that are awkward to reach from source text.
 */
#include "ostrel/lexer/lexer.hpp"
#include "tarnwick_lsp/document_analysis.hpp"
#include "tarnwick_lsp/position.hpp"
#include "tarnwick_lsp/tokens.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace
{

namespace tokens = tarnwick_lsp::tokens;
using tarnwick_lsp::conditional::VmTargets;
using tarnwick_lsp::semantic::DeclarationKind;
using tokens::SemanticToken;
using tokens::TokenType;

// Ranges are half-open byte offsets, while `substr` wants a length, hence the subtraction.
std::string_view slice(std::string_view text, ostrel::Range range)
{
    return text.substr(range.start, range.end - range.start);
}

// Each highlighted token of a text as "text:type", blank-separated; identifiers as "text:id".
std::string lexical(std::string_view text)
{
    // The extended dialect matters to the results: the cases expect `thread` and `wait` to be
    // keywords.
    const auto tokenized = ostrel::lexer::tokenize_partial(text, ostrel::Dialect::Extended);
    std::string out;
    for (const auto& region : tokenized.regions)
    {
        for (const auto& item : region.tokens)
        {
            // Punctuation such as brackets, commas and dots has no highlighted form and comes back
            // empty.
            const auto token = tokens::lexical_token(item.token);
            if (!token)
            {
                continue;
            }
            // A token holds one of two alternatives. Only the fixed one knows its type here; an
            // identifier's type depends on the model and the workspace.
            if (const auto* fixed = std::get_if<tokens::FixedToken>(&*token))
            {
                out.append(slice(text, fixed->range))
                    .append(":")
                    .append(tokens::token_type_names[static_cast<std::size_t>(fixed->token_type)]);
            }
            else
            {
                out.append(slice(text, std::get<tokens::IdentifierToken>(*token).range)).append(":id");
            }
            out += ' ';
        }
    }
    // Removes the blank after the last token. The check is needed because `pop_back` on an empty
    // string is undefined, and a text of punctuation alone leaves the string empty.
    if (!out.empty())
    {
        out.pop_back();
    }
    return out;
}

// The workspace names a test knows, with the kind of their declarations.
using KnownKinds = std::map<std::string, DeclarationKind, std::less<>>;

// The kinds of the prepared global names in a workspace that knows `known`.
std::vector<std::optional<DeclarationKind>> kinds_of(const tokens::PreparedTokens& prepared, const KnownKinds& known)
{
    // The result runs parallel to `global_names`: entry i answers name i. An unknown name still
    // adds an empty entry, since leaving it out would shift the answers of the names after it.
    std::vector<std::optional<DeclarationKind>> kinds;
    for (const std::string& name : prepared.global_names)
    {
        const auto found = known.find(name);
        kinds.push_back(found == known.end() ? std::nullopt : std::optional(found->second));
    }
    return kinds;
}

// The tokens as a request makes them from the stored lexical tokens and model.
std::vector<SemanticToken> encoded_tokens(
    std::string_view text,
    std::span<const tokens::LexicalToken> lexical,
    const tarnwick_lsp::semantic::SemanticDocument& model,
    VmTargets targets,
    const KnownKinds& known = {}
)
{
    // Preparation sees neither the targets nor the known names. The kinds must be built from this
    // same prepared value, because they are matched to its names by position.
    const auto prepared = tokens::prepare_tokens(text, lexical, model);
    return tokens::semantic_tokens(prepared, text, model, targets, kinds_of(prepared, known));
}

// Takes the lexical tokens and the model from one analysis of the text, so that their offsets
// agree.
std::vector<SemanticToken> semantic_tokens_of(std::string_view text, VmTargets targets, const KnownKinds& known = {})
{
    const auto analysis = tarnwick_lsp::analyze_document(text);
    return encoded_tokens(text, analysis.lexical_tokens, analysis.semantic, targets, known);
}

// The encoded tokens decoded back to their text: "text:type" with "+modifiers" when there are any.
std::string decoded(std::string_view text, const std::vector<SemanticToken>& encoded)
{
    std::string out;
    std::uint32_t line = 0;
    std::uint32_t character = 0;
    for (const SemanticToken& token : encoded)
    {
        // A start is relative to the previous token's start on the same line, and counts from
        // column 0 once the line changes. After a token at column 6, {0, 2} means column 8, while
        // {1, 2} means column 2 of the next line.
        character = token.delta_line == 0 ? character + token.delta_start : token.delta_start;
        line += token.delta_line;
        // Encoded columns count UTF-16 units, and `offset_at` turns them into byte offsets for
        // slicing the text.
        const auto start = tarnwick_lsp::offset_at(text, line, character);
        const auto end = tarnwick_lsp::offset_at(text, line, character + token.length);
        if (!start || !end)
        {
            // Replaces the whole result, so a position outside the text shows up as a failed
            // comparison and an empty optional is never dereferenced.
            return "bad position";
        }
        out.append(text.substr(*start, *end - *start))
            .append(":")
            .append(tokens::token_type_names[static_cast<std::size_t>(token.token_type)]);
        // The modifiers print as one decimal number of combined bits: 1 marks a declaration and 2
        // a constant, so a constant's declaration shows "+3" and its use "+2".
        if (token.token_modifiers != 0)
        {
            out += "+" + std::to_string(token.token_modifiers);
        }
        out += ' ';
    }
    if (!out.empty())
    {
        out.pop_back();
    }
    return out;
}

TEST(LexicalTokens, ClassifiesEachKindOfToken)
{
    struct Case
    {
        std::string_view name;
        std::string_view text;
        std::string_view expected;
    };

    // The expected strings list what survives: `a(b, c.d)[0]; {}` keeps four identifiers and a
    // number. `<-` arrives as `<` and `-`, two operators, whereas `<=>` stays one. A string token
    // includes its quotes and any `@` or `$` prefix.
    const Case cases[] = {
        {"definition", "local x = 1", "local:keyword x:id =:operator 1:number"},
        {"dialect keywords", "thread f()\nwait 0.5", "thread:keyword f:id wait:keyword 0.5:number"},
        {"punctuation gives nothing", "a(b, c.d)[0]; {}", "a:id b:id c:id d:id 0:number"},
        {"double colon and ellipsis", "::g(...)", "g:id"},
        {"attribute brackets", "</ x = 1 />", "</:operator x:id =:operator 1:number />:operator"},
        {"new slot is two tokens", "t.x <- 1", "t:id x:id <:operator -:operator 1:number"},
        {"strings and chars",
         "f(\"s\", @\"v\", $\"d\", 'c')",
         "f:id \"s\":string @\"v\":string $\"d\":string 'c':string"},
        {"numbers",
         "x = 0x1F + 1.5e3 + 017",
         "x:id =:operator 0x1F:number +:operator 1.5e3:number +:operator 017:number"},
        {"words that are not keywords", "this null true", "this:id null:id true:id"},
        {"comments are no tokens", "// c\n/* d */ x # e\n", "x:id"},
        {"operators",
         "a <=> b != !c ? @(x) x : ~d",
         "a:id <=>:operator b:id !=:operator !:operator c:id ?:operator "
         "@:operator x:id x:id ~:operator d:id"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lexical(c.text), c.expected);
    }
}

TEST(LexicalTokens, EmptyTokensGiveNothing)
{
    // A token at the end of the input covers no text, so there is nothing to highlight.
    ostrel::token::Token end_of_input{ostrel::token::EmptyToken{}, {4, 4}};
    EXPECT_FALSE(tokens::lexical_token(end_of_input).has_value());
    // An identifier is dropped as well when it is empty, although its kind would otherwise give an
    // identifier token.
    ostrel::token::Token empty_identifier{ostrel::token::IdentifierToken{""}, {2, 2}};
    EXPECT_FALSE(tokens::lexical_token(empty_identifier).has_value());
}

TEST(SemanticTokens, TypesIdentifiersByTheModelAndTheLookup)
{
    struct Case
    {
        std::string_view name;
        std::string_view text;
        std::string_view expected;
    };

    // A name that nothing can type leaves no token at all: `foo` and the `a` of `a.b` vanish,
    // while `b` still counts as a property. In `x <- MAX` only the operators and the known
    // constant remain. The string that spans two lines is left out too, but the names around it
    // are kept.
    const Case cases[] = {
        {"local definition", "local x = 1", "local:keyword x:variable+1 =:operator 1:number"},
        {"constant and its use",
         "const C = 1\nlocal y = C",
         "const:keyword C:variable+3 =:operator 1:number "
         "local:keyword y:variable+1 =:operator C:variable+2"},
        {"workspace function", "Foo()", "Foo:function"},
        {"workspace constant", "x <- MAX", "<:operator -:operator MAX:variable+2"},
        {"built-in type name", "local t = int", "local:keyword t:variable+1 =:operator int:type"},
        {"unknown global", "foo()", ""},
        {"unresolved member", "a.b", "b:property"},
        {"function and parameter",
         "void function F(int p) { return p }",
         "void:type function:keyword F:function+1 int:type p:parameter+1 return:keyword p:parameter"},
        {"class, method and field",
         "class C { v = 1; function M() {} }",
         "class:keyword C:class+1 v:property+1 =:operator 1:number function:keyword M:method+1"},
        // Enum entries are not declarations of the model.
        {"enum and struct",
         "enum E { A }\nstruct S { int f }",
         "enum:keyword E:enum+1 struct:keyword S:struct+1 int:type f:property+1"},
        // A named type written in a type is a reference without a target: only the lookup can type it.
        {"typedef", "typedef T int\nT t", "typedef:keyword T:type+1 int:type t:variable+1"},
        {"multi-line string", "local s = @\"a\nb\"\ns", "local:keyword s:variable+1 =:operator s:variable"},
    };
    // Every case shares these names, but only texts that spell `Foo` or `MAX` are affected. Lookup
    // is case-sensitive, so `foo` stays unknown.
    const KnownKinds known{{"Foo", DeclarationKind::Function}, {"MAX", DeclarationKind::Const}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            decoded(c.text, semantic_tokens_of(c.text, tarnwick_lsp::conditional::all_machines, known)), c.expected
        );
    }
}

TEST(SemanticTokens, LookupKindWinsOverBuiltInTypeName)
{
    const std::string_view text = "x = int";
    // Without this entry `int` would be typed as a built-in type. The unknown `x` gives no token,
    // so the expected text starts at the operator.
    const KnownKinds known{{"int", DeclarationKind::Class}};
    EXPECT_EQ(
        decoded(text, semantic_tokens_of(text, tarnwick_lsp::conditional::all_machines, known)), "=:operator int:class"
    );
}

TEST(SemanticTokens, EncodesRelativeToThePreviousToken)
{
    const std::string_view text = "local x = 1\n  x";
    // The fields are line delta, start delta, length, type and modifiers. The first line has its
    // tokens at columns 0, 6, 8 and 10, giving deltas 0, 6, 2 and 2. The last token moves down one
    // line, so its 2 is a plain column.
    const std::vector<SemanticToken> expected{
        {0, 0, 5, TokenType::Keyword, 0},
        {0, 6, 1, TokenType::Variable, 1},
        {0, 2, 1, TokenType::Operator, 0},
        {0, 2, 1, TokenType::Number, 0},
        {1, 2, 1, TokenType::Variable, 0},
    };
    EXPECT_EQ(semantic_tokens_of(text, tarnwick_lsp::conditional::all_machines, KnownKinds{}), expected);
}

TEST(SemanticTokens, LengthsAndColumnsCountUtf16Units)
{
    // é is one unit, the emoji two: the string is 5 units long and the number after it starts at column 18.
    const std::string_view text = "local s = \"\xC3\xA9\xF0\x9F\x98\x80\" + 1";
    const auto encoded = semantic_tokens_of(text, tarnwick_lsp::conditional::all_machines, KnownKinds{});
    ASSERT_EQ(encoded.size(), 6U);
    // The string starts at column 10, two after the `=`. Its length is two quotes, one unit for é
    // and two for the emoji, which makes 5; counted in bytes it would be 8.
    EXPECT_EQ(encoded[3], (SemanticToken{0, 2, 5, TokenType::String, 0}));
    // The distance is from the string's start to the `+`, column 10 to 16, so the five units and
    // the blank are both part of it.
    EXPECT_EQ(encoded[4], (SemanticToken{0, 6, 1, TokenType::Operator, 0}));
    EXPECT_EQ(encoded[5], (SemanticToken{0, 2, 1, TokenType::Number, 0}));
}

TEST(SemanticTokens, InactiveBranchesBecomeCommentLines)
{
    const std::string_view text = "#if CLIENT\n"
                                  "  local x = 1  \n"
                                  "\n"
                                  "\tx++\n"
                                  "#endif\n"
                                  "local y = 2\n";
    const KnownKinds known;
    // For the server the client branch is inactive. Each of its lines becomes one comment token
    // without the surrounding blanks, the empty line gives none, and the ordinary tokens inside
    // the branch disappear. The directive lines themselves produce nothing.
    EXPECT_EQ(
        decoded(text, semantic_tokens_of(text, tarnwick_lsp::conditional::server, known)),
        "local x = 1:comment x++:comment local:keyword y:variable+1 =:operator 2:number"
    );
    // The same text for the client keeps the branch's ordinary tokens, and the second `x` is a use
    // without the declaration bit.
    EXPECT_EQ(
        decoded(text, semantic_tokens_of(text, tarnwick_lsp::conditional::client, known)),
        "local:keyword x:variable+1 =:operator 1:number x:variable ++:operator "
        "local:keyword y:variable+1 =:operator 2:number"
    );
}

// Hand-made token lists and models reach the encoding's edge cases directly.
TEST(SemanticTokens, SkipsOverlappingEmptyAndMultiLineTokens)
{
    using tokens::FixedToken;
    const std::string_view text = "abcdef\nghij";
    // The keyword at {0, 4} is kept, so {2, 5} overlaps it and is dropped. The dropped token does
    // not block {4, 6}, which starts exactly where the keyword ends. {5, 9} overlaps that number
    // and also crosses the line break at 6, and {8, 8} is empty. The second line starts at offset
    // 7, which puts {9, 11} at column 2.
    const std::vector<tokens::LexicalToken> lexical{
        FixedToken{TokenType::Keyword, {0, 4}},
        FixedToken{TokenType::Operator, {2, 5}},
        FixedToken{TokenType::Number, {4, 6}},
        FixedToken{TokenType::String, {5, 9}},
        FixedToken{TokenType::Number, {8, 8}},
        FixedToken{TokenType::Operator, {9, 11}},
    };
    const std::vector<SemanticToken> expected{
        {0, 0, 4, TokenType::Keyword, 0},
        {0, 4, 2, TokenType::Number, 0},
        {1, 2, 2, TokenType::Operator, 0},
    };
    EXPECT_EQ(encoded_tokens(text, lexical, {}, tarnwick_lsp::conditional::all_machines), expected);
}

TEST(SemanticTokens, MapsKeepTheFirstEntryAndSkipUnknownTargets)
{
    namespace semantic = tarnwick_lsp::semantic;
    const std::string_view text = "a b c d";
    semantic::SemanticDocument model;
    // Both declarations have the same range. The class is added first and must win over the enum.
    for (const DeclarationKind kind : {DeclarationKind::Class, DeclarationKind::Enum})
    {
        semantic::OwnedDeclaration declaration;
        declaration.name = semantic::InternedName("a");
        declaration.kind = kind;
        declaration.range = {0, 1};
        model.declarations.push_back(declaration);
    }
    // A reference whose target no declaration has gives nothing, so the member map decides `b`.
    model.references.push_back({semantic::InternedName("b"), {2, 3}, ostrel::Range{40, 41}});
    model.member_references.push_back({semantic::InternedName("b"), {}, {2, 3}, false});
    // A reference to `a` types `c` like `a`, without the declaration bit.
    model.references.push_back({semantic::InternedName("c"), {4, 5}, ostrel::Range{0, 1}});
    // A second reference at the same place, this one without a target, must not displace the type
    // that the first one gives.
    model.references.push_back({semantic::InternedName("c"), {4, 5}, std::nullopt});
    // Without a target or a member reference, only the kind supplied by the workspace can type
    // `d`.
    model.references.push_back({semantic::InternedName("d"), {6, 7}, std::nullopt});
    const std::vector<tokens::LexicalToken> lexical{
        tokens::IdentifierToken{{0, 1}},
        tokens::IdentifierToken{{2, 3}},
        tokens::IdentifierToken{{4, 5}},
        tokens::IdentifierToken{{6, 7}},
    };
    // The one known name is `d`, so the other three results have to come from the model alone.
    const auto encoded =
        encoded_tokens(text, lexical, model, tarnwick_lsp::conditional::all_machines, {{"d", DeclarationKind::Struct}});
    EXPECT_EQ(decoded(text, encoded), "a:class+1 b:property c:class d:struct");
}

TEST(SemanticTokens, PreparedTokensAnswerForEachWorkspace)
{
    namespace semantic = tarnwick_lsp::semantic;
    // The references below carry names that differ from the letter at their range, such as "x" at
    // the place of `a`. This shows that the workspace is asked for the reference's name, not for
    // the spelled text.
    const std::string_view text = "a b c d e";
    semantic::SemanticDocument model;
    semantic::OwnedDeclaration declaration;
    declaration.name = semantic::InternedName("e");
    declaration.kind = DeclarationKind::Class;
    declaration.range = {8, 9};
    model.declarations.push_back(declaration);
    // `a`: a global name, else its member reference.
    model.references.push_back({semantic::InternedName("x"), {0, 1}, std::nullopt});
    model.member_references.push_back({semantic::InternedName("a"), {}, {0, 1}, false});
    // `b`: a global name, else a built-in type name.
    model.references.push_back({semantic::InternedName("y"), {2, 3}, std::nullopt});
    model.references.push_back({semantic::InternedName("int"), {2, 3}, std::nullopt});
    // `c`: a global name, else the declaration its second reference targets.
    model.references.push_back({semantic::InternedName("z"), {4, 5}, std::nullopt});
    model.references.push_back({semantic::InternedName("e"), {4, 5}, ostrel::Range{8, 9}});
    // `d`: a global name alone.
    model.references.push_back({semantic::InternedName("w"), {6, 7}, std::nullopt});
    std::vector<tokens::LexicalToken> lexical;
    // The identifiers sit at the even offsets 0 to 8, each one byte long with a blank between
    // them.
    for (std::uint32_t start = 0; start < text.size(); start += 2)
    {
        lexical.push_back(tokens::IdentifierToken{{start, start + 1}});
    }
    // Prepared once and then reused for every case, so an answer for one workspace must not alter
    // the tokens for the next.
    const auto prepared = tokens::prepare_tokens(text, lexical, model);

    struct Case
    {
        KnownKinds known;
        std::string_view expected;
    };

    // With nothing known, `a`, `b` and `c` use their fallbacks and `d` drops out. With the four
    // names known, the lookup wins for each of them, and the constant `d` gets modifier 2. In the
    // last case a workspace struct named "int" beats the built-in type. `e` is typed by its own
    // declaration throughout.
    const Case cases[] = {
        {{}, "a:property b:type c:class e:class+1"},
        {{{"x", DeclarationKind::Function},
          {"y", DeclarationKind::Enum},
          {"z", DeclarationKind::Function},
          {"w", DeclarationKind::Const}},
         "a:function b:enum c:function d:variable+2 e:class+1"},
        {{{"int", DeclarationKind::Struct}}, "a:property b:struct c:class e:class+1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        const auto all = tarnwick_lsp::conditional::all_machines;
        // The kinds are built anew for each workspace, in the order of the names in `prepared`.
        EXPECT_EQ(
            decoded(text, tokens::semantic_tokens(prepared, text, model, all, kinds_of(prepared, c.known))), c.expected
        );
    }
}

TEST(SemanticTokens, EmptyInactiveRangeHoldsItsStart)
{
    namespace conditional = tarnwick_lsp::conditional;
    const std::string_view text = "ab cd";
    tarnwick_lsp::semantic::SemanticDocument model;
    // The range is empty and lies exactly where the second keyword starts.
    model.conditional_spans.push_back({{3, 3}, conditional::client});
    const std::vector<tokens::LexicalToken> lexical{
        tokens::FixedToken{TokenType::Keyword, {0, 2}},
        tokens::FixedToken{TokenType::Keyword, {3, 5}},
    };
    // The span is inactive for the server, and even without length it suppresses the token that
    // starts at 3. No comment token replaces it, as the range has no text.
    EXPECT_EQ(decoded(text, encoded_tokens(text, lexical, model, conditional::server)), "ab:keyword");
    // For the client the span is active, so both keywords stay.
    EXPECT_EQ(decoded(text, encoded_tokens(text, lexical, model, conditional::client)), "ab:keyword cd:keyword");
}

TEST(InactiveRanges, OnlyBranchesSharingNoMachine)
{
    using tarnwick_lsp::conditional::ConditionalSpan;
    namespace conditional = tarnwick_lsp::conditional;
    const std::vector<ConditionalSpan> spans{
        {{0, 10}, conditional::client},
        {{10, 20}, conditional::server | conditional::ui},
        {{20, 30}, conditional::no_machines},
    };
    // A span is inactive when its machines and the targets have none in common. The server shares
    // one with the middle span, which therefore stays active, and nothing can share one with
    // `no_machines`.
    EXPECT_EQ(tokens::inactive_ranges(spans, conditional::server), (std::vector<ostrel::Range>{{0, 10}, {20, 30}}));
    EXPECT_EQ(
        tokens::inactive_ranges(spans, conditional::client | conditional::ui), (std::vector<ostrel::Range>{{20, 30}})
    );
    // Targeting all machines reports no inactive range, not even the span that belongs to no
    // machine.
    EXPECT_TRUE(tokens::inactive_ranges(spans, conditional::all_machines).empty());
}

TEST(SemanticTokens, EveryDeclarationKindHasItsType)
{
    struct Case
    {
        DeclarationKind kind;
        TokenType type;
    };

    // Several kinds share a type: constructors and methods are both methods, and constants and
    // variables are both variables. In the encoded tokens a constant is told apart by its
    // modifier, not by its type.
    const Case cases[] = {
        {DeclarationKind::Function, TokenType::Function},
        {DeclarationKind::Constructor, TokenType::Method},
        {DeclarationKind::Class, TokenType::Class},
        {DeclarationKind::Const, TokenType::Variable},
        {DeclarationKind::Enum, TokenType::Enum},
        {DeclarationKind::Struct, TokenType::Struct},
        {DeclarationKind::Typedef, TokenType::Type},
        {DeclarationKind::Variable, TokenType::Variable},
        {DeclarationKind::Parameter, TokenType::Parameter},
        {DeclarationKind::Field, TokenType::Property},
        {DeclarationKind::Method, TokenType::Method},
    };
    for (const Case& c : cases)
    {
        // Names the failing row by the number of its kind, since the table has no text for its
        // rows.
        SCOPED_TRACE(static_cast<int>(c.kind));
        EXPECT_EQ(tokens::token_type_of(c.kind), c.type);
    }
}

} // namespace
