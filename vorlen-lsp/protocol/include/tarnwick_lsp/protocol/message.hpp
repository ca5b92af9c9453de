#pragma once

#include "tarnwick_lsp/protocol/error.hpp"

#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

namespace tarnwick_lsp::protocol
{

// A request id: null, an integer or a string.
using Id = std::variant<std::monostate, std::int64_t, std::string>;

struct Request
{
    Id id;
    std::string method;
    nlohmann::json params; // null when absent
};

struct Notification
{
    std::string method;
    nlohmann::json params; // null when absent
};

// The outcome of a request: its result or its error.
using Outcome = std::expected<nlohmann::json, ResponseError>;

struct Response
{
    Id id;
    Outcome outcome;
};

using Message = std::variant<Request, Notification, Response>;

// Arrays and objects nested deeper than this are refused as a parse error.
inline constexpr std::size_t max_nesting_depth = 256;

// The message in a frame's body. Text that is not JSON (also invalid UTF-8 or a leading byte-order mark)
// gives the parse error; JSON that is not a JSON-RPC 2.0 message gives the invalid-request error.
std::expected<Message, ResponseError> decode(std::string_view body);

// The JSON text of a message, with invalid UTF-8 in strings replaced.
std::string encode(const Message& message);

// The JSON text of the response that answers the request with the id with a result given as JSON text, in the
// result's own buffer when it has room.
std::string encode_result(const Id& id, std::string result);

nlohmann::json to_json(const Id& id);

// The id in a JSON value; none for anything but null, an integer or a string.
std::optional<Id> id_from_json(const nlohmann::json& value);

} // namespace tarnwick_lsp::protocol
