#include "tarnwick_lsp/tokens.hpp"

#include "tarnwick_lsp/line_index.hpp"
#include "tarnwick_lsp/unicode.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>
#include <utility>

namespace tarnwick_lsp::tokens
{

namespace
{

using semantic::DeclarationKind;

// Written as identifiers, these name built-in types when nothing else declares them.
constexpr std::array<std::string_view, 12> builtin_type_names{
    "var",
    "int",
    "void",
    "bool",
    "float",
    "asset",
    "table",
    "array",
    "string",
    "vector",
    "entity",
    "functionref",
};

struct Style
{
    TokenType token_type = TokenType::Keyword;
    std::uint32_t modifiers = 0;
};

// A token on its way to encoding.
struct Located
{
    ostrel::Range range;
    Style style;
};

bool is_builtin_type_name(std::string_view name)
{
    return std::ranges::find(builtin_type_names, name) != builtin_type_names.end();
}

// Constants are read-only wherever they are highlighted.
Style use_style(DeclarationKind kind)
{
    return {token_type_of(kind), kind == DeclarationKind::Const ? readonly_modifier : 0};
}

Style declaration_style(DeclarationKind kind)
{
    Style style = use_style(kind);
    style.modifiers |= declaration_modifier;
    return style;
}

bool is_punctuation(char c)
{
    return std::string_view("(),.:;[]{}").find(c) != std::string_view::npos;
}

// A keyword, an operator, or nothing for punctuation: decided by the terminal's spelling.
std::optional<TokenType> spelled_type(ostrel::token::TerminalToken terminal)
{
    const std::string_view text = ostrel::token::as_str(terminal);
    const unicode::Character first = unicode::decode(text, 0);
    if (first.code_point == '_' || unicode::is_letter(first.code_point))
    {
        return TokenType::Keyword;
    }
    if (std::ranges::all_of(text, is_punctuation))
    {
        return std::nullopt;
    }
    return TokenType::Operator;
}

std::optional<LexicalToken> terminal_token(ostrel::token::TerminalToken terminal, ostrel::Range range)
{
    // Every token of a document asks: the answers are worked out once.
    static const auto types = []
    {
        std::array<std::optional<TokenType>, ostrel::token::terminal_count> table{};
        for (std::size_t number = 0; number < table.size(); ++number)
        {
            table[number] = spelled_type(static_cast<ostrel::token::TerminalToken>(number));
        }
        return table;
    }();
    const auto type = types[static_cast<std::size_t>(terminal)];
    if (!type)
    {
        return std::nullopt;
    }
    return FixedToken{*type, range};
}

TokenType literal_type(const ostrel::token::LiteralToken& literal)
{
    struct Visit
    {
        TokenType operator()(const ostrel::token::IntLiteral&) const
        {
            return TokenType::Number;
        }

        TokenType operator()(const ostrel::token::FloatLiteral&) const
        {
            return TokenType::Number;
        }

        TokenType operator()(const ostrel::token::CharLiteral&) const
        {
            return TokenType::String;
        }

        TokenType operator()(const ostrel::token::StringToken&) const
        {
            return TokenType::String;
        }
    };

    return std::visit(Visit{}, literal);
}

// Membership in a set of ranges where an empty range holds its own start: the ranges widened to at least one
// byte, sorted and merged, then searched.
class RangeSet
{
public:
    explicit RangeSet(std::span<const ostrel::Range> ranges)
    {
        for (const ostrel::Range& range : ranges)
        {
            merged_.push_back({range.start, std::max(range.end, range.start + 1)});
        }
        std::ranges::sort(merged_, {}, &ostrel::Range::start);
        std::size_t kept = 0;
        for (const ostrel::Range& range : merged_)
        {
            if (kept > 0 && range.start <= merged_[kept - 1].end)
            {
                merged_[kept - 1].end = std::max(merged_[kept - 1].end, range.end);
            }
            else
            {
                merged_[kept++] = range;
            }
        }
        merged_.resize(kept);
    }

    bool holds(std::size_t offset) const
    {
        const auto after = std::ranges::upper_bound(merged_, offset, {}, &ostrel::Range::start);
        return after != merged_.begin() && offset < std::prev(after)->end;
    }

private:
    std::vector<ostrel::Range> merged_;
};

using StyleMap = std::unordered_map<std::size_t, Style>;

StyleMap declaration_styles(const semantic::SemanticDocument& model)
{
    StyleMap styles;
    for (const semantic::OwnedDeclaration& declaration : model.declarations)
    {
        styles.try_emplace(declaration.range.start, declaration_style(declaration.kind));
    }
    return styles;
}

std::optional<Style> global_style(std::string_view name, const GlobalKindLookup& global_kind)
{
    if (const auto kind = global_kind(name))
    {
        return use_style(*kind);
    }
    if (is_builtin_type_name(name))
    {
        return Style{TokenType::Type, 0};
    }
    return std::nullopt;
}

StyleMap reference_styles(const semantic::SemanticDocument& model, const GlobalKindLookup& global_kind)
{
    // The first declaration of each name range, as a reference's target names it.
    std::unordered_map<ostrel::Range, DeclarationKind, semantic::RangeHash> kind_at;
    for (const semantic::OwnedDeclaration& declaration : model.declarations)
    {
        kind_at.try_emplace(declaration.range, declaration.kind);
    }
    StyleMap styles;
    for (const semantic::OwnedReference& reference : model.references)
    {
        if (styles.contains(reference.range.start))
        {
            continue;
        }
        std::optional<Style> style;
        if (reference.target)
        {
            if (const auto found = kind_at.find(*reference.target); found != kind_at.end())
            {
                style = use_style(found->second);
            }
        }
        else
        {
            style = global_style(reference.name, global_kind);
        }
        if (style)
        {
            styles.emplace(reference.range.start, *style);
        }
    }
    return styles;
}

StyleMap member_styles(const semantic::SemanticDocument& model)
{
    StyleMap styles;
    for (const semantic::OwnedMemberReference& member : model.member_references)
    {
        styles.try_emplace(member.range.start, Style{TokenType::Property, 0});
    }
    return styles;
}

// The identifier's style from the first map that knows its start.
std::optional<Style> identifier_style(std::size_t start, std::span<const StyleMap* const> maps)
{
    for (const StyleMap* map : maps)
    {
        if (const auto found = map->find(start); found != map->end())
        {
            return found->second;
        }
    }
    return std::nullopt;
}

// One comment token per line of the range that holds more than white space, over its non-blank extent.
void append_comment_lines(std::string_view text, ostrel::Range range, std::vector<Located>& located)
{
    const std::size_t end = std::min(range.end, text.size());
    std::size_t line_start = range.start;
    while (line_start < end)
    {
        const std::size_t feed = text.find('\n', line_start);
        const std::size_t line_end = feed == std::string_view::npos ? end : std::min(feed, end);
        const std::string_view line = text.substr(line_start, line_end - line_start);
        const std::string_view trimmed = unicode::trim(line);
        if (!trimmed.empty())
        {
            const std::size_t start = line_start + (line.size() - unicode::trim_start(line).size());
            located.push_back({{start, start + trimmed.size()}, {TokenType::Comment, 0}});
        }
        line_start = line_end + 1;
    }
}

std::vector<SemanticToken> encode(std::span<const Located> located, const LineIndex& lines)
{
    std::vector<SemanticToken> encoded;
    encoded.reserve(located.size());
    std::size_t last_end = 0;
    Position previous;
    for (const Located& token : located)
    {
        if (token.range.start < last_end)
        {
            continue;
        }
        const Position start = lines.position_at(token.range.start);
        const Position end = lines.position_at(token.range.end);
        if (start.line != end.line || end.character <= start.character)
        {
            continue;
        }
        encoded.push_back({
            start.line - previous.line,
            start.line == previous.line ? start.character - previous.character : start.character,
            end.character - start.character,
            token.style.token_type,
            token.style.modifiers,
        });
        last_end = token.range.end;
        previous = start;
    }
    return encoded;
}

} // namespace

TokenType token_type_of(DeclarationKind kind)
{
    switch (kind)
    {
    case DeclarationKind::Function:
        return TokenType::Function;
    case DeclarationKind::Constructor:
        return TokenType::Method;
    case DeclarationKind::Class:
        return TokenType::Class;
    case DeclarationKind::Const:
        return TokenType::Variable;
    case DeclarationKind::Enum:
        return TokenType::Enum;
    case DeclarationKind::Struct:
        return TokenType::Struct;
    case DeclarationKind::Typedef:
        return TokenType::Type;
    case DeclarationKind::Variable:
        return TokenType::Variable;
    case DeclarationKind::Parameter:
        return TokenType::Parameter;
    case DeclarationKind::Field:
        return TokenType::Property;
    case DeclarationKind::Method:
        return TokenType::Method;
    }
    return TokenType::Variable;
}

std::optional<LexicalToken> lexical_token(const ostrel::token::Token& token)
{
    if (token.range().end <= token.range().start)
    {
        return std::nullopt;
    }

    struct Visit
    {
        ostrel::Range range;

        std::optional<LexicalToken> operator()(const ostrel::token::EmptyToken&) const
        {
            return std::nullopt;
        }

        std::optional<LexicalToken> operator()(ostrel::token::TerminalToken terminal) const
        {
            return terminal_token(terminal, range);
        }

        std::optional<LexicalToken> operator()(const ostrel::token::LiteralToken& literal) const
        {
            return FixedToken{literal_type(literal), range};
        }

        std::optional<LexicalToken> operator()(const ostrel::token::IdentifierToken&) const
        {
            return IdentifierToken{range};
        }
    };

    return std::visit(Visit{token.range()}, token.ty());
}

std::vector<ostrel::Range> inactive_ranges(
    std::span<const conditional::ConditionalSpan> spans, conditional::VmTargets file_targets
)
{
    std::vector<ostrel::Range> ranges;
    if (file_targets == conditional::all_machines)
    {
        return ranges;
    }
    for (const conditional::ConditionalSpan& span : spans)
    {
        if ((span.targets & file_targets) == conditional::no_machines)
        {
            ranges.push_back(span.range);
        }
    }
    return ranges;
}

std::vector<SemanticToken> semantic_tokens(
    std::string_view text,
    std::span<const LexicalToken> lexical_tokens,
    const semantic::SemanticDocument& model,
    conditional::VmTargets file_targets,
    const GlobalKindLookup& global_kind
)
{
    const std::vector<ostrel::Range> inactive = inactive_ranges(model.conditional_spans, file_targets);
    const RangeSet inactive_set(inactive);
    const StyleMap declarations = declaration_styles(model);
    const StyleMap references = reference_styles(model, global_kind);
    const StyleMap members = member_styles(model);
    const std::array<const StyleMap*, 3> maps{&declarations, &references, &members};

    std::vector<Located> located;
    located.reserve(lexical_tokens.size());
    for (const LexicalToken& token : lexical_tokens)
    {
        if (const auto* fixed = std::get_if<FixedToken>(&token))
        {
            if (!inactive_set.holds(fixed->range.start))
            {
                located.push_back({fixed->range, {fixed->token_type, 0}});
            }
            continue;
        }
        const ostrel::Range range = std::get<IdentifierToken>(token).range;
        if (inactive_set.holds(range.start))
        {
            continue;
        }
        if (const auto style = identifier_style(range.start, maps))
        {
            located.push_back({range, *style});
        }
    }
    for (const ostrel::Range& range : inactive)
    {
        append_comment_lines(text, range, located);
    }
    std::ranges::stable_sort(located, {}, [](const Located& token) { return token.range.start; });
    return encode(located, LineIndex(text));
}

} // namespace tarnwick_lsp::tokens
