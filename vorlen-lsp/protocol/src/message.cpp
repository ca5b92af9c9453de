#include "tarnwick_lsp/protocol/message.hpp"

#include "tarnwick_lsp/json_keys.hpp"
#include "utf8/character.hpp"

#include <limits>

namespace tarnwick_lsp::protocol
{

namespace
{

using nlohmann::json;

// Whether arrays and objects nest deeper than `limit` anywhere in the text (strings are skipped). The
// JSON values copy and compare themselves recursively, so deeper input could overflow the stack.
bool nests_deeper_than(std::string_view text, std::size_t limit)
{
    std::size_t depth = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        char c = text[i];
        if (in_string)
        {
            if (c == '\\')
            {
                ++i;
            }
            else if (c == '"')
            {
                in_string = false;
            }
            continue;
        }
        if (c == '"')
        {
            in_string = true;
        }
        else if (c == '[' || c == '{')
        {
            if (++depth > limit)
            {
                return true;
            }
        }
        else if ((c == ']' || c == '}') && depth > 0)
        {
            --depth;
        }
    }
    return false;
}

// Params must be structured; an explicit null counts as absent.
bool has_valid_params(const json& object)
{
    auto params = object.find("params");
    return params == object.end() || params->is_null() || params->is_object() || params->is_array();
}

json take_params(json& object)
{
    auto params = object.find("params");
    return params == object.end() ? json() : std::move(*params);
}

std::expected<Message, ResponseError> decode_response(const json& object, Id id)
{
    auto result = object.find("result");
    auto error = object.find("error");
    bool has_result = result != object.end();
    bool has_error = error != object.end();
    if (has_result == has_error)
    {
        return std::unexpected(make_error(ErrorCode::InvalidRequest));
    }
    if (has_result)
    {
        return Response{.id = std::move(id), .outcome = *result};
    }
    auto code = error->find("code");
    auto message = error->find("message");
    if (!error->is_object() || code == error->end() || !code->is_number_integer() || message == error->end() ||
        !message->is_string())
    {
        return std::unexpected(make_error(ErrorCode::InvalidRequest));
    }
    ResponseError failure{.code = code->get<std::int64_t>(), .message = message->get<std::string>(), .data = {}};
    if (auto data = error->find("data"); data != error->end())
    {
        failure.data = *data;
    }
    return Response{.id = std::move(id), .outcome = std::unexpected(std::move(failure))};
}

} // namespace

nlohmann::json to_json(const Id& id)
{
    struct
    {
        json operator()(std::monostate) const
        {
            return nullptr;
        }

        json operator()(std::int64_t number) const
        {
            return number;
        }

        json operator()(const std::string& text) const
        {
            return text;
        }
    } visitor;

    return std::visit(visitor, id);
}

std::optional<Id> id_from_json(const nlohmann::json& value)
{
    if (value.is_null())
    {
        return Id{};
    }
    if (value.is_string())
    {
        return Id{value.get<std::string>()};
    }
    if (value.is_number_unsigned())
    {
        auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        {
            return std::nullopt;
        }
        return Id{static_cast<std::int64_t>(number)};
    }
    if (value.is_number_integer())
    {
        return Id{value.get<std::int64_t>()};
    }
    return std::nullopt;
}

std::expected<Message, ResponseError> decode(std::string_view body)
{
    // The JSON reader skips a byte-order mark, but a body with one is not JSON text.
    if (!utf8::is_valid_utf8(body) || body.starts_with("\xEF\xBB\xBF") || nests_deeper_than(body, max_nesting_depth))
    {
        return std::unexpected(make_error(ErrorCode::ParseError));
    }
    // An object that repeats a key cannot be read unambiguously: it counts as absent. The initialize request's
    // settings are read whole, so inside them it is a value of the wrong type.
    auto parsed = json_keys::parse(body, json_keys::Repeated::DropObject, {"params", "initializationOptions"});
    if (!parsed)
    {
        return std::unexpected(make_error(ErrorCode::ParseError));
    }
    json object = std::move(*parsed);
    auto invalid = std::unexpected(make_error(ErrorCode::InvalidRequest));
    if (!object.is_object())
    {
        return invalid;
    }
    auto version = object.find("jsonrpc");
    if (version == object.end() || *version != "2.0")
    {
        return invalid;
    }
    auto method = object.find("method");
    auto id_value = object.find("id");
    std::optional<Id> id;
    if (id_value != object.end())
    {
        id = id_from_json(*id_value);
        if (!id)
        {
            return invalid;
        }
    }
    if (method == object.end())
    {
        if (!id)
        {
            return invalid;
        }
        return decode_response(object, std::move(*id));
    }
    if (!method->is_string() || !has_valid_params(object))
    {
        return invalid;
    }
    if (id)
    {
        return Request{.id = std::move(*id), .method = method->get<std::string>(), .params = take_params(object)};
    }
    return Notification{.method = method->get<std::string>(), .params = take_params(object)};
}

namespace
{

// The JSON text of a value as the messages write it: compact, invalid UTF-8 in strings replaced.
void append_json(std::string& text, const json& value)
{
    text.append(value.dump(-1, ' ', false, json::error_handler_t::replace));
}

// A message's members are written around their values, in the order of their keys' bytes as the JSON writer orders
// an object's members, so no value is copied into an envelope.
void append_member(std::string& text, std::string_view key, const json& value)
{
    text.append(text.back() == '{' ? "\"" : ",\"").append(key).append("\":");
    append_json(text, value);
}

constexpr std::string_view version_member = "\"jsonrpc\":\"2.0\"";

} // namespace

std::string encode(const Message& message)
{
    std::string text = "{";
    if (const auto* request = std::get_if<Request>(&message))
    {
        append_member(text, "id", to_json(request->id));
        text.append(",").append(version_member);
        append_member(text, "method", request->method);
        if (!request->params.is_null())
        {
            append_member(text, "params", request->params);
        }
    }
    else if (const auto* notification = std::get_if<Notification>(&message))
    {
        text.append(version_member);
        append_member(text, "method", notification->method);
        if (!notification->params.is_null())
        {
            append_member(text, "params", notification->params);
        }
    }
    else
    {
        const auto& response = std::get<Response>(message);
        if (response.outcome)
        {
            return encode_result(response.id, response.outcome->dump(-1, ' ', false, json::error_handler_t::replace));
        }
        append_member(text, "error", to_json(response.outcome.error()));
        append_member(text, "id", to_json(response.id));
        text.append(",").append(version_member);
    }
    text.append("}");
    return text;
}

std::string encode_result(const Id& id, std::string result)
{
    std::string text = "{";
    append_member(text, "id", to_json(id));
    text.append(",").append(version_member).append(",\"result\":");
    result.insert(0, text);
    result.append("}");
    return result;
}

} // namespace tarnwick_lsp::protocol
