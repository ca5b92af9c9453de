#pragma once

#include "ostrel/dialect.hpp"
#include "ostrel/range.hpp"
#include "ostrel/thin_vector.hpp"

#include <cstddef>
#include <cstdint>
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

// One token in 24 bytes: its number or a pointer to its text in the source (which must outlive it), its place as
// 32-bit offsets, and one word holding the pointer to its comments and line breaks (null for most tokens) with its
// kind, detail and line end in the bits above the address.
class Token
{
public:
    Token() = default;

    // For a type with a text (identifier, string, character) the range's end follows from the text.
    Token(const TokenType& type, Range range)
    {
        assign(type, range);
    }

    Token(const Token& other);

    Token(Token&& other) noexcept
        : value_(other.value_)
        , word_(std::exchange(other.word_, other.word_ & tag_mask))
        , start_(other.start_)
        , length_(other.length_)
    {
    }

    Token& operator=(const Token& other)
    {
        Token copy(other);
        *this = std::move(copy);
        return *this;
    }

    Token& operator=(Token&& other) noexcept
    {
        if (this != &other)
        {
            delete trivia_pointer();
            value_ = other.value_;
            word_ = std::exchange(other.word_, other.word_ & tag_mask);
            start_ = other.start_;
            length_ = other.length_;
        }
        return *this;
    }

    ~Token()
    {
        delete trivia_pointer();
    }

    void assign(const TokenType& type, Range range);

    TokenKind kind() const
    {
        return static_cast<TokenKind>(word_ >> kind_shift & 0x7FU);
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
        return (word_ >> detail_shift & 0x7FFFU) == terminal_tags(terminal);
    }

    // The terminal, when the token is one.
    std::optional<TerminalToken> terminal() const
    {
        return kind() == TokenKind::Terminal ? std::optional(static_cast<TerminalToken>(detail())) : std::nullopt;
    }

    // The identifier, when the token is one.
    std::optional<IdentifierToken> identifier() const
    {
        return kind() == TokenKind::Identifier ? std::optional(IdentifierToken{text()}) : std::nullopt;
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
        return (word_ & ends_line_bit) != 0 ? &trivia().new_line : nullptr;
    }

    void set_before_lines(thin_vector::ThinVector<TokenLine> lines);
    void set_comments(thin_vector::ThinVector<Comment> comments);
    // Ends the token's line with the comments before the break, or leaves it on its line.
    void set_new_line(std::optional<TokenLine> line);

    // For a terminal, which holds no value: a number the token list keeps with it (an opener's closer), or none.
    std::optional<std::uint32_t> terminal_mark() const
    {
        return kind() == TokenKind::Terminal && value_.integer != 0
                   ? std::optional(static_cast<std::uint32_t>(value_.integer - 1))
                   : std::nullopt;
    }

    // Only for a terminal.
    void set_terminal_mark(std::uint32_t mark)
    {
        value_.integer = std::int64_t{mark} + 1;
    }

private:
    static const TokenTrivia no_trivia;

    union Value
    {
        const char* text;
        std::int64_t integer;
        double real;
    };

    // The word's low 48 bits hold the trivia's address, the next 8 the detail (the terminal, the string's kind or the
    // integer's base), the next 7 the kind and the top bit whether a line break follows.
    static constexpr unsigned detail_shift = 48;
    static constexpr unsigned kind_shift = 56;
    static constexpr std::uintptr_t address_mask = (std::uintptr_t{1} << detail_shift) - 1;
    static constexpr std::uintptr_t tag_mask = ~address_mask;
    static constexpr std::uintptr_t ends_line_bit = std::uintptr_t{1} << 63U;

    static constexpr std::uintptr_t terminal_tags(TerminalToken terminal)
    {
        return static_cast<std::uintptr_t>(TokenKind::Terminal) << (kind_shift - detail_shift) |
               static_cast<std::uintptr_t>(terminal);
    }

    std::uint8_t detail() const
    {
        return static_cast<std::uint8_t>(word_ >> detail_shift);
    }

    void set_tags(TokenKind kind, std::uint8_t detail)
    {
        word_ = (word_ & (address_mask | ends_line_bit)) | std::uintptr_t{detail} << detail_shift |
                static_cast<std::uintptr_t>(kind) << kind_shift;
    }

    TokenTrivia* trivia_pointer() const
    {
        return reinterpret_cast<TokenTrivia*>(word_ & address_mask);
    }

    // Takes ownership of `trivia`, which may be null.
    void set_trivia(TokenTrivia* trivia);

    const TokenTrivia& trivia() const
    {
        const TokenTrivia* held = trivia_pointer();
        return held != nullptr ? *held : no_trivia;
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
    std::uintptr_t word_ = 0;
    std::uint32_t start_ = 0;
    // The text's length for a token with one, otherwise the bytes the token covers.
    std::uint32_t length_ = 0;
};

static_assert(sizeof(Token) == 24);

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
