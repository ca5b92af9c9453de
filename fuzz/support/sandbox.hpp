#pragma once

#include "tarnwick_lsp/uri.hpp"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

// A small folder tree that stands for the whole file system of a fuzzed server session: every file URI and path
// a fuzzed message names is moved inside it, so no input makes the server scan or read the real disk.
namespace tarnwick_fuzz::sandbox
{

// Writes a file of the tree once; a new copy is renamed into place so processes side by side never see half of it.
inline void write_file(const std::filesystem::path& path, std::string_view text)
{
    std::error_code error;
    if (std::filesystem::exists(path, error))
    {
        return;
    }
    std::filesystem::create_directories(path.parent_path(), error);
    const std::filesystem::path temporary = path.string() + "." + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    std::filesystem::rename(temporary, path, error);
}

// The tree: a mod folder `/ws` with a manifest, two scripts and a formatter configuration.
inline std::filesystem::path make_root()
{
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "tarnwick-fuzz-lsp";
    const std::filesystem::path scripts = root / "ws" / "mod" / "scripts" / "vscripts";
    write_file(
        root / "ws" / "mod.json",
        R"({"Name": "fuzz", "LoadPriority": 1, "Scripts": [)"
        R"({"Path": "a.nut", "RunOn": "SERVER", "ServerCallback": {"Before": "A_Init"}},)"
        R"({"Path": "b.nut", "RunOn": "CLIENT || UI"}]})"
        "\n"
    );
    write_file(scripts / "a.nut", "global function A_Init\nvoid function A_Init() {\n\tthread Spin()\n}\n");
    write_file(scripts / "b.nut", "struct Point { int x }\nint function Twice(int a) { return a * 2 }\n");
    write_file(root / "ws" / ".tarnwick.toml", "indent_style = \"spaces\"\n");
    return root;
}

inline const std::filesystem::path& root()
{
    static const std::filesystem::path made = make_root();
    return made;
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
