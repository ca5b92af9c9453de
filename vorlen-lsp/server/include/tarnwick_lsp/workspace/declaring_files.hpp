#pragma once

#include "tarnwick_lsp/semantic/document.hpp"
#include "tarnwick_lsp/workspace/indexed_file.hpp"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarnwick_lsp::workspace
{

// Which indexed files declare each name, so that a lookup reads only those files' models instead of every file's.
// It follows the files by their stamps: `synchronise` brings the entries of added, removed and re-analysed files up
// to date, at one step per file and the names of the files that changed.
class DeclaringFiles
{
public:
    using Files = std::map<std::string, IndexedFile, std::less<>>;

    void synchronise(const Files& files);

    // The keys of the files that declare the name, in key order, as of the last `synchronise`.
    std::vector<std::string> lookup(std::string_view name);

private:
    // Keyed by the interned names of the models.
    using Names = std::unordered_map<std::string_view, std::vector<const std::string*>, semantic::NameHash>;

    struct Entry
    {
        std::uint64_t stamp = 0;
        // The keys of `names_` this file's entry was filed under.
        std::vector<std::string_view> names;
    };

    void add(const std::string& key, Entry& entry, const semantic::SemanticDocument& model);

    void drop(const std::string& key, const Entry& entry);

    std::mutex mutex_;
    std::map<std::string, Entry, std::less<>> entries_;
    // For each name, the keys of `entries_` of the files declaring it, in key order.
    Names names_;
};

} // namespace tarnwick_lsp::workspace
