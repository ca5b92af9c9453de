#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tarnwick_lsp::protocol
{

// The error codes of JSON-RPC and of the Language Server Protocol that the framework itself uses.
enum class ErrorCode : std::int64_t
{
    ParseError = -32700,
    InvalidRequest = -32600,
    MethodNotFound = -32601,
    InvalidParams = -32602,
    InternalError = -32603,
    ServerNotInitialized = -32002,
    RequestCancelled = -32800,
    RequestFailed = -32803,
};

// The error member of a response.
struct ResponseError
{
    std::int64_t code = 0;
    std::string message;
    std::optional<nlohmann::json> data;

    friend bool operator==(const ResponseError&, const ResponseError&) = default;
};

// The error with the code's standard message.
ResponseError make_error(ErrorCode code);

// The error with the code and a message of the handler's own.
ResponseError make_error(ErrorCode code, std::string message);

// A one-line rendering for logs: the code's description, a colon and the message.
std::string render(const ResponseError& error);

nlohmann::json to_json(const ResponseError& error);

} // namespace tarnwick_lsp::protocol
