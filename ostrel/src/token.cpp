/*
 * Maps terminals to their texts and packs a token into a few small fields: a value, a start, a
 * length, and one word that shares its bits between tags and an owned trivia pointer. `assign`
 * writes the kind, detail and value, and `literal` and `ty` rebuild the full type from them, so
 * the two sides must agree on what each kind stores. The trivia setters allocate when there is
 * something to hold and free the block again once it is empty. Code that changes the word has to
 * keep the tags and the pointer apart.
 */
#include "ostrel/token.hpp"

#include <array>
#include <cstddef>
#include <fmt/format.h>
#include <new>

namespace ostrel::token
{

namespace
{

// Indexed by the numeric value of the terminal, so the order here must match the enum. Too few
// texts would still compile and leave empty views at the end. Words come before symbols because
// the checks below split the range at `first_symbol`.
constexpr std::array<std::string_view, terminal_count> terminal_texts = {
    "break",      "case",     "catch",       "class",   "clone",       "continue",   "const",
    "default",    "delegate", "delete",      "do",      "else",        "enum",       "extends",
    "for",        "foreach",  "function",    "if",      "in",          "local",      "return",
    "switch",     "throw",    "try",         "typeof",  "while",       "yield",      "constructor",
    "instanceof", "static",   "delaythread", "expect",  "functionref", "global",     "globalize_all_functions",
    "ornull",     "struct",   "thread",      "typedef", "untyped",     "waitthread", "waitthreadsolo",
    "wait",       "<=>",      "...",         "!=",      "==",          "||",         "&&",
    ">=",         "<=",       "+=",          "-=",      "/=",          "*=",         "%=",
    "++",         "--",       "::",          "</",      "/>",          "!",          ">",
    "<",          "+",        "-",           "/",       "*",           "%",          "=",
    "&",          "|",        "^",           "~",       "{",           "}",          "[",
    "]",          "(",        ")",           ".",       ",",           ":",          "?",
    ";",          "@",
};

} // namespace

std::string_view as_str(TerminalToken terminal)
{
    return terminal_texts[static_cast<std::size_t>(terminal)];
}

// True for terminals spelled as words, such as `break`; it does not refer to identifier tokens.
bool is_identifier(TerminalToken terminal)
{
    return static_cast<std::size_t>(terminal) < first_symbol;
}

bool is_symbol(TerminalToken terminal)
{
    return !is_identifier(terminal);
}

bool is_supported(TerminalToken terminal, Dialect dialect)
{
    const auto value = static_cast<std::size_t>(terminal);
    // The dialect keywords are one unbroken run that ends at the first symbol. A keyword added
    // outside that run would be accepted in the standard dialect too.
    const bool dialect_keyword = value >= first_dialect_keyword && value < first_symbol;
    return !(dialect_keyword && dialect == Dialect::Standard);
}

std::string_view describe(const LiteralToken& literal)
{
    struct Describe
    {
        std::string_view operator()(const IntLiteral&) const
        {
            return "an integer literal";
        }

        std::string_view operator()(const CharLiteral&) const
        {
            return "a character literal";
        }

        std::string_view operator()(const FloatLiteral&) const
        {
            return "a float literal";
        }

        std::string_view operator()(const StringToken&) const
        {
            return "a string literal";
        }
    };

    // The visit compiles only while each alternative has an overload, so a new literal type must
    // be given its description here.
    return std::visit(Describe{}, literal);
}

std::string to_string(const TokenType& type)
{
    struct Display
    {
        std::string operator()(const EmptyToken&) const
        {
            return "<empty>";
        }

        std::string operator()(TerminalToken terminal) const
        {
            return fmt::format("`{}`", as_str(terminal));
        }

        std::string operator()(const LiteralToken& literal) const
        {
            return std::string(describe(literal));
        }

        std::string operator()(const IdentifierToken& identifier) const
        {
            return fmt::format("`{}`", identifier.text);
        }
    };

    return std::visit(Display{}, type);
}

namespace
{

// The bytes of a string token around its text: the quotes, and the prefix of a verbatim or dollar string.
std::uint32_t string_delimiters(StringKind kind)
{
    return kind == StringKind::Plain ? 2U : 3U;
}

// Higher bits are dropped silently, so a value of 4 GiB or more would wrap. Callers must pass
// offsets and lengths that fit in 32 bits.
std::uint32_t narrow(std::size_t value)
{
    return static_cast<std::uint32_t>(value);
}

} // namespace

// The word is copied without its pointer bits. If they came along, `set_trivia` would take the
// other token's trivia for its own old block and delete it.
Token::Token(const Token& other)
    : value_(other.value_)
    , word_(other.word_ & tag_mask)
    , start_(other.start_)
    , length_(other.length_)
{
    // The trivia is cloned because each token deletes the block it points to; sharing one would
    // free it twice.
    if (const TokenTrivia* held = other.trivia_pointer())
    {
        set_trivia(new TokenTrivia(*held));
    }
}

void Token::assign(const TokenType& type, Range range)
{
    start_ = narrow(range.start);
    length_ = narrow(range.end - range.start);
    value_.text = nullptr;
    // For kinds that carry text, the length from the range is replaced by the length of the text
    // without delimiters. A plain string `"ab"` at 4 to 8 is stored with start 4 and length 2, and
    // `extent` adds the two quotes back to give 4.
    const auto with_text = [this](TokenKind kind, std::string_view text, std::uint8_t detail)
    {
        set_tags(kind, detail);
        // Just the address is kept, so the characters must outlive the token.
        value_.text = text.data();
        length_ = narrow(text.size());
    };
    if (std::holds_alternative<EmptyToken>(type))
    {
        set_tags(TokenKind::Empty, 0);
    }
    else if (const auto* terminal = std::get_if<TerminalToken>(&type))
    {
        // The detail byte holds the terminal's number, which `ty` casts back.
        set_tags(TokenKind::Terminal, static_cast<std::uint8_t>(*terminal));
        // No mark: the value a terminal's mark is read from.
        value_.integer = 0;
    }
    else if (const auto* identifier = std::get_if<IdentifierToken>(&type))
    {
        with_text(TokenKind::Identifier, identifier->text, 0);
    }
    else
    {
        const auto& literal = std::get<LiteralToken>(type);
        if (const auto* integer = std::get_if<IntLiteral>(&literal))
        {
            set_tags(TokenKind::Integer, static_cast<std::uint8_t>(integer->base));
            value_.integer = integer->value;
        }
        else if (const auto* real = std::get_if<FloatLiteral>(&literal))
        {
            set_tags(TokenKind::Float, 0);
            value_.real = real->value;
        }
        else if (const auto* character = std::get_if<CharLiteral>(&literal))
        {
            with_text(TokenKind::Character, character->text, 0);
        }
        else
        {
            const auto& string = std::get<StringToken>(literal);
            with_text(TokenKind::String, string.text, static_cast<std::uint8_t>(string.kind));
        }
    }
}

std::size_t Token::extent() const
{
    switch (kind())
    {
    case TokenKind::Character:
        // The two bytes are the quotes around the character.
        return std::size_t{length_} + 2;
    case TokenKind::String:
        return std::size_t{length_} + string_delimiters(static_cast<StringKind>(detail()));
    case TokenKind::Empty:
    case TokenKind::Terminal:
    case TokenKind::Integer:
    case TokenKind::Float:
    case TokenKind::Identifier:
        break;
    }
    return length_;
}

// Inverse of the literal branches of `assign`: the detail is read as a base for integers and as a
// string kind for strings. Other kinds give an empty result.
std::optional<LiteralToken> Token::literal() const
{
    switch (kind())
    {
    case TokenKind::Integer:
        return LiteralToken{IntLiteral{value_.integer, static_cast<LiteralBase>(detail())}};
    case TokenKind::Float:
        return LiteralToken{FloatLiteral{value_.real}};
    case TokenKind::Character:
        return LiteralToken{CharLiteral{text()}};
    case TokenKind::String:
        return LiteralToken{StringToken{static_cast<StringKind>(detail()), text()}};
    case TokenKind::Empty:
    case TokenKind::Terminal:
    case TokenKind::Identifier:
        break;
    }
    return std::nullopt;
}

TokenType Token::ty() const
{
    switch (kind())
    {
    case TokenKind::Empty:
        return EmptyToken{};
    case TokenKind::Terminal:
        return static_cast<TerminalToken>(detail());
    case TokenKind::Identifier:
        return IdentifierToken{text()};
    case TokenKind::Integer:
    case TokenKind::Float:
    case TokenKind::Character:
    case TokenKind::String:
        break;
    }
    // The four kinds that reach this point are the ones for which `literal` returns a value, so
    // the dereference never meets an empty optional.
    return *literal();
}

// Takes ownership of the pointer even when it throws. Null is allowed and leaves the token without
// trivia. Passing the block already held would delete it and then store its dangling address.
void Token::set_trivia(TokenTrivia* trivia)
{
    const auto address = reinterpret_cast<std::uintptr_t>(trivia);
    if ((address & tag_mask) != 0)
    {
        // The address does not leave the bits the tags use.
        delete trivia;
        throw std::bad_alloc();
    }
    // The old block has to go before the word is overwritten, since the word is where its address
    // is kept.
    delete trivia_pointer();
    word_ = (word_ & tag_mask) | address;
}

TokenTrivia& Token::own_trivia()
{
    if (trivia_pointer() == nullptr)
    {
        set_trivia(new TokenTrivia());
    }
    return *trivia_pointer();
}

// Keeps the rule that a token without trivia holds no block, so a null pointer and an empty block
// need not be told apart elsewhere.
void Token::drop_empty_trivia()
{
    if (const TokenTrivia* held = trivia_pointer(); held != nullptr && held->empty())
    {
        set_trivia(nullptr);
    }
}

void Token::set_before_lines(thin_vector::ThinVector<TokenLine> lines)
{
    // An empty list needs no allocation, but when a block exists it must still be stored to
    // replace the old lines. The block is then dropped if nothing else is left in it.
    if (trivia_pointer() != nullptr || !lines.empty())
    {
        own_trivia().before_lines = std::move(lines);
        drop_empty_trivia();
    }
}

void Token::set_comments(thin_vector::ThinVector<Comment> comments)
{
    if (trivia_pointer() != nullptr || !comments.empty())
    {
        own_trivia().comments = std::move(comments);
        drop_empty_trivia();
    }
}

void Token::set_new_line(std::optional<TokenLine> line)
{
    // Whether a line ends after the token is a bit in the word, so a line end without comments
    // needs no trivia block.
    word_ = line ? word_ | ends_line_bit : word_ & ~ends_line_bit;
    // With no line the list is empty, which clears comments left from an earlier call.
    thin_vector::ThinVector<Comment> comments = line ? std::move(line->comments) : thin_vector::ThinVector<Comment>{};
    if (trivia_pointer() != nullptr || !comments.empty())
    {
        own_trivia().new_line.comments = std::move(comments);
        drop_empty_trivia();
    }
}

} // namespace ostrel::token
