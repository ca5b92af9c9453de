#pragma once

#include <cstddef>
#include <functional>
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

    // By bytes, as the texts compare.
    friend auto operator<=>(InternedName left, InternedName right)
    {
        return left.view() <=> right.view();
    }

private:
    friend struct std::hash<InternedName>;

    const std::string* text_ = nullptr;
};

} // namespace tarnwick_lsp::semantic

// Equal names share one string: its address tells them apart.
template <> struct std::hash<tarnwick_lsp::semantic::InternedName>
{
    std::size_t operator()(tarnwick_lsp::semantic::InternedName name) const noexcept
    {
        return std::hash<const std::string*>{}(name.text_);
    }
};
