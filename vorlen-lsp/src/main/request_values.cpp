/*
 * Reads the document URI from a request's parameters and gives nothing, rather than throwing, when
 * a level is missing or has the wrong JSON type.
 */
#include "tarnwick_lsp/server/request_values.hpp"

namespace tarnwick_lsp
{

std::optional<std::string> text_document_uri(const nlohmann::json& params)
{
    if (!params.is_object())
    {
        return std::nullopt;
    }
    auto document = params.find("textDocument");
    if (document == params.end() || !document->is_object())
    {
        return std::nullopt;
    }
    auto uri = document->find("uri");
    if (uri == document->end() || !uri->is_string())
    {
        return std::nullopt;
    }
    return uri->get<std::string>();
}

} // namespace tarnwick_lsp
