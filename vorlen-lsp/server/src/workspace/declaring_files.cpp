/*
 * Keeps, for each declared name, the keys of the files that declare it, and brings this up to date
 * by comparing file stamps, so unchanged files are not gone through again. A mutex guards both
 * public operations; add and drop rely on their caller holding it.
 */
#include "tarnwick_lsp/workspace/declaring_files.hpp"

#include <algorithm>

namespace tarnwick_lsp::workspace
{

namespace
{

// Compares the keys' text, not their addresses, so the keys of a name stay in file order.
bool key_before(const std::string* left, const std::string* right)
{
    return *left < *right;
}

} // namespace

std::vector<std::string> DeclaringFiles::lookup(std::string_view name)
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> keys;
    if (const auto found = names_.find(name); found != names_.end())
    {
        for (const std::string* key : found->second)
        {
            // Copied out under the lock, since a later synchronise may erase the entry whose key
            // is pointed to.
            keys.push_back(*key);
        }
    }
    return keys;
}

// Walks files and entries side by side, which needs both in ascending key order. With entries a
// and c and files b and c, a is dropped, b is added, and c is redone only if its stamp differs.
void DeclaringFiles::synchronise(const Files& files)
{
    std::lock_guard lock(mutex_);
    auto entry = entries_.begin();
    for (const auto& [key, file] : files)
    {
        while (entry != entries_.end() && entry->first < key)
        {
            drop(entry->first, entry->second);
            entry = entries_.erase(entry);
        }
        if (entry == entries_.end() || entry->first != key)
        {
            entry = entries_.emplace_hint(entry, key, Entry{});
            add(entry->first, entry->second, *file.semantic);
        }
        else if (entry->second.stamp != file.stamp)
        {
            // The old names must go first: add clears the list that drop works from.
            drop(entry->first, entry->second);
            add(entry->first, entry->second, *file.semantic);
        }
        entry->second.stamp = file.stamp;
        ++entry;
    }
    while (entry != entries_.end())
    {
        drop(entry->first, entry->second);
        entry = entries_.erase(entry);
    }
}

void DeclaringFiles::add(const std::string& key, Entry& entry, const semantic::SemanticDocument& model)
{
    entry.names.clear();
    entry.names.reserve(model.declarations_by_name.groups().size());
    for (const auto& group : model.declarations_by_name.groups())
    {
        auto& keys = names_[group.key];
        // The pointer is to the key inside the entry, so an entry must be dropped before it is
        // erased.
        keys.insert(std::ranges::upper_bound(keys, &key, key_before), &key);
        entry.names.push_back(group.key);
    }
}

void DeclaringFiles::drop(const std::string& key, const Entry& entry)
{
    for (const std::string_view name : entry.names)
    {
        const auto found = names_.find(name);
        // Matches by address, which works because add stored this same key's address.
        std::erase(found->second, &key);
        if (found->second.empty())
        {
            names_.erase(found);
        }
    }
}

} // namespace tarnwick_lsp::workspace
