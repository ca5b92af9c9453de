#pragma once

#include "vorlen_lib/config.hpp"
#include "vorlen_lib/persistent_lines.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace ostrel::token
{
struct Token;
}

namespace vorlen_lib::writer
{

// Whether a line goes on a block comment begun on an earlier line, and if so, whether that comment began a line
// holding only comments.
enum class Continuation : std::uint8_t
{
    None,
    OfCommentLine,
    OfOtherLine,
};

// The text written so far; shared by copies of a writer until one of them changes it. The writers and the attempts
// reading a store count it by hand: one formatting runs on one thread, so the counts need no atomic operations.
struct WriterStore
{
    std::shared_ptr<const config::Format> format;
    // The text being formatted, where rules find a literal's written form.
    std::string_view source;
    persistent_lines::PersistentLines lines;
    // The line being written, beginning with its indentation.
    std::string current_line;
    // Columns left on the current line; negative once the line is over the limit.
    std::ptrdiff_t remaining = 0;
    // Nesting of preprocessor directives; adds to the indentation of new lines.
    std::ptrdiff_t preproc_depth = 0;
    Continuation line_continues = Continuation::None;
    // The last finished line holds only comments, or ends a block comment begun on such a line.
    bool last_line_is_comment = false;
    // The writers reading the store; a write through one of several gives that one a store of its own.
    std::size_t writers = 1;
    // The attempts that may cut the store back; the store is deleted when no writer and no attempt is left.
    std::size_t marks = 0;
};

// The level and the mode flags of a writer, which layout scopes change and put back.
struct Modes
{
    std::size_t indent = 0;
    bool single_line = false;
    bool allow_trailing = false;
    bool flat_mode = false;
    // The last token of the statement or element being printed, when a rule marked it.
    const struct LastToken* last = nullptr;
};

// The last token of a statement or of an element before a dropped comma.
struct LastToken
{
    const ostrel::token::Token* token = nullptr;
    // The token dropped right after `token`, whose end-of-line comments `token` prints as its own; null if none.
    const ostrel::token::Token* dropped = nullptr;
    // `token` ends a statement printed at level `indent`.
    bool ends_statement = false;
    std::size_t indent = 0;
};

// The formatter's output device. A copy costs one count; the first change through a copy gives it a store of its
// own, so a layout tried on a copy leaves no trace in the original. It holds only its modes and its store, so that
// moving it, which layouts do at every step, copies little.
class Writer
{
public:
    // `source` is the text being formatted, where rules find a literal's written form.
    explicit Writer(std::shared_ptr<const config::Format> format, std::string_view source = {});

    Writer(const Writer& other)
        : modes(other.modes)
        , store_(other.store_)
    {
        ++store_->writers;
    }

    Writer(Writer&& other) noexcept
        : modes(other.modes)
        , store_(std::exchange(other.store_, nullptr))
    {
    }

    Writer& operator=(const Writer& other)
    {
        return *this = Writer(other);
    }

    Writer& operator=(Writer&& other) noexcept
    {
        if (this != &other)
        {
            release();
            modes = other.modes;
            store_ = std::exchange(other.store_, nullptr);
        }
        return *this;
    }

    ~Writer()
    {
        release();
    }

    // The level given to lines started from now on and the mode flags; free for rules to change.
    Modes modes;

    const config::Format& format() const
    {
        return *store_->format;
    }

    std::string_view source() const
    {
        return store_->source;
    }

    // Appends text; false (the writer must be dropped) when in single-line mode the line goes over the limit.
    [[nodiscard]] bool write(std::string_view text)
    {
        WriterStore& store = own_store();
        store.current_line += text;
        store.remaining -= static_cast<std::ptrdiff_t>(text.size());
        return !(modes.single_line && store.remaining < 0);
    }

    // One blank, unless the line is empty or already ends with white space. Never fails.
    void write_space();

    // Ends the line and starts an indented one; false in single-line mode.
    [[nodiscard]] bool write_new_line();

    // Makes sure the writer stands at the start of an indented line; false in single-line mode on a line with text.
    [[nodiscard]] bool empty_line();

    // Ends the line and starts one without indentation; false in single-line mode.
    [[nodiscard]] bool write_raw_new_line();

    // The current line holds only white space and the last finished line ends with `{`.
    bool is_at_block_start() const;

    // No line has been finished and nothing has been written.
    bool is_at_output_start() const;

    // The current line and the last finished line hold only white space: an empty line was just written.
    bool is_after_empty_line() const;

    // The current line holds only white space and the last finished line holds only comments: what is written now
    // reads that line as its own comment line the next time.
    bool is_after_comment_line() const
    {
        return store_->last_line_is_comment && is_current_line_blank();
    }

    std::ptrdiff_t remaining() const
    {
        return store_->remaining;
    }

    // The columns left on the current line, 0 when it is full or over the limit.
    std::size_t remaining_columns() const;

    std::ptrdiff_t preproc_depth() const
    {
        return store_->preproc_depth;
    }

    // Changes the preprocessor depth of lines started later; it never goes below 0.
    void adjust_preproc_depth(std::ptrdiff_t delta);

    std::string_view current_line() const
    {
        return store_->current_line;
    }

    // The output: every line without its trailing white space, finished lines ending with a line feed.
    std::string text() const;

    // Runs `f` one level deeper (or, in flat mode, at the same level with flat mode cleared); the level and
    // flags are put back on the result.
    template <class F> std::optional<Writer> with_indent(F&& f) &&
    {
        const Modes saved = modes;
        if (modes.flat_mode)
        {
            modes.flat_mode = false;
        }
        else
        {
            ++modes.indent;
        }
        return restored(std::invoke(std::forward<F>(f), std::move(*this)), saved);
    }

    // Runs `f` with single-line mode off; the level and flags are put back on the result.
    template <class F> std::optional<Writer> with_allow_newlines(F&& f) &&
    {
        const Modes saved = modes;
        modes.single_line = false;
        return restored(std::invoke(std::forward<F>(f), std::move(*this)), saved);
    }

    // Runs `f` on this writer; on success the result is returned and this writer must not be used again, on failure
    // it stands as before. A writer alone on its store lets `f` write there and cuts the text back when `f` fails,
    // which costs far less than running `f` on a copy.
    template <class F> std::optional<Writer> attempt(const F& f)
    {
        if (store_->writers != 1)
        {
            return std::invoke(f, Writer(*this));
        }
        Mark mark(*this);
        std::optional<Writer> result = std::invoke(f, std::move(*this));
        if (!result)
        {
            rewind(mark);
        }
        return result;
    }

    // Puts `saved` back on a result of an inner layout.
    static std::optional<Writer> restored(std::optional<Writer> result, const Modes& saved)
    {
        if (result)
        {
            result->modes = saved;
        }
        return result;
    }

private:
    // Where an attempt started. It keeps the store alive without counting as a writer, so the attempt writes there.
    class Mark
    {
    public:
        explicit Mark(const Writer& w);
        Mark(const Mark&) = delete;
        Mark& operator=(const Mark&) = delete;
        ~Mark();

        WriterStore* store;
        std::size_t lines;
        std::size_t line_length;
        // A blank line may be started over at another level, so its text is kept whole.
        bool line_is_blank;
        std::string blank_line;
        std::ptrdiff_t remaining;
        std::ptrdiff_t preproc_depth;
        Continuation line_continues;
        bool last_line_is_comment;
        Modes modes;
    };

    // The store, first copied when other writers share it.
    WriterStore& own_store()
    {
        if (store_->writers != 1)
        {
            copy_store();
        }
        return *store_;
    }

    // Most writers given up were moved from and hold no store.
    void release()
    {
        if (store_ != nullptr)
        {
            release_store(store_);
        }
    }

    static void release_store(WriterStore* store);

    void rewind(Mark& mark);
    void copy_store();
    bool is_current_line_blank() const;
    void start_line(bool indented);
    void finish_line(WriterStore& store);

    WriterStore* store_;
};

} // namespace vorlen_lib::writer
