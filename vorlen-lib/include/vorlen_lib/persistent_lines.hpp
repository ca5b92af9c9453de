#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace vorlen_lib::persistent_lines
{

// A vector of lines with constant-time copies: the lines sit in chunks shared between copies. A chunk is only
// appended to in place while no other vector or chunk refers to it, so a copy never sees later appends.
class PersistentLines
{
public:
    void push_back(std::string_view line);

    // Removes the last line; the vector must not be empty. Copies sharing the line keep it.
    void pop_back();

    // The last line, valid until the vector changes; the vector must not be empty.
    std::string_view back() const;

    std::size_t size() const
    {
        return size_;
    }

    bool empty() const
    {
        return size_ == 0;
    }

    // Calls `visit` on every line from the first to the last.
    void for_each(const std::function<void(std::string_view)>& visit) const;

private:
    struct Chunk;

    std::shared_ptr<Chunk> last_;
    std::size_t size_ = 0;
};

} // namespace vorlen_lib::persistent_lines
