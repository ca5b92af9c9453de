/*
 * Works out, from a text's preprocessor lines, which machines each stretch of it is compiled for
 * and which branches it lies in. A condition goes through a tokenizer and a recursive-descent
 * parser into a tree, and the tree is then evaluated once per machine in three-valued logic,
 * because names other than the machine names cannot be decided here. The span builders share one
 * line scan that skips directives inside block comments, and keep a stack of open conditionals.
 * The lookups at the end search the spans these builders return and rely on their text order.
 */
#include "tarnwick_lsp/conditional.hpp"

#include "ostrel/line_bounds.hpp"
#include "tarnwick_lsp/unicode.hpp"

#include <algorithm>
#include <utility>

namespace tarnwick_lsp::conditional
{

namespace
{

// Deeper conditions do not parse: parsing and evaluating recurse once per level.
constexpr std::size_t max_depth = 256;

enum class TokenKind : std::uint8_t
{
    Word,
    Not,
    Open,
    Close,
    And,
    Or,
    // A character no rule accepts.
    Invalid,
};

struct Token
{
    TokenKind kind = TokenKind::Invalid;
    std::string_view text;
};

// Digits count as word characters, so `1abc` is one word here; the parser rejects it later by its
// first character.
bool is_word_character(char32_t code_point)
{
    return code_point == U'_' || unicode::is_alphanumeric(code_point);
}

// The token texts are views into the given text, which has to outlive them. A word stays open
// across iterations, with `word_start` at npos while there is none, and is closed by the first
// character that cannot belong to it.
std::vector<Token> tokenize(std::string_view text)
{
    std::vector<Token> tokens;
    std::size_t word_start = std::string_view::npos;
    for (std::size_t at = 0; at < text.size();)
    {
        const unicode::Character character = unicode::decode(text, at);
        if (is_word_character(character.code_point))
        {
            // As npos is the largest value, the minimum takes the offset of the word's first
            // character and keeps it for the later ones.
            word_start = std::min(word_start, at);
            at += character.length;
            continue;
        }
        if (word_start != std::string_view::npos)
        {
            tokens.push_back({TokenKind::Word, text.substr(word_start, at - word_start)});
            word_start = std::string_view::npos;
        }
        const std::string_view here = text.substr(at, character.length);
        at += character.length;
        switch (character.code_point)
        {
        case U'!':
            tokens.push_back({TokenKind::Not, here});
            break;
        case U'(':
            tokens.push_back({TokenKind::Open, here});
            break;
        case U')':
            tokens.push_back({TokenKind::Close, here});
            break;
        case U'&':
        case U'|':
            // A single symbol counts as its doubled form.
            if (at < text.size() && text[at] == here.front())
            {
                // Only one repeat is taken: `a &&& b` gives two And tokens in a row, which the
                // parser refuses, while `a & b` reads as `a && b`.
                ++at;
            }
            tokens.push_back({character.code_point == U'&' ? TokenKind::And : TokenKind::Or, here});
            break;
        default:
            if (!unicode::is_whitespace(character.code_point))
            {
                // Kept as a token so that the condition fails to parse; dropping it would let
                // `SERVER + ` pass as `SERVER`.
                tokens.push_back({TokenKind::Invalid, here});
            }
            break;
        }
    }
    // A word that runs to the end of the text has no following character to close it.
    if (word_start != std::string_view::npos)
    {
        tokens.push_back({TokenKind::Word, text.substr(word_start)});
    }
    return tokens;
}

// or = and { "||" and } ; and = unary { "&&" unary } ; unary = "(" or ")" | "!" unary | name
class ConditionParser
{
public:
    explicit ConditionParser(std::vector<Token> tokens)
        : tokens_(std::move(tokens))
    {
    }

    // condition = or, with every token consumed
    std::optional<Condition> parse()
    {
        std::optional<Parsed> parsed = parse_or(0);
        // Leftover tokens make the whole condition fail: `SERVER CLIENT` parses one name and stops
        // at position 1 of 2.
        if (!parsed || position_ != tokens_.size())
        {
            return std::nullopt;
        }
        return std::move(parsed->condition);
    }

private:
    // A condition with the height of its tree, 1 for a lone name. The height is tracked because
    // evaluation recurses down the tree, and it can grow without any nesting in the text.
    struct Parsed
    {
        Condition condition;
        std::size_t depth = 1;
    };

    bool accept(TokenKind kind)
    {
        if (position_ < tokens_.size() && tokens_[position_].kind == kind)
        {
            ++position_;
            return true;
        }
        return false;
    }

    // Joins two operands under a new node, one level above the deeper of them. Chains lean left,
    // so `a || b || c` has depth 3, and a flat chain of 257 names is refused although it has no
    // parentheses.
    template <typename Node> static std::optional<Parsed> combine(Parsed left, Parsed right)
    {
        const std::size_t depth = std::max(left.depth, right.depth) + 1;
        if (depth > max_depth)
        {
            return std::nullopt;
        }
        return Parsed{
            Condition{Node{
                std::make_unique<Condition>(std::move(left.condition)),
                std::make_unique<Condition>(std::move(right.condition))}},
            depth};
    }

    // or = and { "||" and }
    std::optional<Parsed> parse_or(std::size_t nesting)
    {
        std::optional<Parsed> left = parse_and(nesting);
        // Operands come from `parse_and`, so `a || b && c` groups as `a || (b && c)`. When
        // `combine` refuses the depth, `left` becomes empty, which ends the loop and is returned
        // as the failure.
        while (left && accept(TokenKind::Or))
        {
            std::optional<Parsed> right = parse_and(nesting);
            if (!right)
            {
                return std::nullopt;
            }
            left = combine<Condition::Or>(std::move(*left), std::move(*right));
        }
        return left;
    }

    // and = unary { "&&" unary }
    std::optional<Parsed> parse_and(std::size_t nesting)
    {
        std::optional<Parsed> left = parse_unary(nesting);
        while (left && accept(TokenKind::And))
        {
            std::optional<Parsed> right = parse_unary(nesting);
            if (!right)
            {
                return std::nullopt;
            }
            left = combine<Condition::And>(std::move(*left), std::move(*right));
        }
        return left;
    }

    // unary = "(" or ")" | "!" unary | name
    std::optional<Parsed> parse_unary(std::size_t nesting)
    {
        // Bounds the parser's own recursion, which parentheses deepen without adding to the tree's
        // depth. Running out of tokens fails here too, which covers an empty condition and a
        // missing operand as in `SERVER &&`.
        if (nesting > max_depth || position_ >= tokens_.size())
        {
            return std::nullopt;
        }
        if (accept(TokenKind::Open))
        {
            std::optional<Parsed> inner = parse_or(nesting + 1);
            if (!inner || !accept(TokenKind::Close))
            {
                return std::nullopt;
            }
            // Parentheses leave no node behind, so the depth is passed on unchanged.
            return inner;
        }
        if (accept(TokenKind::Not))
        {
            std::optional<Parsed> operand = parse_unary(nesting + 1);
            // Checked before the node is made, so a negation obeys the same limit as `combine`.
            if (!operand || operand->depth + 1 > max_depth)
            {
                return std::nullopt;
            }
            const std::size_t depth = operand->depth + 1;
            return Parsed{Condition{Condition::Not{std::make_unique<Condition>(std::move(operand->condition))}}, depth};
        }
        // The position is still in range: it was checked on entry, and an `accept` that fails does
        // not move it.
        const Token& token = tokens_[position_];
        if (token.kind != TokenKind::Word || !starts_name(token.text))
        {
            return std::nullopt;
        }
        ++position_;
        // The name is copied, so the finished condition does not depend on the text it was parsed
        // from.
        return Parsed{Condition{Condition::Identifier{std::string(token.text)}}, 1};
    }

    // Expects a non-empty word, as the tokenizer produces. A digit is allowed inside a name but
    // not at its start.
    static bool starts_name(std::string_view word)
    {
        const char32_t first = unicode::decode(word, 0).code_point;
        return first == U'_' || unicode::is_letter(first);
    }

    std::vector<Token> tokens_;
    // Moves forward only; each rule decides by the next token, so the parser never has to back up.
    std::size_t position_ = 0;
};

// Unknown stays Unknown: not knowing a condition means not knowing its opposite. The last return
// is for a value outside the enumerators.
Truth negate(Truth truth)
{
    switch (truth)
    {
    case Truth::False:
        return Truth::True;
    case Truth::True:
        return Truth::False;
    case Truth::Unknown:
        return Truth::Unknown;
    }
    return Truth::Unknown;
}

// Evaluates one node for one machine and goes back through `Condition::evaluate` for its operands.
// `machine` has to be a single machine: names are compared for equality, so a set of two would
// match none of them.
struct Evaluator
{
    VmTargets machine;

    Truth operator()(const Condition::Identifier& identifier) const
    {
        constexpr std::array<std::pair<std::string_view, VmTargets>, 3> names{
            {{"SERVER", server}, {"CLIENT", client}, {"UI", ui}}};
        for (const auto& [name, target] : names)
        {
            if (identifier.name == name)
            {
                return target == machine ? Truth::True : Truth::False;
            }
        }
        // Names match by exact case, so `server` or `DEBUG` ends up here and may hold or not.
        return Truth::Unknown;
    }

    Truth operator()(const Condition::Not& negation) const
    {
        return negate(negation.operand->evaluate(machine));
    }

    Truth operator()(const Condition::And& conjunction) const
    {
        const Truth left = conjunction.left->evaluate(machine);
        const Truth right = conjunction.right->evaluate(machine);
        // One false side settles the result even if the other is unknown: on the client, `SERVER
        // && DEBUG` is False, while on the server it is Unknown.
        if (left == Truth::False || right == Truth::False)
        {
            return Truth::False;
        }
        return left == Truth::True && right == Truth::True ? Truth::True : Truth::Unknown;
    }

    Truth operator()(const Condition::Or& disjunction) const
    {
        const Truth left = disjunction.left->evaluate(machine);
        const Truth right = disjunction.right->evaluate(machine);
        // The mirror of And: one true side is enough, so `SERVER || DEBUG` is True on the server
        // and Unknown elsewhere.
        if (left == Truth::True || right == Truth::True)
        {
            return Truth::True;
        }
        return left == Truth::False && right == Truth::False ? Truth::False : Truth::Unknown;
    }
};

// The machines on which a condition is not false, and those on which it is true; all machines for both when
// it does not parse.
struct TargetSets
{
    VmTargets possible = all_machines;
    VmTargets certain = all_machines;
};

// The two sets differ where the result is Unknown. `SERVER && DEBUG` gives a possible set of just
// the server and an empty certain set: its branch may be compiled there, but a later `#else` may
// be as well.
TargetSets target_sets(std::string_view text)
{
    const std::optional<Condition> condition = parse_condition(text);
    if (!condition)
    {
        // Both sets are full, so the branch counts as compiled wherever its surroundings are, and
        // the later branches of the same conditional as compiled nowhere.
        return {};
    }
    TargetSets sets{no_machines, no_machines};
    for (const VmTargets machine : machines)
    {
        const Truth truth = condition->evaluate(machine);
        if (truth != Truth::False)
        {
            sets.possible = sets.possible | machine;
        }
        if (truth == Truth::True)
        {
            sets.certain = sets.certain | machine;
        }
    }
    return sets;
}

// A preprocessor line with its byte range, line feed included.
struct DirectiveLine
{
    Directive directive;
    std::size_t start = 0;
    std::size_t end = 0;
};

// Whether the scan is inside a block comment after the line. Strings are not recognised.
bool ends_in_block_comment(std::string_view line, bool in_block)
{
    for (std::size_t at = 0;;)
    {
        if (in_block)
        {
            const std::size_t close = line.find("*/", at);
            if (close == std::string_view::npos)
            {
                return true;
            }
            in_block = false;
            at = close + 2;
            continue;
        }
        const std::size_t slash = line.find('/', at);
        // No comment can open past this point: there is no further slash, the slash is the last
        // character, or a line comment takes the rest.
        if (slash == std::string_view::npos || slash + 1 == line.size() || line[slash + 1] == '/')
        {
            return false;
        }
        in_block = line[slash + 1] == '*';
        at = slash + (in_block ? 2 : 1);
    }
}

// Collects the recognised conditional directives in text order. Other `#` lines are passed over
// and so become part of the text around them.
std::vector<DirectiveLine> directive_lines(std::string_view text)
{
    std::vector<DirectiveLine> lines;
    bool in_block = false;
    for (std::size_t start = 0; start < text.size();)
    {
        // The minimum covers a last line without a line feed, where one past the line end would
        // lie outside the text.
        const std::size_t end = std::min(ostrel::line_end(text, start) + 1, text.size());
        const std::string_view line = text.substr(start, end - start);
        const std::string_view content = unicode::trim_start(line);
        if (!in_block && content.starts_with('#'))
        {
            if (const std::optional<Directive> directive = parse_directive(content.substr(1)))
            {
                lines.push_back({*directive, start, end});
            }
        }
        // Runs for directive lines as well, and after the check above, because a comment opened on
        // a directive line hides the lines after it but not the directive itself.
        in_block = ends_in_block_comment(line, in_block);
        start = end;
    }
    return lines;
}

// One open conditional.
struct Frame
{
    // The targets in force outside the conditional.
    VmTargets parent;
    // The machines on which an earlier branch is certainly compiled.
    VmTargets taken;
};

// The first span holding the offset; spans in text order do not overlap, so the first one ending after the
// offset is the only candidate.
template <typename Span> const Span* span_holding(const std::vector<Span>& spans, std::size_t offset)
{
    // Binary search, valid because the ends rise along with the starts. Ranges are half-open: an
    // offset equal to a span's end belongs to what follows it.
    const auto span = std::ranges::partition_point(spans, [&](const Span& s) { return s.range.end <= offset; });
    return span != spans.end() && span->range.start <= offset ? &*span : nullptr;
}

} // namespace

std::vector<std::string_view> VmTargets::names() const
{
    // Parallel to `machines`: the text at an index names the machine at that index, so a change of
    // order there has to be made here too.
    constexpr std::array<std::string_view, 3> texts{"SERVER", "CLIENT", "UI"};
    std::vector<std::string_view> result;
    for (std::size_t i = 0; i < machines.size(); ++i)
    {
        if ((*this & machines[i]) != no_machines)
        {
            result.push_back(texts[i]);
        }
    }
    return result;
}

Truth Condition::evaluate(VmTargets machine) const
{
    return std::visit(Evaluator{machine}, node);
}

// Takes the text after the `#`. The word ends at the first character that is not alphanumeric, so
// `if(SERVER)` gives the word `if` and the condition `(SERVER)`. The condition is a trimmed view
// into the text and is not parsed here; a space straight after the `#` leaves an empty word and no
// directive.
std::optional<Directive> parse_directive(std::string_view text)
{
    std::size_t word_end = 0;
    while (word_end < text.size())
    {
        const unicode::Character character = unicode::decode(text, word_end);
        if (!unicode::is_alphanumeric(character.code_point))
        {
            break;
        }
        word_end += character.length;
    }
    const std::string_view word = text.substr(0, word_end);
    const std::string_view condition = unicode::trim(text.substr(word_end));
    if (word == "if" || word == "ifdef")
    {
        return Directive{DirectiveKind::If, condition};
    }
    if (word == "elseif" || word == "elif")
    {
        return Directive{DirectiveKind::ElseIf, condition};
    }
    if (word == "else")
    {
        return Directive{DirectiveKind::Else, {}};
    }
    if (word == "endif")
    {
        return Directive{DirectiveKind::EndIf, {}};
    }
    return std::nullopt;
}

std::optional<Condition> parse_condition(std::string_view text)
{
    return ConditionParser(tokenize(text)).parse();
}

VmTargets condition_targets(std::string_view text)
{
    return target_sets(text).possible;
}

// Lists the stretches not compiled for all machines; text outside the spans is unrestricted. For
// `#if SERVER`, `#elseif CLIENT`, `#else`, the current set goes from the server to the client to
// the UI, as each branch drops the machines taken before it, and `#endif` brings back the set from
// before the `#if`.
std::vector<ConditionalSpan> conditional_spans(std::string_view text)
{
    VmTargets current = all_machines;
    std::size_t span_start = 0;
    std::vector<Frame> frames;
    std::vector<ConditionalSpan> spans;
    for (const DirectiveLine& line : directive_lines(text))
    {
        // The stretch before the directive is closed with the old set before the switch changes
        // it. Nothing is added between two directives on adjacent lines, where the stretch is
        // empty.
        if (current != all_machines && span_start < line.start)
        {
            spans.push_back({{span_start, line.start}, current});
        }
        switch (line.directive.kind)
        {
        case DirectiveKind::If:
        {
            const TargetSets sets = target_sets(line.directive.condition);
            // Only certain machines count as taken: after `#if DEBUG` none are, so its `#else`
            // stays possible everywhere the parent is.
            frames.push_back({current, sets.certain});
            current = current & sets.possible;
            break;
        }
        case DirectiveKind::ElseIf:
            if (!frames.empty())
            {
                const TargetSets sets = target_sets(line.directive.condition);
                Frame& frame = frames.back();
                // Uses `taken` before this branch is added to it; the other way round, the branch
                // would exclude its own machines.
                current = sets.possible & frame.parent & ~frame.taken;
                frame.taken = frame.taken | sets.certain;
            }
            break;
        case DirectiveKind::Else:
            if (!frames.empty())
            {
                current = frames.back().parent & ~frames.back().taken;
            }
            break;
        case DirectiveKind::EndIf:
            if (frames.empty())
            {
                // Changes nothing in effect: with no conditional open, the set is already all
                // machines.
                current = all_machines;
            }
            else
            {
                current = frames.back().parent;
                frames.pop_back();
            }
            break;
        }
        // Starts after the directive, so the directive line itself belongs to no span.
        span_start = line.end;
    }
    // A conditional left open reaches to the end of the text.
    if (current != all_machines && span_start < text.size())
    {
        spans.push_back({{span_start, text.size()}, current});
    }
    return spans;
}

// Follows the same directives as `conditional_spans` but ignores the conditions. A path holds one
// step per open conditional, outermost first: the offset of its `#if` line and the number of the
// branch, 0 for the first. Text after the first `#else` of a conditional starting at offset 40
// thus has the step {40, 1}. Each span keeps its own copy of the path, since the path goes on
// changing.
std::vector<BranchSpan> branch_spans(std::string_view text)
{
    std::vector<BranchStep> path;
    std::size_t span_start = 0;
    std::vector<BranchSpan> spans;
    for (const DirectiveLine& line : directive_lines(text))
    {
        if (!path.empty() && span_start < line.start)
        {
            spans.push_back({path, {span_start, line.start}});
        }
        switch (line.directive.kind)
        {
        case DirectiveKind::If:
            path.push_back({line.start, 0});
            break;
        case DirectiveKind::ElseIf:
        case DirectiveKind::Else:
            if (!path.empty())
            {
                ++path.back().branch;
            }
            break;
        case DirectiveKind::EndIf:
            if (!path.empty())
            {
                path.pop_back();
            }
            break;
        }
        span_start = line.end;
    }
    if (!path.empty() && span_start < text.size())
    {
        spans.push_back({path, {span_start, text.size()}});
    }
    return spans;
}

VmTargets targets_at(const std::vector<ConditionalSpan>& spans, std::size_t offset)
{
    const ConditionalSpan* span = span_holding(spans, offset);
    return span == nullptr ? all_machines : span->targets;
}

// Whether one offset's path is the beginning of the other's. Two branches of one conditional
// differ in their step, {0, 0} against {0, 1}, and give false; a branch and a conditional nested
// in it give true. An offset in no span has an empty path, which begins every other.
bool branches_nested(const std::vector<BranchSpan>& spans, std::size_t a, std::size_t b)
{
    const BranchSpan* second = span_holding(spans, b);
    if (second == nullptr)
    {
        return true;
    }
    const BranchSpan* first = span_holding(spans, a);
    if (first == nullptr)
    {
        return true;
    }
    const std::size_t shared = std::min(first->path.size(), second->path.size());
    return std::equal(
        first->path.begin(), first->path.begin() + static_cast<std::ptrdiff_t>(shared), second->path.begin()
    );
}

} // namespace tarnwick_lsp::conditional
