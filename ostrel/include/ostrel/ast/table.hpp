#pragma once

#include "ostrel/ast/slot.hpp"
#include "ostrel/token.hpp"

#include <memory>
#include <string_view>
#include <variant>

namespace ostrel::ast::expression
{
struct Expression;
}

namespace ostrel::ast::table
{

// `"name": value`
struct JsonProperty
{
    // The text between the quotes, as written.
    std::string_view name;
    const token::Token* name_token = nullptr;
    const token::Token* colon_token = nullptr;
    std::unique_ptr<expression::Expression> value;
};

struct TableSlotType : std::variant<slot::Slot, JsonProperty>
{
    using variant::variant;
};

// One entry of a table literal, with the `,` written after it (null when none).
struct TableSlot
{
    TableSlotType ty;
    const token::Token* comma_token = nullptr;
};

// One element of an array literal, with the `,` written after it (null when none).
struct ArrayValue
{
    std::unique_ptr<expression::Expression> value;
    const token::Token* comma_token = nullptr;
};

} // namespace ostrel::ast::table
