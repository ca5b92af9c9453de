// The linter's workspace view over a few fuzzed scripts and a fuzzed `mod.json`, split at NUL bytes: up to four
// scripts, then the manifest (none without a NUL byte), each script analysed as the language server analyses an
// open document. Every file's
// findings lie in its text, sorted without repeats, each message ending with its code; the opt-in codes appear
// only when asked for, and asking for them drops nothing else.

#include "support/document.hpp"
#include "support/text.hpp"
#include "tarnwick_lsp/document_analysis.hpp"
#include "vorlen_lint/codes.hpp"
#include "vorlen_lint/workspace.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace
{

using tarnwick_fuzz::require;
using tarnwick_fuzz::require_inside;

constexpr std::size_t max_scripts = 4;

void check_findings(std::span<const vorlen_lint::Diagnostic> findings, std::string_view text)
{
    for (std::size_t i = 0; i < findings.size(); ++i)
    {
        const auto& finding = findings[i];
        require_inside(finding.range, text, "a finding lies in its file");
        require(finding.message.ends_with(" [" + finding.code + "]"), "a finding's message ends with its code");
        if (i > 0)
        {
            const auto& before = findings[i - 1];
            require(
                std::tie(before.range.start, before.range.end, before.code) <=
                    std::tie(finding.range.start, finding.range.end, finding.code),
                "findings are sorted"
            );
            require(!(before == finding), "findings have no repeats");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view rest = tarnwick_fuzz::as_text(data, size);
    std::vector<std::string_view> parts;
    while (parts.size() <= max_scripts)
    {
        const std::size_t cut = rest.find('\0');
        parts.push_back(rest.substr(0, cut));
        if (cut == std::string_view::npos)
        {
            break;
        }
        rest.remove_prefix(cut + 1);
    }
    const std::string_view manifest = parts.size() > 1 ? parts.back() : std::string_view();
    const std::span<const std::string_view> scripts =
        std::span(parts).first(std::max<std::size_t>(parts.size() - 1, 1));

    std::vector<vorlen_lint::Analysis> analyses;
    for (const std::string_view script : scripts)
    {
        analyses.push_back(tarnwick_lsp::analyze_document(script).lint);
    }
    const auto workspace = vorlen_lint::Workspace::build(analyses);

    for (std::size_t i = 0; i < scripts.size(); ++i)
    {
        const auto all = workspace.diagnostics_with_options(analyses[i], true);
        const auto usual = workspace.diagnostics(analyses[i]);
        check_findings(all, scripts[i]);
        check_findings(usual, scripts[i]);
        for (const auto& finding : usual)
        {
            require(!vorlen_lint::codes::is_opt_in(finding.code), "opt-in codes appear only when asked for");
            require(std::ranges::find(all, finding) != all.end(), "asking for opt-in codes drops nothing else");
        }
    }
    const auto manifest_findings = workspace.manifest_diagnostics(manifest);
    for (const auto& finding : manifest_findings)
    {
        require_inside(finding.range, manifest, "a manifest finding lies in the manifest");
        require(
            finding.code == vorlen_lint::codes::unresolved_manifest_callback.code, "a manifest finding names a callback"
        );
    }
    return 0;
}
