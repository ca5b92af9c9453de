/*
 * Builds nominal, structural and extended types, and compares extended ones by what they hold.
 */
#include "tarnwick_lsp/workspace/resolved_type.hpp"

#include <utility>

namespace tarnwick_lsp::workspace
{

bool operator==(const ResolvedType::Extended& left, const ResolvedType::Extended& right)
{
    // Bases are compared by value, since each call of `extended_type` allocates its own; the
    // comparison recurses through nested extensions and needs both bases non-null.
    return *left.base == *right.base && left.uri == right.uri && left.range == right.range;
}

ResolvedType nominal_type(std::string name)
{
    return {ResolvedType::Nominal{std::move(name)}};
}

ResolvedType structural_type(std::string uri, ostrel::Range range)
{
    return {ResolvedType::Structural{std::move(uri), range}};
}

ResolvedType extended_type(ResolvedType base, std::string uri, ostrel::Range range)
{
    return {ResolvedType::Extended{std::make_shared<const ResolvedType>(std::move(base)), std::move(uri), range}};
}

} // namespace tarnwick_lsp::workspace
