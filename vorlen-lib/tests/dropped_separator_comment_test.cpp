// Comments between the last entry of a list and the separator the layout drops after it: where they print, and that
// the output formats to itself, whatever the array options.

#include "support/format_cases.hpp"

#include <gtest/gtest.h>

namespace
{

using vorlen_lib::config::Format;
using Case = vorlen_lib::test_support::FormatCase;

// Comments that go to lines of their own stand at the closing bracket's level, where it prints its comment lines.
constexpr Case cases[] = {
    {"line comment", "a <- [1\n//\n,]\n", "a <-\n\t[\n\t\t1\n\t//\n\t]\n"},
    {"block comment", "a <- [1\n/* c */\n,]\n", "a <-\n\t[\n\t\t1\n\t/* c */\n\t]\n"},
    {"block comment over lines", "a <- [1\n/* c\nd */\n,]\n", "a <-\n\t[\n\t\t1\n\t/* c\nd*/\n\t]\n"},
    {"after two elements", "a <- [1, 2\n// c\n,]\n", "a <-\n\t[\n\t\t1,\n\t\t2\n\t// c\n\t]\n"},
    {"several comments", "a <- [1\n// c\n/* d */\n// e\n,]\n", "a <-\n\t[\n\t\t1\n\t// c\n\t/* d */\n\t// e\n\t]\n"},
    {"blank line before the comment", "a <- [1\n\n// c\n,]\n", "a <-\n\t[\n\t\t1\n\n\t// c\n\t]\n"},
    {"blank line after the comment", "a <- [1\n// c\n\n,]\n", "a <-\n\t[\n\t\t1\n\t// c\n\n\t]\n"},
    {"blank line, then a comment on the comma's line",
     "a <- [1\n\n/* c */ ,]\n",
     "a <-\n\t[\n\t\t1\n\n\t/* c */\n\t]\n"},
    {"blank line, then a comment after the comma", "a <- [1\n\n, // c\n]\n", "a <-\n\t[\n\t\t1\n\n\t// c\n\t]\n"},
    {"comment after the comma on the next line", "a <- [1\n, // c\n]\n", "a <- [ 1 // c\n]\n"},
    {"opening directive", "a <- [1\n#if SERVER\n,]\n#endif\n", "a <-\n\t[\n\t\t1\n\t#if SERVER\n\t\t]\n#endif\n"},
    {"closing directive", "#if SERVER\na <- [1\n#endif\n,]\n", "#if SERVER\n\ta <-\n\t\t[\n\t\t\t1\n\t#endif\n\t]\n"},
    {"else directive",
     "#if SERVER\na <- [1\n#else\n,]\n#endif\n",
     "#if SERVER\n\ta <-\n\t\t[\n\t\t\t1\n\t#else\n\t\t]\n#endif\n"},
    {"inner array", "a <- [[1\n// c\n,], 2]\n", "a <-\n\t[\n\t\t[\n\t\t\t1\n\t\t// c\n\t\t],\n\t\t2\n\t]\n"},
    {"last inner array", "a <- [0, [1\n// c\n,]\n]\n", "a <-\n\t[\n\t\t0,\n\t\t[\n\t\t\t1\n\t\t// c\n\t\t]\n\t]\n"},
    {"array as a call argument", "f([1\n// c\n,])\n", "f(\n\t[\n\t\t1\n\t// c\n\t]\n)\n"},
    {"array in a table", "a <- { b = [1\n// c\n,] }\n", "a <-\n\t{\n\t\tb = [\n\t\t\t1\n\t\t// c\n\t\t]\n\t}\n"},
    {"array in a function body",
     "function f()\n{\n\ta <- [1\n\t/* c */\n\t,]\n}\n",
     "function f()\n{\n\ta <-\n\t\t[\n\t\t\t1\n\t\t/* c */\n\t\t]\n}\n"},
    {"last call argument", "f(1\n// c\n,)\n", "f(\n\t1\n// c\n)\n"},
    {"last call argument, block comment", "f(1\n/* c */\n,)\n", "f(\n\t1\n/* c */\n)\n"},
    {"last of two call arguments", "f(1, 2\n// c\n,)\n", "f(\n\t1,\n\t2\n// c\n)\n"},
    {"comment after the call's comma on the next line", "f(1\n, // c\n)\n", "f(\n\t1 // c\n)\n"},
    {"inner call", "f(g(1\n// c\n,), 2)\n", "f(\n\tg(\n\t\t1\n\t// c\n\t),\n\t2\n)\n"},
    {"last class member", "class C {\n\ta = 1\n// c\n;\n}\n", "class C\n{\n\ta = 1\n// c\n}\n"},
    {"last class member, block comment", "class C {\n\ta = 1\n/* c */\n;\n}\n", "class C\n{\n\ta = 1\n/* c */\n}\n"},
    {"class member before another",
     "class C {\n\ta = 1\n// c\n;\n\tb = 2\n}\n",
     "class C\n{\n\ta = 1\n\t// c\n\tb = 2\n}\n"},
    {"last struct property, blank line before the comment",
     "struct S {\n\tint a\n\n// c\n,}\n",
     "struct S\n{\n\tint a\n\t// c\n}\n"},
    {"last struct property, blank line before a comment on the comma's line",
     "struct S {\n\tint a\n\n/* c */ ,}\n",
     "struct S\n{\n\tint a /* c */\n}\n"},
    {"last class member, blank line before the comment",
     "class C {\n\ta = 1\n\n// c\n;\n}\n",
     "class C\n{\n\ta = 1\n\n// c\n}\n"},
    {"last class member, blank line after the comment",
     "class C {\n\ta = 1\n// c\n\n;\n}\n",
     "class C\n{\n\ta = 1\n// c\n\n}\n"},
    {"last call argument, blank line before the comment", "f(1\n\n// c\n,)\n", "f(\n\t1\n\n// c\n)\n"},
    {"last call argument, blank line after the comment", "f(1\n// c\n\n,)\n", "f(\n\t1\n// c\n\n)\n"},
    {"last struct property, blank line after the comment",
     "struct S {\n\tint a\n// c\n\n,}\n",
     "struct S\n{\n\tint a\n\t// c\n}\n"},
};

// Compares exact texts under the default options. In the first case the comma goes, `1` stands at
// two tabs and the comment at one, level with `]`. Two things change that level: a member that
// follows, since `// c` before `b = 2` is indented like the members, and a struct, whose last
// comment stays at the properties' level. A comment behind a comma on the next line joins the
// element, `1 // c`, unless a blank line comes between.
TEST(DroppedSeparatorComments, StandWhereTheClosingBracketPrintsThem)
{
    vorlen_lib::test_support::expect_format_cases(cases, Format::default_());
}

// Sets the two comma options of arrays broken over lines: one for commas between elements, one for
// a comma after the last. The pair true, false is absent from the list below because the expected
// texts above already have that form: `1,` then `2` with no comma.
Format with_commas(bool between, bool after_last)
{
    Format format = Format::default_();
    format.array_multiline_commas = between;
    format.array_multiline_trailing_commas = after_last;
    return format;
}

// Squeezes the layout so that very little fits on a line: `#if SERVER` one level in takes 2 + 10 =
// 12 columns, exactly the limit. Without array spaces and with a two-blank indent the output
// cannot match the expected texts, which are written for tabs.
Format narrow()
{
    Format format = Format::default_();
    format.column_limit = 12;
    format.indent = "  ";
    format.array_spaces = false;
    return format;
}

// Reuses the inputs of the table and ignores its expected texts, which hold for the default
// options alone. What must survive a change of options is soundness, so a new case added to the
// table is covered here without further work.
TEST(DroppedSeparatorComments, FormatSoundlyWithEveryCommaOption)
{
    const Format formats[] = {with_commas(true, true), with_commas(false, true), with_commas(false, false), narrow()};
    for (const Format& format : formats)
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            const auto output = vorlen_lib::format_source(c.input, format);
            // Has to stop the test on failure, because the next line dereferences the result and
            // an empty one has no text. The error's message goes into the report; later cases and
            // formats are then not run.
            ASSERT_TRUE(output.has_value()) << vorlen_lib::to_string(output.error());
            // Takes the format besides the two texts, so the output is judged under the options
            // that produced it.
            EXPECT_TRUE(vorlen_lib::test_support::is_sound_formatting(c.input, *output, format));
        }
    }
}

} // namespace
