#pragma once

#include "tarnwick_lsp/uri.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <system_error>

// A small folder tree that stands for the whole file system of a fuzzed server session: every file URI and path
// a fuzzed message names is moved inside it, so no input makes the server scan or read the real disk.
namespace tarnwick_fuzz::sandbox
{

inline void write_file(const std::filesystem::path& path, std::string_view text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// The tree of this process: a fresh folder in the temporary folder holding a mod folder `/ws` with a manifest, two
// scripts and a formatter configuration, removed when the process exits.
class Tree
{
public:
    Tree()
    {
        std::string name = (std::filesystem::temp_directory_path() / "tarnwick-fuzz-lsp-XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr)
        {
            std::perror("tarnwick fuzz: cannot make the sandbox folder");
            std::abort();
        }
        root_ = name;
        const std::filesystem::path scripts = root_ / "ws" / "mod" / "scripts" / "vscripts";
        write_file(
            root_ / "ws" / "mod.json",
            R"({"Name": "fuzz", "LoadPriority": 1, "Scripts": [)"
            R"({"Path": "a.nut", "RunOn": "SERVER", "ServerCallback": {"Before": "A_Init"}},)"
            R"({"Path": "b.nut", "RunOn": "CLIENT || UI"}]})"
            "\n"
        );
        write_file(scripts / "a.nut", "global function A_Init\nvoid function A_Init() {\n\tthread Spin()\n}\n");
        write_file(scripts / "b.nut", "struct Point { int x }\nint function Twice(int a) { return a * 2 }\n");
        write_file(root_ / "ws" / ".tarnwick.toml", "indent_style = \"spaces\"\n");
    }

    ~Tree()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    const std::filesystem::path& root() const
    {
        return root_;
    }

private:
    std::filesystem::path root_;
};

inline const std::filesystem::path& root()
{
    static const Tree tree;
    return tree.root();
}

// The path inside the tree for any path: `..` cannot leave it, a relative path counts from its top.
inline std::filesystem::path confined(const std::filesystem::path& path)
{
    return root() / (std::filesystem::path("/") / path).lexically_normal().relative_path();
}

inline bool is_file_uri(std::string_view text)
{
    constexpr std::string_view scheme = "file:";
    if (text.size() < scheme.size())
    {
        return false;
    }
    for (std::size_t i = 0; i < scheme.size(); ++i)
    {
        const char c = text[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != scheme[i])
        {
            return false;
        }
    }
    return true;
}

// A file URI moved inside the tree; a URI that names no local path stays as it is, the server refuses it too.
inline std::string confined_uri(const std::string& uri)
{
    const auto path = tarnwick_lsp::uri::to_file_path(uri);
    if (!path)
    {
        return uri;
    }
    const auto moved = tarnwick_lsp::uri::from_file_path(confined(*path));
    return moved ? *moved : uri;
}

// Moves every file URI in a message's params inside the tree, and the paths of the options that name files;
// document texts stay as they are.
inline void confine(nlohmann::json& value, std::string_view key = {})
{
    if (value.is_string() && key != "text")
    {
        const std::string& text = value.get_ref<const std::string&>();
        if (is_file_uri(text))
        {
            value = confined_uri(text);
        }
        else if (key == "configFile" || key == "rootPath" || key == "apiSourceRoots")
        {
            value = confined(text).string();
        }
        return;
    }
    if (value.is_object())
    {
        for (auto member = value.begin(); member != value.end(); ++member)
        {
            confine(member.value(), member.key());
        }
        return;
    }
    if (value.is_array())
    {
        for (auto& inner : value)
        {
            confine(inner, key);
        }
    }
}

} // namespace tarnwick_fuzz::sandbox
