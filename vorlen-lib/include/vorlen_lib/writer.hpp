#pragma once

#include "vorlen_lib/config.hpp"
#include "vorlen_lib/persistent_lines.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vorlen_lib::writer
{

// The text written so far; shared by copies of a writer until one of them changes it.
struct WriterStore
{
    // Kept alive by every store, so that writers can hold a plain pointer to it.
    std::shared_ptr<const config::Format> format;
    persistent_lines::PersistentLines lines;
    // The line being written, beginning with its indentation.
    std::string current_line;
    // Columns left on the current line; negative once the line is over the limit.
    std::ptrdiff_t remaining = 0;
    // Nesting of preprocessor directives; adds to the indentation of new lines.
    std::ptrdiff_t preproc_depth = 0;
};

// The level and the mode flags of a writer, which layout scopes change and put back.
struct Modes
{
    std::size_t indent = 0;
    bool single_line = false;
    bool allow_trailing = false;
    bool flat_mode = false;
};

// The formatter's output device. A copy costs two reference counts; the first change through a copy gives it a
// store of its own, so a layout tried on a copy leaves no trace in the original.
class Writer
{
public:
    // `source` is the text being formatted, where rules find a literal's written form.
    explicit Writer(std::shared_ptr<const config::Format> format, std::string_view source = {});

    // The level given to lines started from now on and the mode flags; free for rules to change.
    Modes modes;

    const config::Format& format() const
    {
        return *format_;
    }

    std::string_view source() const
    {
        return source_;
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

    // The current line holds only white space and the last finished line is a line comment or a directive: what
    // is written now reads that line as its own comment line the next time.
    bool is_after_comment_line() const;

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
    // The store, first copied when other writers share it.
    WriterStore& own_store()
    {
        if (store_.use_count() != 1)
        {
            copy_store();
        }
        return *store_;
    }

    void copy_store();
    std::string indentation() const;
    void start_line(std::string line);

    // The options, owned by the store: copying a writer then changes one reference count, not two.
    const config::Format* format_;
    std::shared_ptr<WriterStore> store_;
    std::string_view source_;
};

} // namespace vorlen_lib::writer
