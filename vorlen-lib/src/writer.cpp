#include "vorlen_lib/writer.hpp"

#include "vorlen_lib/unicode.hpp"

#include <algorithm>
#include <limits>

namespace vorlen_lib::writer
{

namespace
{

// A column limit beyond the signed range never forces a break.
std::ptrdiff_t signed_limit(std::size_t column_limit)
{
    constexpr auto max = static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max());
    return static_cast<std::ptrdiff_t>(column_limit > max ? max : column_limit);
}

// Lines end with a visible ASCII byte far more often than not; such a line has no white space to trim.
bool ends_visible_ascii(std::string_view line)
{
    return !line.empty() && line.back() > ' ' && line.back() < '\x7F';
}

std::string_view trimmed_end(std::string_view line)
{
    return ends_visible_ascii(line) ? line : unicode::trim_end(line);
}

bool is_ascii_whitespace(unsigned char byte)
{
    return byte == ' ' || (byte >= '\t' && byte <= '\r');
}

// ASCII bytes are read as they are; only from a multi-byte character on is the text decoded.
bool is_blank(std::string_view line)
{
    for (std::size_t i = line.size(); i > 0; --i)
    {
        const auto byte = static_cast<unsigned char>(line[i - 1]);
        if (byte >= 0x80U)
        {
            return unicode::trim_end(line.substr(0, i)).empty();
        }
        if (!is_ascii_whitespace(byte))
        {
            return false;
        }
    }
    return true;
}

// The line from its first character that is not white space on.
std::string_view trimmed_start(std::string_view line)
{
    std::size_t start = 0;
    while (start < line.size() && is_ascii_whitespace(static_cast<unsigned char>(line[start])))
    {
        ++start;
    }
    line.remove_prefix(start);
    return !line.empty() && static_cast<unsigned char>(line.front()) >= 0x80U ? unicode::trim_start(line) : line;
}

// An ASCII last byte decides alone; only a multi-byte character needs decoding.
bool ends_in_whitespace(std::string_view line)
{
    const auto last = static_cast<unsigned char>(line.back());
    if (last < 0x80U)
    {
        return is_ascii_whitespace(last);
    }
    return unicode::ends_with_whitespace(line);
}

// From its first non-blank on, the line holds comments and nothing else: block comments, maybe followed by a line
// comment or a directive. Formatted again, such a line is a comment line of the token after it.
bool holds_only_comments(std::string_view line)
{
    line = trimmed_start(line);
    if (!line.starts_with("/*"))
    {
        return line.starts_with("//") || line.starts_with('#');
    }
    while (line.starts_with("/*"))
    {
        const std::size_t end = line.find("*/", 2);
        if (end == std::string_view::npos)
        {
            return true;
        }
        line = trimmed_start(line.substr(end + 2));
    }
    return line.empty() || line.starts_with("//") || line.starts_with('#');
}

// Formatted again, the line is a comment line: it holds only comments, or it ends a block comment that began a line
// holding only comments and holds only comments after it.
bool is_comment_line(std::string_view line, Continuation continues)
{
    switch (continues)
    {
    case Continuation::None:
        return holds_only_comments(line);
    case Continuation::OfCommentLine:
    {
        const std::size_t close = line.find("*/");
        const std::string_view rest =
            close == std::string_view::npos ? std::string_view() : unicode::trim_start(line.substr(close + 2));
        return rest.empty() || holds_only_comments(rest);
    }
    case Continuation::OfOtherLine:
        return false;
    }
    return false;
}

} // namespace

Writer::Writer(std::shared_ptr<const config::Format> format, std::string_view source)
    : store_(new WriterStore)
{
    // Room for a usual line; the line keeps it from then on.
    constexpr std::size_t usual_line = 128;
    store_->format = std::move(format);
    store_->source = source;
    store_->current_line.reserve(usual_line);
    store_->remaining = signed_limit(store_->format->column_limit);
}

void Writer::copy_store()
{
    // The copy's line keeps the original's room: the layout tried on the copy goes on writing there.
    auto* copy = new WriterStore;
    copy->format = store_->format;
    copy->source = store_->source;
    copy->lines = store_->lines;
    copy->current_line.reserve(store_->current_line.capacity());
    copy->current_line = store_->current_line;
    copy->remaining = store_->remaining;
    copy->preproc_depth = store_->preproc_depth;
    copy->line_continues = store_->line_continues;
    copy->last_line_is_comment = store_->last_line_is_comment;
    --store_->writers;
    store_ = copy;
}

Writer::Mark::Mark(const Writer& w)
    : store(w.store_)
    , lines(w.store_->lines.size())
    , line_length(w.store_->current_line.size())
    , line_is_blank(is_blank(w.store_->current_line))
    , remaining(w.store_->remaining)
    , preproc_depth(w.store_->preproc_depth)
    , line_continues(w.store_->line_continues)
    , last_line_is_comment(w.store_->last_line_is_comment)
    , modes(w.modes)
{
    ++store->marks;
    if (line_is_blank)
    {
        blank_line = store->current_line;
    }
}

void Writer::release_store(WriterStore* store)
{
    if (--store->writers == 0 && store->marks == 0)
    {
        delete store;
    }
}

Writer::Mark::~Mark()
{
    if (--store->marks == 0 && store->writers == 0)
    {
        delete store;
    }
}

void Writer::rewind(Mark& mark)
{
    release();
    store_ = mark.store;
    ++store_->writers;
    modes = mark.modes;
    // Lines and text are only ever added after the mark, except a blank line started over; a writer still reading
    // the store keeps its text, as this one then cuts back a copy.
    WriterStore& store = own_store();
    while (store.lines.size() > mark.lines + 1)
    {
        store.lines.pop_back();
    }
    if (store.lines.size() > mark.lines)
    {
        store.current_line.assign(store.lines.back());
        store.lines.pop_back();
    }
    if (mark.line_is_blank)
    {
        store.current_line = std::move(mark.blank_line);
    }
    else
    {
        store.current_line.resize(mark.line_length);
    }
    store.remaining = mark.remaining;
    store.preproc_depth = mark.preproc_depth;
    store.line_continues = mark.line_continues;
    store.last_line_is_comment = mark.last_line_is_comment;
}

void Writer::start_line(bool indented)
{
    // The line's text is written over, so that it keeps the room it has grown to.
    WriterStore& store = own_store();
    store.current_line.clear();
    if (indented)
    {
        const std::size_t levels = modes.indent + static_cast<std::size_t>(store.preproc_depth);
        const std::string& indent = store.format->indent;
        if (indent.size() == 1)
        {
            store.current_line.append(levels, indent.front());
        }
        else
        {
            for (std::size_t i = 0; i < levels; ++i)
            {
                store.current_line += indent;
            }
        }
    }
    store.remaining = signed_limit(store.format->column_limit) - static_cast<std::ptrdiff_t>(store.current_line.size());
    store.line_continues = Continuation::None;
}

void Writer::finish_line(WriterStore& store)
{
    store.lines.push_back(store.current_line);
    store.last_line_is_comment = is_comment_line(store.current_line, store.line_continues);
}

void Writer::write_space()
{
    const std::string_view line = store_->current_line;
    if (line.empty() || ends_in_whitespace(line))
    {
        return;
    }
    WriterStore& store = own_store();
    store.current_line.push_back(' ');
    store.remaining -= 1;
}

bool Writer::write_new_line()
{
    if (modes.single_line)
    {
        return false;
    }
    finish_line(own_store());
    start_line(true);
    return true;
}

bool Writer::empty_line()
{
    if (!is_blank(store_->current_line))
    {
        return write_new_line();
    }
    start_line(true);
    return true;
}

bool Writer::write_raw_new_line()
{
    if (modes.single_line)
    {
        return false;
    }
    WriterStore& store = own_store();
    Continuation continues = store.line_continues;
    if (continues == Continuation::None)
    {
        continues = holds_only_comments(store.current_line) ? Continuation::OfCommentLine : Continuation::OfOtherLine;
    }
    finish_line(store);
    start_line(false);
    store.line_continues = continues;
    return true;
}

bool Writer::is_at_block_start() const
{
    if (!is_blank(store_->current_line) || store_->lines.empty())
    {
        return false;
    }
    return trimmed_end(store_->lines.back()).ends_with('{');
}

bool Writer::is_at_output_start() const
{
    return store_->lines.empty() && store_->current_line.empty();
}

bool Writer::is_current_line_blank() const
{
    return is_blank(store_->current_line);
}

bool Writer::is_after_empty_line() const
{
    return is_blank(store_->current_line) && !store_->lines.empty() && is_blank(store_->lines.back());
}

std::size_t Writer::remaining_columns() const
{
    return store_->remaining > 0 ? static_cast<std::size_t>(store_->remaining) : 0;
}

void Writer::adjust_preproc_depth(std::ptrdiff_t delta)
{
    WriterStore& store = own_store();
    store.preproc_depth = store.preproc_depth + delta < 0 ? 0 : store.preproc_depth + delta;
}

std::string Writer::text() const
{
    // Sized once for every line and its line feed, then written in place; with room for a final line feed, which
    // the caller adds when the last line is not blank.
    std::size_t bound = store_->current_line.size();
    store_->lines.for_each([&bound](std::string_view line) { bound += line.size() + 1; });
    std::string out;
    out.reserve(bound + 1);
    out.resize_and_overwrite(
        bound,
        [this](char* data, std::size_t)
        {
            char* end = data;
            store_->lines.for_each(
                [&end](std::string_view line)
                {
                    const std::string_view kept = trimmed_end(line);
                    end = std::copy(kept.begin(), kept.end(), end);
                    *end++ = '\n';
                }
            );
            const std::string_view last = trimmed_end(store_->current_line);
            end = std::copy(last.begin(), last.end(), end);
            return static_cast<std::size_t>(end - data);
        }
    );
    return out;
}

} // namespace vorlen_lib::writer
