#pragma once

// Parses a small program and lays out pieces of its first statement with the expression and type rules alone.

#include "ostrel/ast/ast.hpp"
#include "ostrel/parser/source.hpp"
#include "support/round_trip.hpp"
#include "vorlen_lib/config.hpp"
#include "vorlen_lib/writer.hpp"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace layout_fixture
{

struct Parsed
{
    std::string source;
    std::optional<ostrel::parser::ParsedSource> parsed;
};

// Null when the text does not lex or parse.
inline std::unique_ptr<Parsed> parse(std::string_view source)
{
    auto parsed = std::make_unique<Parsed>();
    parsed->source = source;
    auto read = ostrel::parser::parse_source(parsed->source, ostrel::Dialect::Extended);
    if (!read)
    {
        return nullptr;
    }
    parsed->parsed = std::move(*read);
    return parsed;
}

inline const ostrel::ast::statement::StatementType& first_statement(const Parsed& parsed)
{
    return parsed.parsed->program.statements.front().ty;
}

// The writer's text after the rule, "<failed>" when it does not fit.
template <class Rule>
std::string run(const Rule& rule, const vorlen_lib::config::Format& format, bool single_line = false)
{
    vorlen_lib::writer::Writer w(std::make_shared<const vorlen_lib::config::Format>(format));
    w.modes.single_line = single_line;
    const std::optional<vorlen_lib::writer::Writer> out = rule(std::move(w));
    return out ? out->text() : "<failed>";
}

inline vorlen_lib::config::Format with_limit(std::size_t column_limit)
{
    vorlen_lib::config::Format format;
    format.column_limit = column_limit;
    return format;
}

// A whole text before and after `format_source`.
struct FormatCase
{
    std::string_view name;
    std::string_view source;
    std::string_view expected;
};

// Each source formats to its expected text, which reads as the same tree with the same comments and formats to
// itself.
inline void check_formats(std::span<const FormatCase> cases, const vorlen_lib::config::Format& format = {})
{
    for (const FormatCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string output;
        EXPECT_TRUE(vorlen_lib::test_support::formats_soundly(c.source, format, &output));
        EXPECT_EQ(output, c.expected);
    }
}

} // namespace layout_fixture
