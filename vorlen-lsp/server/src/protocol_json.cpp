/*
 * Converts positions, ranges and diagnostics to the JSON shapes of the protocol. nlohmann::json
 * finds these functions by argument-dependent lookup, so each stands in the namespace of its type
 * and the larger conversions use the smaller ones implicitly.
 */
#include "tarnwick_lsp/server/protocol_json.hpp"

#include <cstdint>

namespace tarnwick_lsp
{

void to_json(nlohmann::json& value, const Position& position)
{
    value = {{"line", position.line}, {"character", position.character}};
}

void to_json(nlohmann::json& value, const Range& range)
{
    value = {{"start", range.start}, {"end", range.end}};
}

} // namespace tarnwick_lsp

namespace tarnwick_lsp::diagnostics
{

void to_json(nlohmann::json& value, const Diagnostic& diagnostic)
{
    value = {
        {"range", diagnostic.range},
        {"severity", static_cast<std::uint8_t>(diagnostic.severity)},
        {"source", diagnostic.source},
        {"message", diagnostic.message},
    };
    // The optional members are left out when there is nothing to say, instead of being sent as
    // null or an empty list.
    if (diagnostic.code)
    {
        value["code"] = *diagnostic.code;
    }
    if (!diagnostic.related_information.empty())
    {
        value["relatedInformation"] = diagnostic.related_information;
    }
}

void to_json(nlohmann::json& value, const RelatedInformation& information)
{
    value = {
        {"location", {{"uri", information.uri}, {"range", information.range}}},
        {"message", information.message},
    };
}

} // namespace tarnwick_lsp::diagnostics
