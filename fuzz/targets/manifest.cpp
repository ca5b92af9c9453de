// The manifest readers: the server's `mod.json` reader and the linter's callback scan. A text the server reads as
// a manifest is JSON to the linter too; every callback covers a string literal of the text; each script's run
// condition gives machines, and a condition that parses evaluates on each machine alone.

#include "tarnwick_lsp/manifest.hpp"

#include "support/text.hpp"
#include "tarnwick_lsp/conditional.hpp"
#include "vorlen_lint/manifest.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace
{

using tarnwick_fuzz::require;

void check_condition(std::string_view text)
{
    const auto targets = tarnwick_lsp::conditional::condition_targets(text);
    require((targets.bits & ~tarnwick_lsp::conditional::all_machines.bits) == 0, "a condition names known machines");
    const auto condition = tarnwick_lsp::conditional::parse_condition(text);
    if (!condition)
    {
        require(targets == tarnwick_lsp::conditional::all_machines, "a condition that does not parse runs everywhere");
        return;
    }
    for (const auto machine : tarnwick_lsp::conditional::machines)
    {
        const bool runs = condition->evaluate(machine) != tarnwick_lsp::conditional::Truth::False;
        require(runs == ((targets & machine) == machine), "a condition's machines are those where it is not false");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = tarnwick_fuzz::as_text(data, size);
    const bool json = vorlen_lint::is_json(text);
    const auto manifest = tarnwick_lsp::manifest::parse_manifest(text);
    if (manifest)
    {
        require(json, "a manifest is JSON");
        for (const auto& script : manifest->scripts)
        {
            if (script.run_on)
            {
                check_condition(*script.run_on);
            }
        }
    }
    for (const auto& callback : vorlen_lint::manifest_callbacks(text))
    {
        const auto& range = callback.range;
        require(range.start + 2 <= range.end && range.end <= text.size(), "a callback lies in the text");
        require(text[range.start] == '"' && text[range.end - 1] == '"', "a callback covers a string literal");
    }
    // The machine conditions are short texts in practice; the whole input stands for one too.
    if (size <= 256)
    {
        check_condition(text);
    }
    return 0;
}
