#pragma once

#include "ostrel/dialect.hpp"
#include "ostrel/range.hpp"
#include "ostrel/thin_vector.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace ostrel::token
{

// Keywords, then dialect keywords, then symbols. The symbols are in the order the lexer tries them,
// so a longer symbol precedes every symbol that is a prefix of it.
enum class TerminalToken : std::uint8_t
{
    Break,
    Case,
    Catch,
    Class,
    Clone,
    Continue,
    Const,
    Default,
    Delegate,
    Delete,
    Do,
    Else,
    Enum,
    Extends,
    For,
    Foreach,
    Function,
    If,
    In,
    Local,
    Return,
    Switch,
    Throw,
    Try,
    Typeof,
    While,
    Yield,
    Constructor,
    Instanceof,
    Static,
    DelayThread,
    Expect,
    FunctionRef,
    Global,
    GlobalizeAllFunctions,
    OrNull,
    Struct,
    Thread,
    Typedef,
    Untyped,
    WaitThread,
    WaitThreadSolo,
    Wait,
    ThreeWay,
    Ellipsis,
    NotEqual,
    Equal,
    LogicalOr,
    LogicalAnd,
    GreaterEqual,
    LessEqual,
    AddAssign,
    SubtractAssign,
    DivideAssign,
    MultiplyAssign,
    ModuloAssign,
    Increment,
    Decrement,
    DoubleColon,
    OpenAttributes,
    CloseAttributes,
    Not,
    Greater,
    Less,
    Add,
    Subtract,
    Divide,
    Multiply,
    Modulo,
    Assign,
    BitwiseAnd,
    BitwiseOr,
    BitwiseXor,
    BitwiseNot,
    OpenBrace,
    CloseBrace,
    OpenSquare,
    CloseSquare,
    OpenBracket,
    CloseBracket,
    Dot,
    Comma,
    Colon,
    Question,
    Semicolon,
    At,
};

inline constexpr std::size_t terminal_count = 86;
inline constexpr std::size_t first_dialect_keyword = 30;
inline constexpr std::size_t first_symbol = 43;

std::string_view as_str(TerminalToken terminal);

// True for keywords and dialect keywords: the token is spelled like an identifier.
bool is_identifier(TerminalToken terminal);

bool is_symbol(TerminalToken terminal);

// False exactly for the dialect keywords under the standard dialect.
bool is_supported(TerminalToken terminal, Dialect dialect);

enum class LiteralBase : std::uint8_t
{
    Decimal,
    Octal,
    Hexadecimal,
};

enum class StringKind : std::uint8_t
{
    Plain,    // "text", with backslash escapes
    Verbatim, // @"text", no escapes, a doubled quote continues it
    Dollar,   // $"text", read like a plain string
};

// The text between the quotes exactly as written; escapes are not decoded.
struct StringToken
{
    StringKind kind = StringKind::Plain;
    std::string_view text;

    friend bool operator==(const StringToken&, const StringToken&) = default;
};

struct IntLiteral
{
    std::int64_t value = 0;
    LiteralBase base = LiteralBase::Decimal;

    friend bool operator==(const IntLiteral&, const IntLiteral&) = default;
};

// The text between the single quotes, as written.
struct CharLiteral
{
    std::string_view text;

    friend bool operator==(const CharLiteral&, const CharLiteral&) = default;
};

struct FloatLiteral
{
    double value = 0.0;

    friend bool operator==(const FloatLiteral&, const FloatLiteral&) = default;
};

using LiteralToken = std::variant<IntLiteral, CharLiteral, FloatLiteral, StringToken>;

// The end-of-input token that carries the comments after the last real token.
struct EmptyToken
{
    friend bool operator==(const EmptyToken&, const EmptyToken&) = default;
};

struct IdentifierToken
{
    std::string_view text;

    friend bool operator==(const IdentifierToken&, const IdentifierToken&) = default;
};

using TokenType = std::variant<EmptyToken, TerminalToken, LiteralToken, IdentifierToken>;

// "an integer literal", "a float literal", ...
std::string_view describe(const LiteralToken& literal);

// "`(`", "`foo`", "a float literal", "<empty>": the texts error messages name tokens by.
std::string to_string(const TokenType& type);

enum class CommentKind : std::uint8_t
{
    MultiLine,   // /* text */
    SingleLine,  // // text
    ScriptStyle, // # text
};

// The comment's text without its delimiters.
struct Comment
{
    CommentKind kind = CommentKind::SingleLine;
    std::string_view text;

    friend bool operator==(const Comment&, const Comment&) = default;
};

// The comments standing on one source line; empty for a blank line.
struct TokenLine
{
    thin_vector::ThinVector<Comment> comments;

    friend bool operator==(const TokenLine&, const TokenLine&) = default;
};

// What a token carries besides itself; held apart, as most tokens carry nothing.
struct TokenTrivia
{
    // One entry for each line break between the end of the previous token's line and this token.
    thin_vector::ThinVector<TokenLine> before_lines;
    // Comments on this token's own line, in front of it.
    thin_vector::ThinVector<Comment> comments;
    // When a line break follows the token: the comments between it and that break.
    TokenLine new_line;

    bool empty() const
    {
        return before_lines.empty() && comments.empty() && new_line.comments.empty();
    }
};

enum class TokenKind : std::uint8_t
{
    Empty,
    Terminal,
    Integer,
    Character,
    Float,
    String,
    Identifier,
};

// The largest source a token can lie in: offsets and lengths are held in 32 bits.
inline constexpr std::size_t max_source_size = 0xFFFF'FFFFU;

// One token in 32 bytes or less: its type in a byte or two, its number or a pointer to its text in the source (which
// must outlive it), its place as 32-bit offsets, and its comments and line breaks behind one pointer that is null
// for most tokens.
class Token
{
public:
    Token() = default;

    // For a type with a text (identifier, string, character) the range's end follows from the text.
    Token(const TokenType& type, Range range)
    {
        assign(type, range);
    }

    Token(const Token& other)
        : value_(other.value_)
        , trivia_(other.trivia_ ? std::make_unique<TokenTrivia>(*other.trivia_) : nullptr)
        , start_(other.start_)
        , length_(other.length_)
        , kind_(other.kind_)
        , detail_(other.detail_)
        , ends_line_(other.ends_line_)
    {
    }

    Token(Token&&) noexcept = default;

    Token& operator=(const Token& other)
    {
        Token copy(other);
        *this = std::move(copy);
        return *this;
    }

    Token& operator=(Token&&) noexcept = default;
    ~Token() = default;

    void assign(const TokenType& type, Range range);

    TokenKind kind() const
    {
        return kind_;
    }

    // The token's type; its texts view into the source.
    TokenType ty() const;

    Range range() const
    {
        return {start_, start_ + extent()};
    }

    // True when the token is the terminal.
    bool is(TerminalToken terminal) const
    {
        return kind_ == TokenKind::Terminal && detail_ == static_cast<std::uint8_t>(terminal);
    }

    // The terminal, when the token is one.
    std::optional<TerminalToken> terminal() const
    {
        return kind_ == TokenKind::Terminal ? std::optional(static_cast<TerminalToken>(detail_)) : std::nullopt;
    }

    // The identifier, when the token is one.
    std::optional<IdentifierToken> identifier() const
    {
        return kind_ == TokenKind::Identifier ? std::optional(IdentifierToken{text()}) : std::nullopt;
    }

    // The literal, when the token is one.
    std::optional<LiteralToken> literal() const;

    const thin_vector::ThinVector<TokenLine>& before_lines() const
    {
        return trivia().before_lines;
    }

    const thin_vector::ThinVector<Comment>& comments() const
    {
        return trivia().comments;
    }

    // Present when a line break follows the token.
    const TokenLine* new_line() const
    {
        return ends_line_ ? &trivia().new_line : nullptr;
    }

    void set_before_lines(thin_vector::ThinVector<TokenLine> lines);
    void set_comments(thin_vector::ThinVector<Comment> comments);
    // Ends the token's line with the comments before the break, or leaves it on its line.
    void set_new_line(std::optional<TokenLine> line);

private:
    static const TokenTrivia no_trivia;

    union Value
    {
        const char* text;
        std::int64_t integer;
        double real;
    };

    const TokenTrivia& trivia() const
    {
        return trivia_ ? *trivia_ : no_trivia;
    }

    TokenTrivia& own_trivia();
    void drop_empty_trivia();

    // The identifier's, string's or character's text.
    std::string_view text() const
    {
        return {value_.text, length_};
    }

    // The source bytes the token covers.
    std::size_t extent() const;

    Value value_{.text = nullptr};
    std::unique_ptr<TokenTrivia> trivia_;
    std::uint32_t start_ = 0;
    // The text's length for a token with one, otherwise the bytes the token covers.
    std::uint32_t length_ = 0;
    TokenKind kind_ = TokenKind::Empty;
    // The terminal, the string's kind or the integer's base.
    std::uint8_t detail_ = 0;
    bool ends_line_ = false;
};

inline const TokenTrivia Token::no_trivia{};

inline bool is_terminal(const TokenType& type, TerminalToken terminal)
{
    const auto* held = std::get_if<TerminalToken>(&type);
    return held != nullptr && *held == terminal;
}

inline bool is_terminal(const Token& token, TerminalToken terminal)
{
    return token.is(terminal);
}

} // namespace ostrel::token
