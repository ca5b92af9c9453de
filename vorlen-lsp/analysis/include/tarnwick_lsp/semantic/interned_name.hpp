#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnwick_lsp::semantic
{

// A name kept once for the whole process: equal names share one string, which is never freed, so that each of the
// many uses of a name in the models costs one pointer. The empty name keeps no string.
class InternedName
{
public:
    InternedName() = default;

    explicit InternedName(std::string_view text);

    std::string_view view() const
    {
        return text_ == nullptr ? std::string_view() : std::string_view(*text_);
    }

    operator std::string_view() const
    {
        return view();
    }

    std::size_t size() const
    {
        return view().size();
    }

    friend bool operator==(InternedName left, InternedName right)
    {
        return left.text_ == right.text_;
    }

    friend bool operator==(InternedName left, std::string_view right)
    {
        return left.view() == right;
    }

private:
    const std::string* text_ = nullptr;
};

} // namespace tarnwick_lsp::semantic
