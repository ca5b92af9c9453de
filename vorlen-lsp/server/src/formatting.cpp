/*
 * Answers a formatting request with at most one edit that replaces the whole document. The
 * document is copied first, so no guard is held while the format settings are looked up, which may
 * wait on a log message. After that the copy is compared with the open document, and only a match
 * is formatted. Disabled formatting, a document that is missing or has changed, and a source that
 * cannot be formatted all give null.
 */
#include "tarnwick_lsp/server/formatting.hpp"

#include "tarnwick_lsp/position.hpp"
#include "tarnwick_lsp/server/backend.hpp"
#include "tarnwick_lsp/server/open_document.hpp"
#include "tarnwick_lsp/server/protocol_json.hpp"
#include "tarnwick_lsp/uri.hpp"
#include "vorlen_lib/format.hpp"

#include <cstdint>
#include <utility>

namespace tarnwick_lsp
{

namespace
{

// The URI, text and version of an open document at one moment.
struct DocumentState
{
    std::string uri;
    std::string text;
    std::int32_t version = 0;
};

// After a wait the editor may have changed or closed the document: an edit built from the old text would
// then corrupt it.
bool is_unchanged(const Backend& backend, const DocumentState& copied)
{
    auto documents = backend.documents.read();
    const Document* document = find_open_document(*documents, copied.uri);
    // The text is compared as well as the version, because a closed and reopened document can
    // carry the same version number with other text.
    return document != nullptr && document->version == copied.version && document->text == copied.text;
}

} // namespace

std::expected<vorlen_lib::config::Format, vorlen_lib::config::ConfigError> document_format(
    const std::optional<std::filesystem::path>& config_path, std::string_view uri
)
{
    using vorlen_lib::config::FileConfig;
    using vorlen_lib::config::Format;
    // A configured file is applied over the defaults and discovery is skipped; an unreadable one
    // is an error, not a fallback to discovery.
    if (config_path)
    {
        auto file = FileConfig::read(*config_path);
        if (!file)
        {
            return std::unexpected(std::move(file.error()));
        }
        return file->apply(Format::default_());
    }
    auto path = uri::to_file_path(uri);
    // A URI that is no file path has no directory to start discovery from.
    if (!path || !path->has_parent_path())
    {
        return Format::default_();
    }
    return vorlen_lib::config::discover(path->parent_path());
}

asio::awaitable<vorlen_lib::config::Format> discovered_format(Backend& backend, std::string_view uri)
{
    // Copies the path so that the temporary read guard is gone at the end of this statement,
    // before the wait below.
    std::optional<std::filesystem::path> config_path = *backend.config_path.read();
    auto format = document_format(config_path, uri);
    if (format)
    {
        co_return std::move(*format);
    }
    co_await backend.client.log_message(protocol::MessageType::Error, vorlen_lib::config::to_string(format.error()));
    co_return vorlen_lib::config::Format::default_();
}

std::expected<nlohmann::json, std::string> formatting_edits(
    std::string_view text, const vorlen_lib::config::Format& format
)
{
    auto formatted = vorlen_lib::format_source(text, format);
    if (!formatted)
    {
        return std::unexpected(vorlen_lib::to_string(formatted.error()));
    }
    if (*formatted == text)
    {
        // An empty array says that the document is already formatted, while the handler's null
        // says that no answer could be made.
        return nlohmann::json::array();
    }
    nlohmann::json edit = {{"range", full_document_range(text)}, {"newText", std::move(*formatted)}};
    return nlohmann::json::array({std::move(edit)});
}

asio::awaitable<protocol::Outcome> formatting_result(Backend& backend, nlohmann::json params)
{
    if (!backend.provide_formatting.load(std::memory_order_relaxed))
    {
        co_return nullptr;
    }
    auto copied = read_open_document(
        backend,
        params,
        [](const Document& document, const std::string& uri) {
            return std::optional(DocumentState{uri, document.text.str(), document.version});
        }
    );
    if (!copied)
    {
        co_return nullptr;
    }
    auto format = co_await discovered_format(backend, copied->uri);
    if (!is_unchanged(backend, *copied))
    {
        co_return nullptr;
    }
    auto edits = formatting_edits(copied->text, format);
    if (!edits)
    {
        co_await backend.client.log_message(protocol::MessageType::Error, std::move(edits.error()));
        co_return nullptr;
    }
    co_return std::move(*edits);
}

} // namespace tarnwick_lsp
