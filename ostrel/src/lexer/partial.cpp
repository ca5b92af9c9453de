#include "delimiter.hpp"
#include "ostrel/lexer/lexer.hpp"
#include "token_iter.hpp"
#include "token_room.hpp"

#include <algorithm>
#include <utility>

namespace ostrel::lexer
{

namespace
{

// Tokenizes through errors. Three modes: normal; skipping the rest of an error's line; and recovering, which
// drops tokens until the delimiters that were open at the error are all closed. Without `KeepTokens` it only
// follows the delimiters: each token is dropped once seen, and no region or error is kept.
template <bool KeepTokens> class PartialTokenizer
{
public:
    // Reads the source's bytes [start, end).
    PartialTokenizer(std::size_t limit, std::size_t start, std::size_t end)
        : limit_(limit)
        , source_end_(end)
    {
        // As for a whole token list: most texts are one clean region.
        current_.reserve(KeepTokens ? token_room::first_room(end - start) : 1);
    }

    void on_error(error::LexerError error)
    {
        record(std::move(error));
        if (!recovery_.empty())
        {
            return;
        }
        if (!layers_.empty())
        {
            cut_at_outermost_opener();
            close_region();
            recovery_ = take_expected_closers();
            return;
        }
        close_region();
        skip_line_ = true;
    }

    // The slot the iterator writes the next token into, `read` bytes into the source: a new last item of the
    // current list.
    token::Token& next_slot(std::size_t read)
    {
        if constexpr (!KeepTokens)
        {
            current_.clear();
            return current_.emplace_back().token;
        }
        if (current_.empty())
        {
            region_start_ = read;
        }
        if (current_.size() == current_.capacity())
        {
            token_room::grow(current_, region_start_, read, source_end_);
        }
        return current_.emplace_back().token;
    }

    // The slot gave no token.
    void drop_slot()
    {
        current_.pop_back();
    }

    // The iterator wrote a token into the slot; a token that is dropped leaves the list again.
    void on_token()
    {
        const token::Token& token = current_.back().token;
        if (!recovery_.empty())
        {
            recover_over(token);
            drop_slot();
            return;
        }
        if (skip_line_ && token.before_lines().empty())
        {
            if (token.new_line() != nullptr || token.is(token::TerminalToken::Semicolon))
            {
                skip_line_ = false;
            }
            drop_slot();
            return;
        }
        skip_line_ = false;
        const delimiter::Pairing pairing = delimiter::pairing_of(token);
        if (pairing.opens)
        {
            layers_.push_back({pairing.closer, current_.size() - 1});
        }
        else if (pairing.closes)
        {
            pair_closer();
        }
    }

    // The closers the delimiters still open at the end expect, outermost first; none while recovering.
    std::vector<token::TerminalToken> unclosed() &&
    {
        return recovery_.empty() ? take_expected_closers() : std::vector<token::TerminalToken>{};
    }

    PartialTokenization finish() &&
    {
        if (recovery_.empty() && !layers_.empty())
        {
            for (auto layer = layers_.rbegin(); layer != layers_.rend(); ++layer)
            {
                const token::Token& opener = current_[layer->open_index].token;
                record({error::UnclosedDelimiter{opener.ty(), layer->expected}, opener.range()});
            }
            cut_at_outermost_opener();
            close_region();
        }
        else if (!current_.empty())
        {
            result_.regions.push_back({std::move(current_), false});
        }
        return std::move(result_);
    }

private:
    void record(error::LexerError error)
    {
        if (KeepTokens && result_.errors.size() < limit_)
        {
            result_.errors.push_back(std::move(error));
        }
    }

    void close_region()
    {
        if constexpr (!KeepTokens)
        {
            current_.clear();
            return;
        }
        if (!current_.empty())
        {
            result_.regions.push_back({std::exchange(current_, {}), true});
        }
    }

    void cut_at_outermost_opener()
    {
        if constexpr (!KeepTokens)
        {
            current_.clear();
            return;
        }
        const auto cut = static_cast<std::ptrdiff_t>(layers_.front().open_index);
        current_.erase(current_.begin() + cut, current_.end());
    }

    // The closers the open layers expect, outermost first; the layers are emptied.
    std::vector<token::TerminalToken> take_expected_closers()
    {
        std::vector<token::TerminalToken> closers;
        closers.reserve(layers_.size());
        for (const delimiter::Layer& layer : layers_)
        {
            closers.push_back(layer.expected);
        }
        layers_.clear();
        return closers;
    }

    // The innermost entry of `closers` that `type` closes, counted from the bottom.
    static std::optional<std::size_t> find_from_top(
        const std::vector<token::TerminalToken>& closers, const token::TokenType& type
    )
    {
        for (std::size_t i = closers.size(); i > 0; --i)
        {
            if (token::is_terminal(type, closers[i - 1]))
            {
                return i - 1;
            }
        }
        return std::nullopt;
    }

    void recover_over(const token::Token& token)
    {
        if (const auto closer = delimiter::closer_for(token))
        {
            recovery_.push_back(*closer);
        }
        else if (delimiter::is_closer(token))
        {
            if (const auto found = find_from_top(recovery_, token.ty()))
            {
                recovery_.resize(*found);
            }
        }
    }

    // Pairs the closer in the last item with the innermost open layer; a closer that pairs with none is dropped as
    // an error.
    void pair_closer()
    {
        const std::size_t index = current_.size() - 1;
        const token::TokenType type = current_[index].token.ty();
        const Range range = current_[index].token.range();
        if (layers_.empty())
        {
            drop_slot();
            record({error::UnexpectedCloser{type}, range});
            close_region();
            return;
        }
        const delimiter::Layer top = layers_.back();
        if (token::is_terminal(type, top.expected))
        {
            if constexpr (KeepTokens)
            {
                current_[top.open_index].set_closer_index(index);
            }
            layers_.pop_back();
            return;
        }
        drop_slot();
        if constexpr (KeepTokens)
        {
            record({error::MismatchedDelimiter{current_[top.open_index].token.ty(), type, top.expected}, range});
        }
        cut_at_outermost_opener();
        close_region();
        std::vector<token::TerminalToken> closers = take_expected_closers();
        const auto found = find_from_top(closers, type);
        if (found)
        {
            // Closing an outer delimiter closes every layer above it; only those below still need closing.
            closers.resize(*found);
        }
        recovery_ = std::move(closers);
    }

    std::size_t limit_;
    std::size_t source_end_;
    // Where the tokens of the current list began.
    std::size_t region_start_ = 0;
    PartialTokenization result_;
    std::vector<TokenItem> current_;
    std::vector<delimiter::Layer> layers_;
    // Closers still expected while recovering, outermost first; recovering exactly while not empty.
    std::vector<token::TerminalToken> recovery_;
    bool skip_line_ = false;
};

// Feeds every token and error of the source to the tokenizer.
template <bool KeepTokens>
void run(PartialTokenizer<KeepTokens>& tokenizer, std::string_view source, std::size_t start, Dialect dialect)
{
    TokenIter iter(source, start, dialect);
    for (;;)
    {
        switch (iter.next(tokenizer.next_slot(iter.position())))
        {
        case Step::Token:
            tokenizer.on_token();
            break;
        case Step::Error:
            tokenizer.drop_slot();
            tokenizer.on_error(iter.error());
            break;
        case Step::End:
            tokenizer.drop_slot();
            return;
        }
    }
}

} // namespace

PartialTokenization tokenize_partial_with_error_limit(std::string_view source, Dialect dialect, std::size_t limit)
{
    return tokenize_partial_range(source, 0, source.size(), dialect, limit);
}

PartialTokenization tokenize_partial_range(
    std::string_view source, std::size_t start, std::size_t end, Dialect dialect, std::size_t limit
)
{
    if (source.size() > token::max_source_size)
    {
        return {{}, {error::LexerError{error::SourceTooLarge{}, {}}}};
    }
    end = std::min(end, source.size());
    start = std::min(start, end);
    PartialTokenizer<true> tokenizer(limit, start, end);
    run(tokenizer, source.substr(0, end), start, dialect);
    return std::move(tokenizer).finish();
}

std::vector<token::TerminalToken> unclosed_delimiters(std::string_view source, Dialect dialect)
{
    if (source.size() > token::max_source_size)
    {
        return {};
    }
    PartialTokenizer<false> tokenizer(0, 0, source.size());
    run(tokenizer, source, 0, dialect);
    return std::move(tokenizer).unclosed();
}

} // namespace ostrel::lexer
