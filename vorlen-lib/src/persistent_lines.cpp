#include "vorlen_lib/persistent_lines.hpp"

#include <vector>

namespace vorlen_lib::persistent_lines
{

namespace
{

constexpr std::size_t chunk_capacity = 64;

} // namespace

struct PersistentLines::Chunk
{
    std::shared_ptr<Chunk> previous;
    std::vector<std::string> lines;

    Chunk(std::shared_ptr<Chunk> before, std::string first)
        : previous(std::move(before))
    {
        lines.reserve(chunk_capacity);
        lines.push_back(std::move(first));
    }

    Chunk(std::shared_ptr<Chunk> before, std::vector<std::string> copied)
        : previous(std::move(before))
        , lines(std::move(copied))
    {
        lines.reserve(chunk_capacity);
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
};

void PersistentLines::push_back(std::string line)
{
    ++size_;
    if (last_ && last_.use_count() == 1 && last_->lines.size() < chunk_capacity)
    {
        last_->lines.push_back(std::move(line));
        return;
    }
    last_ = std::make_shared<Chunk>(std::move(last_), std::move(line));
}

std::string PersistentLines::pop_back()
{
    --size_;
    std::string line;
    if (last_.use_count() == 1)
    {
        line = std::move(last_->lines.back());
        last_->lines.pop_back();
        if (!last_->lines.empty())
        {
            return line;
        }
    }
    else
    {
        line = last_->lines.back();
        if (last_->lines.size() > 1)
        {
            // The shared chunk stays as it is; this vector goes on with a copy of its other lines.
            std::vector<std::string> rest(last_->lines.begin(), last_->lines.end() - 1);
            last_ = std::make_shared<Chunk>(last_->previous, std::move(rest));
            return line;
        }
    }
    std::shared_ptr<Chunk> previous = last_->previous;
    last_ = std::move(previous);
    return line;
}

const std::string& PersistentLines::back() const
{
    return last_->lines.back();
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
        for (const std::string& line : (*it)->lines)
        {
            visit(line);
        }
    }
}

} // namespace vorlen_lib::persistent_lines
