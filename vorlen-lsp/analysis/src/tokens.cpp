/*
 * Produces delta-encoded highlighting tokens in two steps. prepare_tokens does the work that
 * depends on the document alone: it places tokens on lines, styles what the model settles, and
 * leaves a lookup where the style depends on global names. semantic_tokens then takes the kinds
 * found for those names, resolves the lookups, and replaces tokens in inactive code by comment
 * lines. Both steps must be given the same text and model, since offsets and name numbers are
 * carried from one to the other.
 */
#include "tarnwick_lsp/tokens.hpp"

#include "ostrel/line_bounds.hpp"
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
    // Added to the style of a use, so the declaration of a constant carries both the readonly and
    // the declaration modifier.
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
    // A leading letter or underscore is enough to make a keyword, as in "if".
    if (first.code_point == '_' || unicode::is_letter(first.code_point))
    {
        return TokenType::Keyword;
    }
    // Every character has to be punctuation: "::" gives nothing, while "->" goes on to be an
    // operator because of its "-".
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
        // The terminal's number is its index in the table, so the numbers must run from 0 to
        // terminal_count - 1 for the lookup below to stay in bounds.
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
    // std::visit needs an overload for every alternative, so a new kind of literal has to be given
    // a type here.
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
            // An empty range at 5 becomes 5 to 6, so that holds(5) is true.
            merged_.push_back({range.start, std::max(range.end, range.start + 1)});
        }
        std::ranges::sort(merged_, {}, &ostrel::Range::start);
        std::size_t kept = 0;
        for (const ostrel::Range& range : merged_)
        {
            // Ranges that overlap or just touch become one: 2 to 5 and 5 to 8 merge into 2 to 8.
            // Merging happens in place, which works because `kept` never passes the element being
            // read.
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

    // Merged ranges are disjoint and sorted, so only the last one starting at or before the offset
    // can hold it. Ends are exclusive: 2 to 8 holds 7 but not 8.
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
        // When several declarations start at one offset, the first in the model gives the style.
        styles.try_emplace(declaration.range.start, declaration_style(declaration.kind));
    }
    return styles;
}

// A declared global wins over a built-in type name of the same spelling. Nothing is returned for
// an unknown name, which lets the caller try the next one.
std::optional<Style> global_style(std::string_view name, std::optional<DeclarationKind> kind)
{
    if (kind)
    {
        return use_style(*kind);
    }
    if (is_builtin_type_name(name))
    {
        return Style{TokenType::Type, 0};
    }
    return std::nullopt;
}

// What the references starting at one offset give, in reference order: global names tried in turn, then the style
// of a reference that always has one, which also ends the list.
struct ReferenceChain
{
    // Indexes into the list of distinct global names, in the order they are to be tried.
    std::vector<std::uint32_t> names;
    // Unset while no reference has settled the style; once set, later references at this offset
    // are ignored.
    std::optional<Style> style;
};

// The references of the model by their start, with each global name they use numbered once in `names`.
class ReferenceChains
{
public:
    ReferenceChains(const semantic::SemanticDocument& model, std::vector<std::string>& names)
    {
        // The first declaration of each name range, as a reference's target names it.
        std::unordered_map<ostrel::Range, DeclarationKind, semantic::RangeHash> kind_at;
        for (const semantic::OwnedDeclaration& declaration : model.declarations)
        {
            kind_at.try_emplace(declaration.range, declaration.kind);
        }
        std::unordered_map<std::string_view, std::uint32_t> numbers;
        for (const semantic::OwnedReference& reference : model.references)
        {
            // The entry is created even if no reference fills it. place_identifier treats such an
            // empty chain like a missing one.
            ReferenceChain& chain = chains_[reference.range.start];
            if (chain.style)
            {
                continue;
            }
            // A reference with a known target takes the style of that declaration. If the model
            // has no declaration at the target range, the reference adds nothing and the next one
            // at the same offset is tried.
            if (reference.target)
            {
                if (const auto found = kind_at.find(*reference.target); found != kind_at.end())
                {
                    chain.style = use_style(found->second);
                }
                continue;
            }
            const std::string_view name = reference.name;
            // The number offered is the index the name will get if it is new, so numbers and
            // positions in `names` agree only as long as both grow together. The keys view strings
            // held by the model, not those in `names`, which may move when that vector grows.
            const auto [number, added] = numbers.try_emplace(name, static_cast<std::uint32_t>(names.size()));
            if (added)
            {
                names.emplace_back(name);
            }
            chain.names.push_back(number->second);
            // A built-in type name has a style whatever the lookup finds.
            if (is_builtin_type_name(name))
            {
                // The name was still queued above, so a global declaration of it is tried before
                // this style.
                chain.style = Style{TokenType::Type, 0};
            }
        }
    }

    const ReferenceChain* find(std::size_t start) const
    {
        const auto found = chains_.find(start);
        return found == chains_.end() ? nullptr : &found->second;
    }

private:
    std::unordered_map<std::size_t, ReferenceChain> chains_;
};

StyleMap member_styles(const semantic::SemanticDocument& model)
{
    StyleMap styles;
    for (const semantic::OwnedMemberReference& member : model.member_references)
    {
        styles.try_emplace(member.range.start, Style{TokenType::Property, 0});
    }
    return styles;
}

std::optional<Style> style_at(const StyleMap& styles, std::size_t start)
{
    const auto found = styles.find(start);
    return found == styles.end() ? std::nullopt : std::optional<Style>(found->second);
}

// The identifier's style from the declarations, the references, then the member references; its lookup in
// `prepared` when the style depends on global names. False when it can have no style.
bool place_identifier(
    std::size_t start,
    const StyleMap& declarations,
    const ReferenceChains& references,
    const StyleMap& members,
    PreparedTokens& prepared,
    PlacedToken& placed
)
{
    // A declaration outranks references and members starting at the same offset.
    if (const auto style = style_at(declarations, start))
    {
        placed.style = *style;
        return true;
    }
    const ReferenceChain* chain = references.find(start);
    // References that give no style leave the identifier to the member references.
    const std::optional<Style> fallback = chain != nullptr && chain->style ? chain->style : style_at(members, start);
    // Without global names the style is already final, so it is stored in the token and no lookup
    // is made.
    if (chain == nullptr || chain->names.empty())
    {
        if (fallback)
        {
            placed.style = *fallback;
        }
        return fallback.has_value();
    }
    // The index is taken before the push, so it is that of the entry added next. resolved_style
    // reads 0 as "no lookup".
    placed.lookup = static_cast<std::uint32_t>(prepared.lookups.size());
    prepared.lookups.push_back(
        {static_cast<std::uint32_t>(prepared.lookup_names.size()),
         static_cast<std::uint32_t>(chain->names.size()),
         fallback}
    );
    // The names are appended as one block after `first` was recorded, so `first` and `count`
    // describe exactly this slice.
    prepared.lookup_names.insert(prepared.lookup_names.end(), chain->names.begin(), chain->names.end());
    return true;
}

// One comment token per line of the range that holds more than white space, over its non-blank extent.
void append_comment_lines(std::string_view text, ostrel::Range range, std::vector<Located>& located)
{
    // A range may end beyond the text, so its end is clamped first.
    const std::size_t end = std::min(range.end, text.size());
    std::size_t line_start = range.start;
    while (line_start < end)
    {
        const std::size_t line_end = std::min(ostrel::line_end(text, line_start), end);
        const std::string_view line = text.substr(line_start, line_end - line_start);
        const std::string_view trimmed = unicode::trim(line);
        if (!trimmed.empty())
        {
            // Leading white space is skipped by the difference in size: for the line "  x = 1;" at
            // 10 the sizes are 8 and 6, so the token runs from 12 to 18.
            const std::size_t start = line_start + (line.size() - unicode::trim_start(line).size());
            located.push_back({{start, start + trimmed.size()}, {TokenType::Comment, 0}});
        }
        // Steps over the line break, and moves on even when the line is empty.
        line_start = line_end + 1;
    }
}

// Encodes tokens given in start order, leaving out those that overlap the last one kept.
class Encoder
{
public:
    explicit Encoder(std::size_t room)
    {
        encoded_.reserve(room);
    }

    void add(const PlacedToken& token, Style style)
    {
        // A token may start exactly where the last one ended. A skipped token leaves the state
        // below untouched, so the next delta still counts from the last token written.
        if (token.range.start < last_end_)
        {
            return;
        }
        encoded_.push_back({
            token.line - previous_.line,
            token.line == previous_.line ? token.character - previous_.character : token.character,
            token.length,
            style.token_type,
            style.modifiers,
        });
        last_end_ = token.range.end;
        previous_ = {token.line, token.character};
    }

    std::vector<SemanticToken> take()
    {
        // Moves the result out, so this is to be called once, after the last add.
        return std::move(encoded_);
    }

private:
    std::vector<SemanticToken> encoded_;
    std::size_t last_end_ = 0;
    Position previous_;
};

// The token placed by its start and end, unless it spans lines or is empty.
std::optional<PlacedToken> placed_on_one_line(const LineIndex& lines, ostrel::Range range)
{
    const Position start = lines.position_at(range.start);
    const Position end = lines.position_at(range.end);
    // The length is a difference of characters, which has a meaning only within one line.
    if (start.line != end.line || end.character <= start.character)
    {
        return std::nullopt;
    }
    PlacedToken placed;
    placed.range = range;
    placed.line = start.line;
    placed.character = start.character;
    placed.length = end.character - start.character;
    return placed;
}

std::optional<Style> resolved_style(
    const PreparedTokens& prepared, const PlacedToken& token, std::span<const std::optional<Style>> global_styles
)
{
    // The style was settled during preparation.
    if (token.lookup == 0)
    {
        return token.style;
    }
    const PreparedTokens::Lookup& lookup = prepared.lookups[token.lookup];
    // The first name that has a style wins, which keeps the order of the references; the fallback
    // counts only when none has one.
    for (std::uint32_t at = lookup.first; at < lookup.first + lookup.count; ++at)
    {
        if (const auto& style = global_styles[prepared.lookup_names[at]])
        {
            return style;
        }
    }
    return lookup.fallback;
}

} // namespace

// Constants share the type of variables and are told apart by the modifier that use_style adds.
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
    // Reached only by a value that is none of the enumerators above.
    return TokenType::Variable;
}

std::optional<LexicalToken> lexical_token(const ostrel::token::Token& token)
{
    // Empty tokens are dropped here, whatever their kind, as there is nothing to highlight.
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

        // Only the range is kept: the style of an identifier depends on the model and is found
        // later by its start offset.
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
    // A file for all machines has no inactive code, so the spans need no check.
    if (file_targets == conditional::all_machines)
    {
        return ranges;
    }
    for (const conditional::ConditionalSpan& span : spans)
    {
        // The targets are sets of bits. A span is inactive only when it shares no machine with the
        // file; one that covers just some of the file's machines stays active.
        if ((span.targets & file_targets) == conditional::no_machines)
        {
            ranges.push_back(span.range);
        }
    }
    return ranges;
}

PreparedTokens prepare_tokens(
    std::string_view text, std::span<const LexicalToken> lexical_tokens, const semantic::SemanticDocument& model
)
{
    PreparedTokens prepared;
    const StyleMap declarations = declaration_styles(model);
    // Building the chains also fills prepared.global_names, whose order the caller's kinds must
    // follow.
    const ReferenceChains references(model, prepared.global_names);
    const StyleMap members = member_styles(model);
    const LineIndex lines(text);
    prepared.tokens.reserve(lexical_tokens.size());
    for (const LexicalToken& token : lexical_tokens)
    {
        const auto* fixed = std::get_if<FixedToken>(&token);
        const ostrel::Range range = fixed != nullptr ? fixed->range : std::get<IdentifierToken>(token).range;
        // Placement comes first, so a token that is dropped leaves no lookup behind.
        auto placed = placed_on_one_line(lines, range);
        if (!placed)
        {
            continue;
        }
        if (fixed != nullptr)
        {
            placed->style = {fixed->token_type, 0};
        }
        else if (!place_identifier(range.start, declarations, references, members, prepared, *placed))
        {
            // Identifiers that can have no style are left out altogether.
            continue;
        }
        prepared.tokens.push_back(*placed);
    }
    // semantic_tokens merges these with the comment lines by start, and Encoder compares each
    // token only with the last one kept, so both need this order.
    std::ranges::stable_sort(prepared.tokens, {}, [](const PlacedToken& token) { return token.range.start; });
    return prepared;
}

std::vector<SemanticToken> semantic_tokens(
    const PreparedTokens& prepared,
    std::string_view text,
    const semantic::SemanticDocument& model,
    conditional::VmTargets file_targets,
    std::span<const std::optional<semantic::DeclarationKind>> global_kinds
)
{
    std::vector<std::optional<Style>> global_styles;
    global_styles.reserve(prepared.global_names.size());
    for (std::size_t at = 0; at < prepared.global_names.size(); ++at)
    {
        // Kinds are matched to names by position, so global_kinds needs an entry for each global
        // name, empty where nothing was found.
        global_styles.push_back(global_style(prepared.global_names[at], global_kinds[at]));
    }
    const std::vector<ostrel::Range> inactive = inactive_ranges(model.conditional_spans, file_targets);
    const RangeSet inactive_set(inactive);
    // Inactive code shows as comment lines, after the tokens that start where they do.
    std::vector<PlacedToken> comments;
    // Indexing the lines of the text again is spared when nothing is inactive.
    if (!inactive.empty())
    {
        std::vector<Located> lines_of_ranges;
        for (const ostrel::Range& range : inactive)
        {
            append_comment_lines(text, range, lines_of_ranges);
        }
        // Lines are collected range by range, so they are put in start order before the merge.
        // Where ranges overlap, Encoder drops the repeated lines.
        std::ranges::stable_sort(lines_of_ranges, {}, [](const Located& line) { return line.range.start; });
        const LineIndex lines(text);
        for (const Located& line : lines_of_ranges)
        {
            if (auto placed = placed_on_one_line(lines, line.range))
            {
                placed->style = line.style;
                comments.push_back(*placed);
            }
        }
    }
    Encoder encoder(prepared.tokens.size() + comments.size());
    auto comment = comments.begin();
    for (const PlacedToken& token : prepared.tokens)
    {
        // Writes the comment lines that start before this token, so that Encoder receives both
        // lists as one in start order.
        for (; comment != comments.end() && comment->range.start < token.range.start; ++comment)
        {
            encoder.add(*comment, comment->style);
        }
        // Only the start of a token is tested, and the comment line stands in for it.
        if (inactive_set.holds(token.range.start))
        {
            continue;
        }
        // An identifier whose global names all turn out unknown, and that has no fallback, gets no
        // token.
        if (const auto style = resolved_style(prepared, token, global_styles))
        {
            encoder.add(token, *style);
        }
    }
    // Inactive code after the last token still has its comment lines to write.
    for (; comment != comments.end(); ++comment)
    {
        encoder.add(*comment, comment->style);
    }
    return encoder.take();
}

} // namespace tarnwick_lsp::tokens
