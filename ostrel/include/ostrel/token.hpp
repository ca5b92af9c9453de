#pragma once

#include "ostrel/dialect.hpp"
#include "ostrel/range.hpp"
#include "ostrel/thin_vector.hpp"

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

// Reads like a `std::optional<TokenLine>` in the room of one pointer: most tokens end no line, and most lines they
// end hold no comments, which all share one empty line; a line with comments is held on its own.
class OptionalTokenLine
{
public:
    OptionalTokenLine() = default;

    OptionalTokenLine(std::nullopt_t) noexcept {}

    // Implicit, as the optional it stands for converts.
    OptionalTokenLine(TokenLine line)
    {
        emplace(std::move(line));
    }

    OptionalTokenLine(const OptionalTokenLine& other)
    {
        if (other)
        {
            emplace(*other);
        }
    }

    OptionalTokenLine(OptionalTokenLine&& other) noexcept
        : line_(std::exchange(other.line_, nullptr))
    {
    }

    OptionalTokenLine& operator=(const OptionalTokenLine& other)
    {
        OptionalTokenLine copy(other);
        std::swap(line_, copy.line_);
        return *this;
    }

    OptionalTokenLine& operator=(OptionalTokenLine&& other) noexcept
    {
        OptionalTokenLine taken(std::move(other));
        std::swap(line_, taken.line_);
        return *this;
    }

    ~OptionalTokenLine()
    {
        reset();
    }

    bool has_value() const noexcept
    {
        return line_ != nullptr;
    }

    explicit operator bool() const noexcept
    {
        return has_value();
    }

    const TokenLine& operator*() const
    {
        return *line_;
    }

    const TokenLine* operator->() const
    {
        return line_;
    }

    // Present, without comments.
    const TokenLine& emplace() noexcept
    {
        reset();
        line_ = &no_comments;
        return *line_;
    }

    const TokenLine& emplace(TokenLine line)
    {
        reset();
        line_ = line.comments.empty() ? &no_comments : new TokenLine(std::move(line));
        return *line_;
    }

    void reset() noexcept
    {
        if (line_ != &no_comments)
        {
            delete line_;
        }
        line_ = nullptr;
    }

    friend bool operator==(const OptionalTokenLine& left, const OptionalTokenLine& right)
    {
        return left.has_value() == right.has_value() && (!left || *left == *right);
    }

    friend bool operator==(const OptionalTokenLine& left, const TokenLine& right)
    {
        return left && *left == right;
    }

private:
    static const TokenLine no_comments;

    const TokenLine* line_ = nullptr;
};

inline const TokenLine OptionalTokenLine::no_comments{};

struct Token
{
    TokenType ty;
    Range range;
    // One entry for each line break between the end of the previous token's line and this token.
    thin_vector::ThinVector<TokenLine> before_lines;
    // Comments on this token's own line, in front of it.
    thin_vector::ThinVector<Comment> comments;
    // Present when a line break follows this token: the comments between it and that break.
    OptionalTokenLine new_line;
};

inline bool is_terminal(const TokenType& type, TerminalToken terminal)
{
    const auto* held = std::get_if<TerminalToken>(&type);
    return held != nullptr && *held == terminal;
}

} // namespace ostrel::token
