/*
 * Times the expression parser by itself on a generated source that repeats a fixed set of
 * expression shapes. The source is built and tokenized once; each iteration then walks the token
 * list from its start, reading one expression, stepping over its semicolon and going on from there
 * until the list ends.
 */
#include "ostrel/lexer/lexer.hpp"
#include "ostrel/parser/expression.hpp"

#include <array>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace
{

// Expressions in the shape game scripts use, each followed by `;` so that they stay apart.
constexpr std::array<std::string_view, 16> expression_shapes = {
    "player.GetOrigin() + <0, 0, 64> * scale",
    "file.items[index].count += delta * 2 - offset % 3",
    "IsValid(ent) && ent.GetHealth() > 0 ? \"alive\" : \"dead\"",
    "settings <- { name = \"arena\", rounds = 5, \"json\": [1, 2, 3], limit = 0x1F }",
    "results[i] = CalculateDamage(attacker, victim, weapon.GetWeaponInfo(\"damage\"), 1.5)",
    "thinkers.append(@(ent) ent.Think(delta) || ent.IsDead())",
    "::gGlobalTable[key] = expect table<string, int>(GetValue(key))",
    "local_value = !(a < b) || c >= d && e != f || g <=> h == 0",
    "mask = (flags << 2) | (bits >> 1) & ~other ^ (value >>> 3)",
    "typeof obj == \"instance\" && obj instanceof BaseClass && key in table",
    "callback = function (a, b = 2) { return a + b }",
    "count++",
    "list[list.len() - 1].position = Vector(x, y, z) + offsets[-index]",
    "clone defaults",
    "delete cache[key]",
    "origin = ent.GetOrigin() + ent.GetForwardVector() * (distance + 10.0) - <0, 0, height>",
};

std::string generated_source(std::size_t lines)
{
    std::string source;
    for (std::size_t i = 0; i < lines; ++i)
    {
        source += expression_shapes[i % expression_shapes.size()];
        source += ";\n";
    }
    return source;
}

void parse_expressions(benchmark::State& state)
{
    const std::string source = generated_source(20'000);
    const auto tokens = ostrel::lexer::tokenize(source, ostrel::Dialect::Extended);
    if (!tokens)
    {
        state.SkipWithError("the generated source does not lex");
        return;
    }
    for (auto _ : state)
    {
        // A fresh list for each iteration, because the loop below moves `list` to its end.
        auto list = ostrel::parser::token_list::make(*tokens, ostrel::Dialect::Extended);
        std::size_t parsed = 0;
        while (!list.is_ended())
        {
            auto read = ostrel::parser::expression::expression(list, 0);
            if (!read)
            {
                // `SkipWithError` only marks the run as failed and does not leave the loop, hence
                // the `return`.
                state.SkipWithError("a generated expression does not parse");
                return;
            }
            benchmark::DoNotOptimize(read->value.get());
            // `rest` begins at the `;` that ended the expression, and one token further the next
            // expression starts. A shape that the parser reads only in part would leave another
            // token here and derail the following reads.
            list = read->rest.advanced(1);
            ++parsed;
        }
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(source.size()));
}

BENCHMARK(parse_expressions)->Unit(benchmark::kMillisecond);

} // namespace
