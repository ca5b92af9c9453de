/*
 * Turns a source text into a flat token list in which each opener knows the index of its closer,
 * and gives up at the first error. Tokens are pulled one at a time from `TokenIter`, while a stack
 * of open delimiters matches each closer to the innermost opener. On an error the tokens read so
 * far are discarded; `tokenize_partial` is the way to keep going.
 */
#include "ostrel/lexer/lexer.hpp"

#include "delimiter.hpp"
#include "token_iter.hpp"
#include "token_room.hpp"

#include <utility>

namespace ostrel::lexer
{

std::expected<std::vector<TokenItem>, error::LexerError> tokenize(std::string_view source, Dialect dialect)
{
    // Checked before any reading or reserving; the error carries an empty range, as it belongs to
    // no single place.
    if (source.size() > token::max_source_size)
    {
        return std::unexpected(error::LexerError{error::SourceTooLarge{}, {}});
    }
    TokenIter iter(source, dialect);
    std::vector<TokenItem> items;
    items.reserve(token_room::first_room(source.size()));
    std::vector<delimiter::Layer> layers;
    // Counted along rather than asked of the list, whose size and capacity are divisions by the item size.
    std::size_t room = items.capacity();
    for (std::size_t index = 0;; ++index)
    {
        // `index` equals the list's size here, so this is the moment it is full. Growing now keeps
        // `emplace_back` from reallocating by itself.
        if (index == room)
        {
            token_room::grow(items, 0, iter.position(), source.size());
            room = items.capacity();
        }
        // The iterator writes each token straight into its item; the slot is dropped again at the end.
        token::Token& token = items.emplace_back().token;
        const Step step = iter.next(token);
        if (step == Step::Error)
        {
            return std::unexpected(iter.error());
        }
        if (step == Step::End)
        {
            items.pop_back();
            break;
        }
        const delimiter::Pairing pairing = delimiter::pairing_of(token);
        if (pairing.opens)
        {
            // The stack keeps indices rather than pointers, because growing the list may move its
            // items.
            layers.push_back({pairing.closer, index});
        }
        else if (pairing.closes)
        {
            if (layers.empty())
            {
                return std::unexpected(error::LexerError{error::UnexpectedCloser{token.ty()}, token.range()});
            }
            const delimiter::Layer top = layers.back();
            // Only the innermost opener is tried: in `{ [ }` the brace meets a layer that expects
            // `CloseSquare` and is an error, even though an outer layer would accept it.
            if (!token.is(top.expected))
            {
                error::MismatchedDelimiter mismatch{items[top.open_index].token.ty(), token.ty(), top.expected};
                return std::unexpected(error::LexerError{std::move(mismatch), token.range()});
            }
            // The link is stored in the opener: for `[ a ]` with items 0 to 2, item 0 gets closer
            // index 2.
            items[top.open_index].set_closer_index(index);
            layers.pop_back();
        }
    }
    if (!layers.empty())
    {
        // Only the innermost open delimiter is reported: for `{ [` that is the square one.
        const delimiter::Layer top = layers.back();
        const token::Token& opener = items[top.open_index].token;
        return std::unexpected(error::LexerError{error::UnclosedDelimiter{opener.ty(), top.expected}, opener.range()});
    }
    return items;
}

PartialTokenization tokenize_partial(std::string_view source, Dialect dialect)
{
    // The cast gives the largest `std::size_t`, so in practice no error is dropped for reaching
    // the limit.
    return tokenize_partial_with_error_limit(source, dialect, static_cast<std::size_t>(-1));
}

} // namespace ostrel::lexer
