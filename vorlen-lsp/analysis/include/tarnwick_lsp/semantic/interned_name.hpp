#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>

namespace tarnwick_lsp::semantic
{

// A name kept once for the whole process: equal names share one copy of their characters, which is never freed, so
// that each of the many uses of a name in the models costs one pointer. The empty name keeps no characters.
class InternedName
{
public:
    InternedName() = default;

    explicit InternedName(std::string_view text);

    std::string_view view() const
    {
        return text_ == nullptr ? std::string_view() : stored_text(text_);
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

    // The characters are kept right after their count in 32 bits.
    using Size = std::uint32_t;

    static std::string_view stored_text(const char* text)
    {
        Size size = 0;
        std::memcpy(&size, text - sizeof(Size), sizeof(Size));
        return {text, size};
    }

    // The kept copy of a non-empty text.
    static const char* intern(std::string_view text);
    static const char* intern_shared(std::string_view text, std::size_t hash);

    const char* text_ = nullptr;
};

} // namespace tarnwick_lsp::semantic

// Equal names share one copy: its address tells them apart.
template <> struct std::hash<tarnwick_lsp::semantic::InternedName>
{
    std::size_t operator()(tarnwick_lsp::semantic::InternedName name) const noexcept
    {
        return std::hash<const char*>{}(name.text_);
    }
};
