/*
 * Builds a folder of mods from the script corpus and picks names in it for the benchmark to ask
 * about. The symbol outline tells which names are global and where functions lie, and the lexer
 * finds the places to rename and the calls to count. Each mod gets the corpus with its own suffix
 * on the global names, so the copies do not declare the same globals. Grown scripts are written
 * after these copies, and most_called_global reads the written files back, so its offsets fit what
 * is on disk.
 */
#include "shaped_workspace.hpp"

#include "ostrel/lexer/lexer.hpp"
#include "tarnwick_lsp/symbol/extract.hpp"
#include "tarnwick_testing/corpus.hpp"
#include "tarnwick_testing/file.hpp"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <tuple>
#include <unordered_map>

namespace bench::workspace
{
namespace
{

using tarnwick_lsp::symbol::SymbolKind;

bool is_global_kind(SymbolKind kind)
{
    switch (kind)
    {
    case SymbolKind::Class:
    case SymbolKind::Enum:
    case SymbolKind::Function:
    case SymbolKind::Variable:
    case SymbolKind::Constant:
    case SymbolKind::Struct:
        return true;
    // Members are left out because rename_globals skips names after a dot; renaming their
    // declarations would part them from those uses.
    case SymbolKind::Method:
    case SymbolKind::Field:
    case SymbolKind::Constructor:
    case SymbolKind::EnumMember:
    case SymbolKind::TypeParameter:
        return false;
    }
    return false;
}

void write_file(const std::filesystem::path& path, std::string_view text)
{
    std::filesystem::create_directories(path.parent_path());
    // Opening truncates, so writing a path again replaces its content.
    std::ofstream(path, std::ios::binary) << text;
}

const tarnwick_testing::Script& largest_script(std::size_t at_most)
{
    const tarnwick_testing::Script* chosen = nullptr;
    for (const auto& script : tarnwick_testing::corpus())
    {
        // The limit is inclusive and the first of equally large scripts wins: sizes 100, 300 and
        // 200 with a limit of 250 give 200.
        if (script.text.size() <= at_most && (chosen == nullptr || script.text.size() > chosen->text.size()))
        {
            chosen = &script;
        }
    }
    if (chosen == nullptr)
    {
        throw std::runtime_error("corpus folder missing or empty");
    }
    return *chosen;
}

std::string mod_suffix(int mod)
{
    return "_m" + std::to_string(mod);
}

constexpr std::size_t megabyte = 1024 * 1024;

// The symbols at the top of a text's outline.
std::vector<tarnwick_lsp::symbol::OwnedDocumentSymbol> top_level_symbols(std::string_view text)
{
    const auto outline = tarnwick_lsp::symbol::extract(text);
    std::vector<tarnwick_lsp::symbol::OwnedDocumentSymbol> top;
    // Stepping to the next sibling jumps over a symbol's children, which stand in the same flat
    // list.
    for (std::size_t at = 0; at < outline.size(); at = tarnwick_lsp::symbol::next_sibling(outline, at))
    {
        top.push_back(outline[at]);
    }
    return top;
}

} // namespace

std::unordered_set<std::string> corpus_global_names()
{
    std::unordered_set<std::string> names;
    for (const auto& script : tarnwick_testing::corpus())
    {
        for (const auto& symbol : top_level_symbols(script.text))
        {
            // A symbol may have an empty name, which is no use for renaming.
            if (is_global_kind(symbol.kind) && !symbol.name.view().empty())
            {
                names.emplace(symbol.name.view());
            }
        }
    }
    return names;
}

std::string rename_globals(std::string_view text, const std::unordered_set<std::string>& names, std::string_view suffix)
{
    std::string renamed;
    renamed.reserve(text.size() + text.size() / 16);
    std::size_t copied = 0;
    for (const auto& region : ostrel::lexer::tokenize_partial(text, ostrel::Dialect::Extended).regions)
    {
        // Starts afresh in each region, so a dot that ends one region has no effect on the next.
        bool after_dot = false;
        for (const auto& item : region.tokens)
        {
            const auto& token = item.token;
            // With Foo and Bar both known and the suffix _m2, `Foo.Bar()` becomes `Foo_m2.Bar()`:
            // Foo is copied up to offset 3 and suffixed, Bar follows a dot, and the rest is copied
            // at the end. Text between tokens passes through unchanged.
            if (auto identifier = token.identifier();
                identifier && !after_dot && names.contains(std::string(identifier->text)))
            {
                const auto end = token.range().end;
                renamed.append(text.substr(copied, end - copied));
                renamed.append(suffix);
                copied = end;
            }
            after_dot = token.is(ostrel::token::TerminalToken::Dot);
        }
    }
    renamed.append(text.substr(copied));
    return renamed;
}

std::string grow_with_function_copies(std::string start, std::string_view text, std::size_t size, std::string_view tag)
{
    const auto symbols = top_level_symbols(text);
    // Without a function the text could not grow and the loop below would not end.
    bool any = std::any_of(
        symbols.begin(), symbols.end(), [](const auto& symbol) { return symbol.kind == SymbolKind::Function; }
    );
    for (int round = 1; any && start.size() < size; ++round)
    {
        for (const auto& symbol : symbols)
        {
            // The size is checked before each copy, so the result can exceed it by the last
            // function copied but a function is not cut short.
            if (symbol.kind != SymbolKind::Function || start.size() >= size)
            {
                continue;
            }
            // From the start of the line, so that a return type before `function` is copied too.
            const auto line_start = text.rfind('\n', symbol.range.start);
            const auto from = line_start == std::string_view::npos ? 0 : line_start + 1;
            // The tag and round go directly behind the name, so foo_m1 becomes foo_m1_r1, then
            // foo_m1_r2. The body is copied as it stands and still calls the untagged names.
            const auto name = symbol.selection_range;
            start += "\n";
            start.append(text.substr(from, name.end - from));
            start.append(tag);
            start.append(std::to_string(round));
            start.append(text.substr(name.end, symbol.range.end - name.end));
            start += "\n";
        }
    }
    return start;
}

ShapedWorkspace::ShapedWorkspace()
    : names_(corpus_global_names())
{
    const auto& largest = largest_script(SIZE_MAX);
    // A smaller source, so the two larger files consist of many rounds of copies.
    const auto& base = largest_script(256 * 1024);
    for (int mod = 1; mod <= mods; ++mod)
    {
        const auto folder = folder_.make_dir("mod" + std::to_string(mod));
        for (const auto& script : tarnwick_testing::corpus())
        {
            const auto path = folder / std::filesystem::relative(script.path, tarnwick_testing::corpus_folder());
            // The names come from the whole corpus, so a use is renamed even when another script
            // declares the global.
            write_script(path, rename_globals(script.text, names_, mod_suffix(mod)));
        }
        // For mod 3 this gives the name Bench.Mod3, load priority 3 and an empty script list.
        write_file(
            folder / "mod.json",
            R"({"Name": "Bench.Mod)" + std::to_string(mod) + R"(", "LoadPriority": )" + std::to_string(mod) +
                R"(, "Scripts": []})"
        );
    }
    const auto in_mod = [&](int mod, const std::filesystem::path& path) {
        return root() / ("mod" + std::to_string(mod)) /
               std::filesystem::relative(path, tarnwick_testing::corpus_folder());
    };

    const auto edited_base = rename_globals(largest.text, names_, mod_suffix(1));
    // The renamed text is both the start and the source, so the copies call mod 1's names. A text
    // already at 1572864 bytes or more stays as it is.
    edited = {in_mod(1, largest.path), grow_with_function_copies(edited_base, edited_base, 3 * megabyte / 2, "_r")};
    // Replaces the plain copy the loop wrote at this path.
    write_script(edited.path, edited.text);

    const auto copied_base = rename_globals(base.text, names_, mod_suffix(5));
    const auto folder = in_mod(5, base.path).parent_path();
    // Both files start empty and hold function copies alone; their different tags keep the names
    // apart within the same mod.
    medium = {folder / "bench_medium.nut", grow_with_function_copies("", copied_base, megabyte, "_a")};
    large = {folder / "bench_large.nut", grow_with_function_copies("", copied_base, 4 * megabyte, "_b")};
    write_script(medium.path, medium.text);
    write_script(large.path, large.text);
}

void ShapedWorkspace::write_script(const std::filesystem::path& path, std::string_view text)
{
    write_file(path, text);
    // The edited script is written twice but listed once, or its calls would be counted double.
    if (std::find(scripts_.begin(), scripts_.end(), path) == scripts_.end())
    {
        scripts_.push_back(path);
    }
}

Call ShapedWorkspace::most_called_global() const
{
    auto paths = scripts_;
    // Sorted so that the first call found does not depend on the corpus's order.
    std::sort(paths.begin(), paths.end());
    std::unordered_map<std::string, std::size_t> counts;
    std::unordered_map<std::string, Call> first_calls;
    for (const auto& path : paths)
    {
        const auto text = tarnwick_testing::read_file(path);
        for (const auto& region : ostrel::lexer::tokenize_partial(text, ostrel::Dialect::Extended).regions)
        {
            // Written as a sum because size() - 1 would wrap around for an empty region.
            for (std::size_t at = 0; at + 1 < region.tokens.size(); ++at)
            {
                const auto& token = region.tokens[at].token;
                const auto identifier = token.identifier();
                if (!identifier || !region.tokens[at + 1].token.is(ostrel::token::TerminalToken::OpenBracket) ||
                    (at > 0 && region.tokens[at - 1].token.is(ostrel::token::TerminalToken::Dot)))
                {
                    continue;
                }
                std::string name(identifier->text);
                ++counts[name];
                // Keeps the first call in path order; later ones leave it unchanged.
                first_calls.try_emplace(name, Call{name, path, token.range().start});
            }
        }
    }
    // The names are swapped in the comparison, so among equal counts the alphabetically first
    // wins: b with 7, a with 7 and c with 5 give a. The map's order is unspecified and must not
    // decide.
    const auto most = std::max_element(
        counts.begin(),
        counts.end(),
        [](const auto& left, const auto& right)
        { return std::tie(left.second, right.first) < std::tie(right.second, left.first); }
    );
    if (most == counts.end())
    {
        throw std::runtime_error("no call of a global name");
    }
    return first_calls.at(most->first);
}

std::unordered_set<std::string> ShapedWorkspace::names_of_mod(int mod) const
{
    std::unordered_set<std::string> names;
    for (const auto& name : names_)
    {
        // Has to use the same suffix as the renaming, or lookups in that mod's scripts find
        // nothing.
        names.insert(name + mod_suffix(mod));
    }
    return names;
}

} // namespace bench::workspace
