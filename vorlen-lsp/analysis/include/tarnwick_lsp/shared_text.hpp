/*
 * Keeps a string behind a reference-counted pointer to const, so copies share its characters.
 * Reads dereference that pointer unchecked, so even a default-constructed text needs an allocated
 * empty string, and a moved-from one holds null until reassigned.
 */
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace tarnwick_lsp
{

// An immutable document text that copies share: an open document and its entry in the index hold one text.
class SharedText
{
public:
    SharedText()
        : SharedText(std::string())
    {
    }

    SharedText(std::string text)
        : text_(std::make_shared<const std::string>(std::move(text)))
    {
    }

    operator std::string_view() const
    {
        return *text_;
    }

    const std::string& str() const
    {
        return *text_;
    }

    std::size_t size() const
    {
        return text_->size();
    }

    friend bool operator==(const SharedText& left, const SharedText& right)
    {
        // Copies of one text match by pointer, without comparing bytes.
        return left.text_ == right.text_ || left.str() == right.str();
    }

    friend bool operator==(const SharedText& left, const std::string& right)
    {
        return left.str() == right;
    }

    friend bool operator==(const SharedText& left, std::string_view right)
    {
        return left.str() == right;
    }

    // Without this overload a string literal would convert equally well to `std::string` and
    // `std::string_view`, making the comparison ambiguous.
    friend bool operator==(const SharedText& left, const char* right)
    {
        return left.str() == right;
    }

private:
    std::shared_ptr<const std::string> text_;
};

} // namespace tarnwick_lsp
