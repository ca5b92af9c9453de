// After each edit of a sequence, the analysis from the one before, where it is built from the edited span alone,
// equals the whole analysis of the same text, every part of it and the lint findings after suppression.

#include "edit_sequences.hpp"
#include "tarnwick_lsp/document_analysis.hpp"
#include "tarnwick_lsp/edit_analysis.hpp"
#include "vorlen_lint/lib.hpp"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace tarnwick_lsp
{
namespace
{

using testing::EditedVersion;
using testing::Tally;

std::vector<vorlen_lint::Diagnostic> findings(const vorlen_lint::Analysis& lint)
{
    return vorlen_lint::diagnostics(std::span(&lint, 1)).front();
}

// One version of the sequence: its text, which its analysis views, and the analysis.
struct Version
{
    std::unique_ptr<const std::string> text;
    DocumentAnalysis analysis;
};

// Whether the edit to `text` analysed from `before` equals the whole analysis; `before` becomes the new version.
bool edit_equals_whole(Version& before, const EditedVersion& version, Tally& tally)
{
    auto edited = std::make_unique<const std::string>(version.text);
    DocumentAnalysis whole = analyze_document(*edited);
    std::optional<DocumentAnalysis> partial =
        reanalyze_document(previous_analysis(*before.text, before.analysis), *edited);
    ++tally.versions;
    bool equal = true;
    if (partial)
    {
        ++tally.partial;
        equal = *partial == whole && findings(partial->lint) == findings(whole.lint);
        if (!equal)
        {
            ++tally.failures;
            ADD_FAILURE() << version.where << ": differs from the whole analysis in"
                          << testing::differing_parts(parts(*partial), parts(whole)) << "\n--- before:\n"
                          << *before.text << "\n--- after:\n"
                          << *edited;
        }
    }
    before = Version{std::move(edited), partial ? std::move(*partial) : std::move(whole)};
    return equal;
}

TEST(SemanticEditDifferential, EditedAnalysesEqualTheWholeAnalysis)
{
    Tally tally;
    testing::check_sequences(
        24,
        tally,
        [&](std::span<const EditedVersion> versions)
        {
            Version version{
                std::make_unique<const std::string>(versions.front().text), analyze_document(versions.front().text)};
            for (const EditedVersion& edited : versions.subspan(1))
            {
                if (!edit_equals_whole(version, edited, tally))
                {
                    return;
                }
            }
        }
    );
    EXPECT_GT(tally.partial, tally.versions / 20);
}

} // namespace
} // namespace tarnwick_lsp
