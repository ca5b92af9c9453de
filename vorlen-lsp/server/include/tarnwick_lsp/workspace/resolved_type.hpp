#pragma once

#include "ostrel/range.hpp"

#include <memory>
#include <string>
#include <variant>

namespace tarnwick_lsp::workspace
{

struct ResolvedType;

// An immutable boxed type, shared between copies; compared by contents.
using BoxedType = std::shared_ptr<const ResolvedType>;

// The type of a value as the whole workspace determines it.
struct ResolvedType
{
    // A named type, after typedefs are followed.
    struct Nominal
    {
        std::string name;

        friend bool operator==(const Nominal&, const Nominal&) = default;
    };

    // A table literal or anonymous struct type, by the file it is written in and its range there.
    struct Structural
    {
        std::string uri;
        ostrel::Range range;

        friend bool operator==(const Structural&, const Structural&) = default;
    };

    // A call result followed by a table literal: the base type plus the literal's slots.
    struct Extended
    {
        BoxedType base;
        std::string uri;
        ostrel::Range range;

        friend bool operator==(const Extended& left, const Extended& right);
    };

    std::variant<Nominal, Structural, Extended> node;

    friend bool operator==(const ResolvedType&, const ResolvedType&) = default;
};

ResolvedType nominal_type(std::string name);

ResolvedType structural_type(std::string uri, ostrel::Range range);

ResolvedType extended_type(ResolvedType base, std::string uri, ostrel::Range range);

} // namespace tarnwick_lsp::workspace
