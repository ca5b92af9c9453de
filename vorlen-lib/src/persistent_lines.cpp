#include "vorlen_lib/persistent_lines.hpp"

#include <algorithm>
#include <span>
#include <vector>

namespace vorlen_lib::persistent_lines
{

namespace
{

constexpr std::size_t chunk_capacity = 64;
// Room for the lines of a chunk of usual width, so that filling it rarely grows the text.
constexpr std::size_t usual_chunk_text = chunk_capacity * 48;

} // namespace

// Lines kept one after the other in one text, each ending where `ends` says.
struct PersistentLines::Chunk
{
    std::shared_ptr<Chunk> previous;
    std::string text;
    std::vector<std::size_t> ends;

    Chunk(std::shared_ptr<Chunk> before, std::string_view lines, std::span<const std::size_t> line_ends)
        : previous(std::move(before))
    {
        text.reserve(std::max(usual_chunk_text, lines.size()));
        text = lines;
        ends.reserve(chunk_capacity);
        ends.assign(line_ends.begin(), line_ends.end());
    }

    Chunk(const Chunk&) = delete;
    Chunk& operator=(const Chunk&) = delete;

    // Unlinks the chain iteratively, so a long one cannot exhaust the stack.
    ~Chunk()
    {
        std::shared_ptr<Chunk> next = std::move(previous);
        while (next && next.use_count() == 1)
        {
            next = std::move(next->previous);
        }
    }

    std::string_view line(std::size_t i) const
    {
        const std::size_t start = i == 0 ? 0 : ends[i - 1];
        return std::string_view(text).substr(start, ends[i] - start);
    }
};

void PersistentLines::push_back(std::string_view line)
{
    ++size_;
    if (!last_ || last_.use_count() != 1 || last_->ends.size() == chunk_capacity)
    {
        // A full chunk of this vector alone takes no more lines: it gives back the room its text did not use.
        if (last_ && last_.use_count() == 1)
        {
            last_->text.shrink_to_fit();
        }
        last_ = std::make_shared<Chunk>(std::move(last_), std::string_view(), std::span<const std::size_t>());
    }
    last_->text += line;
    last_->ends.push_back(last_->text.size());
}

void PersistentLines::pop_back()
{
    --size_;
    if (last_->ends.size() == 1)
    {
        std::shared_ptr<Chunk> previous = last_->previous;
        last_ = std::move(previous);
        return;
    }
    const std::size_t end = last_->ends[last_->ends.size() - 2];
    if (last_.use_count() == 1)
    {
        last_->ends.pop_back();
        last_->text.resize(end);
        return;
    }
    // The shared chunk stays as it is; this vector goes on with a copy of its other lines.
    last_ = std::make_shared<Chunk>(
        last_->previous,
        std::string_view(last_->text).substr(0, end),
        std::span<const std::size_t>(last_->ends).first(last_->ends.size() - 1)
    );
}

std::string_view PersistentLines::back() const
{
    return last_->line(last_->ends.size() - 1);
}

void PersistentLines::for_each(const std::function<void(std::string_view)>& visit) const
{
    std::vector<const Chunk*> chunks;
    for (const Chunk* chunk = last_.get(); chunk != nullptr; chunk = chunk->previous.get())
    {
        chunks.push_back(chunk);
    }
    for (auto it = chunks.rbegin(); it != chunks.rend(); ++it)
    {
        for (std::size_t i = 0; i < (*it)->ends.size(); ++i)
        {
            visit((*it)->line(i));
        }
    }
}

} // namespace vorlen_lib::persistent_lines
