/*
 * Builds response errors and turns them into readable text or JSON. An error made from a code
 * alone takes its message from the table of standard texts, and render searches the same table by
 * number, since an error's code is stored as a plain integer that may match no enumerator.
 * Attached data appears in either output only when present.
 */
#include "tarnwick_lsp/protocol/error.hpp"

#include <string_view>

namespace tarnwick_lsp::protocol
{

namespace
{

std::string_view standard_message(ErrorCode code)
{
    switch (code)
    {
    case ErrorCode::ParseError:
        return "Parse error";
    case ErrorCode::InvalidRequest:
        return "Invalid request";
    case ErrorCode::MethodNotFound:
        return "Method not found";
    case ErrorCode::InvalidParams:
        return "Invalid params";
    case ErrorCode::InternalError:
        return "Internal error";
    case ErrorCode::ServerNotInitialized:
        return "Server not initialized";
    case ErrorCode::RequestCancelled:
        return "Request cancelled";
    case ErrorCode::RequestFailed:
        return "Request failed";
    }
    return "Unknown error";
}

std::string_view description_of(std::int64_t code)
{
    for (auto known : {
             ErrorCode::ParseError,
             ErrorCode::InvalidRequest,
             ErrorCode::MethodNotFound,
             ErrorCode::InvalidParams,
             ErrorCode::InternalError,
             ErrorCode::ServerNotInitialized,
             ErrorCode::RequestCancelled,
             ErrorCode::RequestFailed,
         })
    {
        if (static_cast<std::int64_t>(known) == code)
        {
            return standard_message(known);
        }
    }
    // Known codes have returned by now, so this sorts the rest: -32050 lies in the server range
    // and gives "Server error", while -32100 and 5 give "Unknown error".
    return code >= -32099 && code <= -32000 ? "Server error" : "Unknown error";
}

} // namespace

ResponseError make_error(ErrorCode code)
{
    return make_error(code, std::string(standard_message(code)));
}

ResponseError make_error(ErrorCode code, std::string message)
{
    return ResponseError{.code = static_cast<std::int64_t>(code), .message = std::move(message), .data = {}};
}

std::string render(const ResponseError& error)
{
    auto text = std::string(description_of(error.code)) + ": " + error.message;
    if (error.data)
    {
        // Invalid UTF-8 in the data is replaced, because the default handler of dump would throw;
        // the indent of -1 keeps the text on one line.
        text += " (" + error.data->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ")";
    }
    return text;
}

nlohmann::json to_json(const ResponseError& error)
{
    nlohmann::json object = {{"code", error.code}, {"message", error.message}};
    if (error.data)
    {
        object["data"] = *error.data;
    }
    return object;
}

} // namespace tarnwick_lsp::protocol
