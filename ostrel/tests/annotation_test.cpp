/*
 * Checks the exact text that annotations are drawn as, from the location header to the markers
 * under the source. The tests go through `render`, which builds the display and writes it to a
 * string, apart from the direct checks of the line lookup. They cover single-line markers, several
 * annotations in one display, the window cut from long lines, and spans over several lines with
 * rows left out. Expected strings are compared space by space, so a change in padding shows up as
 * a failure.
 */
#include "ostrel/annotation/annotation.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

using namespace ostrel::annotation;
using ostrel::Range;

// The annotations are taken by value so that they can be moved into the display. Plain styling is
// the default, which keeps escape sequences out of the expected strings.
std::string render(
    std::string_view source,
    std::vector<Annotation> annotations,
    std::optional<std::string_view> name = std::nullopt,
    Styling styling = Styling::Plain
)
{
    std::string out;
    write_annotations(out, display_annotations(name, source, std::move(annotations)), styling);
    return out;
}

// Uses one range both as the span and as the focus; tests that need them to differ build the
// annotation by hand.
Annotation error_at(Range range, std::string message = "m")
{
    return {std::move(message), "", range, range, AnnotationMode::Error};
}

// The character at offset i is i modulo 10, so a window cut at the wrong offset shows different
// digits.
std::string digits(std::size_t length)
{
    std::string line;
    for (std::size_t i = 0; i < length; ++i)
    {
        line += static_cast<char>('0' + i % 10);
    }
    return line;
}

TEST(Annotation, SingleLineMarkers)
{
    struct Case
    {
        std::string_view name;
        std::string_view source;
        Annotation annotation;
        std::string_view expected;
    };

    // Offsets count from 0 and the printed lines and columns from 1: offset 4 in `ab\ncd\n` is the
    // `d`, one past the line start at 3, and prints as 2:2. An empty span still gets one marker.
    // The range 5 to 9 in the two-byte `ab` is pulled back to the end at 2, hence 1:3.
    const std::vector<Case> cases = {
        {"span", "foo $ bar", error_at({4, 5}), " --> 1:5\n  |\n1 | foo $ bar\n  |     ^ m"},
        {"wide span", "foo bar", error_at({4, 7}), " --> 1:5\n  |\n1 | foo bar\n  |     ^^^ m"},
        {"empty span", "foo bar", error_at({3, 3}), " --> 1:4\n  |\n1 | foo bar\n  |    ^ m"},
        {"end without line feed", "foo", error_at({3, 3}), " --> 1:4\n  |\n1 | foo\n  |    ^ m"},
        {"at a line feed", "ab\ncd", error_at({2, 2}), " --> 1:3\n  |\n1 | ab\n  |   ^ m"},
        {"second line", "ab\ncd\n", error_at({4, 5}), " --> 2:2\n  |\n2 | cd\n  |  ^ m"},
        {"tabs show as blanks", "\tx\ty", error_at({3, 4}), " --> 1:4\n  |\n1 |  x y\n  |    ^ m"},
        {"context markers",
         "a b",
         {"", "", {0, 3}, {0, 3}, AnnotationMode::Context},
         " --> 1:1\n  |\n1 | a b\n  | --- "},
        {"highlight markers",
         "a b",
         {"h", "", {2, 3}, {2, 3}, AnnotationMode::Highlight},
         " --> 1:3\n  |\n1 | a b\n  |   ^ h"},
        {"range clamped to the source", "ab", error_at({5, 9}), " --> 1:3\n  |\n1 | ab\n  |   ^ m"},
        {"empty source", "", error_at({0, 0}), " --> 1:1\n  |\n1 | \n  | ^ m"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(render(c.source, {c.annotation}), c.expected);
    }
}

TEST(Annotation, NameAndNoAnnotations)
{
    EXPECT_EQ(render("x", {error_at({0, 1})}, "Lexer error"), " --> Lexer error:1:1\n  |\n1 | x\n  | ^ m");
    EXPECT_EQ(render("x", {}, "Lexer error"), " --> Lexer error:");
    EXPECT_EQ(render("x", {}), " --> ");
}

TEST(Annotation, GutterWidensForLargeLineNumbers)
{
    const std::string source = "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\n";
    const std::vector<Annotation> annotations = {error_at({16, 17}, "first"), error_at({18, 19}, "second")};
    EXPECT_EQ(
        render(source, annotations),
        "  --> 9:1\n"
        "   |\n"
        " 9 | i\n"
        "   | ^ first\n"
        "   =\n"
        "   |\n"
        "10 | j\n"
        "   | ^ second"
    );
}

TEST(Annotation, NotesAndContexts)
{
    // The two annotations of a parse error inside an argument list.
    const std::vector<Annotation> annotations = {
        {"expected an expression", "in this argument list:", {7, 8}, {7, 8}, AnnotationMode::Error},
        {"", "", {3, 8}, {7, 8}, AnnotationMode::Context},
    };
    EXPECT_EQ(
        render("foo(a, )", annotations, "Parse error"),
        " --> Parse error:1:8\n"
        "  |\n"
        "1 | foo(a, )\n"
        "  |        ^ expected an expression\n"
        "  |\n"
        "  = in this argument list:\n"
        "  |\n"
        "1 | foo(a, )\n"
        "  |    ----- "
    );
}

TEST(Annotation, LongLinesShowAWindow)
{
    const std::string exact = digits(120);
    EXPECT_EQ(render(exact, {error_at({0, 1})}), " --> 1:1\n  |\n1 | " + exact + "\n  | ^ m");

    const std::string over = digits(121);
    EXPECT_EQ(render(over, {error_at({0, 1})}), " --> 1:1\n  |\n1 | " + over.substr(0, 120) + "\n  | ^ m");

    // The cut line stays 120 columns wide: 116 digits and the four characters of the elision.
    const std::string line = digits(200);
    EXPECT_EQ(render(line, {error_at({0, 1})}), " --> 1:1\n  |\n1 | " + line.substr(0, 116) + " ...\n  | ^ m");
    // With an elision on both sides 112 digits remain. The window shows offsets 44 to 156, so the
    // marker stands at 4 + (100 - 44) = 60.
    EXPECT_EQ(
        render(line, {error_at({100, 101})}),
        " --> 1:101\n  |\n1 | ... " + line.substr(44, 112) + " ...\n  | " + std::string(60, ' ') + "^ m"
    );
    // The window is pushed back to the end of the line: four characters of elision and the 116
    // digits from offset 84. The marker follows at 4 + (199 - 84) = 119.
    EXPECT_EQ(
        render(line, {error_at({199, 200})}),
        " --> 1:200\n  |\n1 | ... " + line.substr(84) + "\n  | " + std::string(119, ' ') + "^ m"
    );
    // A span wider than the window is cut to it; the markers start under the elision.
    EXPECT_EQ(
        render(line, {error_at({10, 190})}),
        " --> 1:11\n  |\n1 | ... " + line.substr(44, 112) + " ...\n  | " + std::string(120, '^') + " m"
    );
}

TEST(Annotation, LongLineWindowKeepsWholeCharacters)
{
    // Three-byte characters: a cut in the middle of one moves to its edge.
    std::string line;
    // Seventy characters make 210 bytes, enough for the line to be cut on both sides of the error
    // at 105.
    for (int i = 0; i < 70; ++i)
    {
        line += "\u20AC";
    }
    const std::string out = render(line, {error_at({105, 108})});
    const std::size_t shown = out.find("1 | ... ");
    ASSERT_NE(shown, std::string::npos);
    // The 8 skips the gutter and the leading elision that were searched for, leaving the bytes
    // between the two elisions.
    const std::string excerpt_line = out.substr(shown + 8, out.find(" ...\n", shown) - shown - 8);
    EXPECT_EQ(excerpt_line.size() % 3, 0U) << excerpt_line;
}

TEST(Annotation, MultiLineShortSpan)
{
    // The span covers all three lines and the focus is the last one. With this few lines none is
    // left out.
    const std::vector<Annotation> annotations = {{"m", "", {0, 5}, {4, 5}, AnnotationMode::Error}};
    EXPECT_EQ(
        render("a\nb\nc", annotations),
        " --> 1:1\n"
        "  |\n"
        "1 |   a\n"
        "  |  _^\n"
        "2 | | b\n"
        "3 | | c\n"
        "  | |_^ m"
    );
}

TEST(Annotation, MultiLineLongSpanElidesAroundTheFocus)
{
    std::string source;
    std::vector<std::size_t> starts;
    for (int line = 1; line <= 20; ++line)
    {
        starts.push_back(source.size());
        source += "l" + std::to_string(line) + "\n";
    }
    const Range span{1, source.size() - 1};
    const Range focus{starts[9], starts[9] + 1};
    const std::vector<Annotation> annotations = {{"m", "", span, focus, AnnotationMode::Error}};
    EXPECT_EQ(
        render(source, annotations),
        "  --> 1:2\n"
        "   |\n"
        " 1 |   l1\n"
        "   |  __^\n"
        " 2 | | l2\n"
        "..   |\n"
        "10 | | l10\n"
        "..   |\n"
        "19 | | l19\n"
        "20 | | l20\n"
        "   | |___^ m"
    );
}

TEST(Annotation, MultiLineFocusNearTheEnd)
{
    std::string source;
    for (int line = 1; line <= 8; ++line)
    {
        source += "l" + std::to_string(line) + "\n";
    }
    // Focus on line 7 of 8: no elision after the focus.
    const Range span{0, source.size() - 1};
    const Range focus{18, 19};
    const std::vector<Annotation> annotations = {{"m", "", span, focus, AnnotationMode::Context}};
    EXPECT_EQ(
        render(source, annotations),
        " --> 1:1\n"
        "  |\n"
        "1 |   l1\n"
        "  |  _^\n"
        "2 | | l2\n"
        ".   |\n"
        "7 | | l7\n"
        "8 | | l8\n"
        "  | |__^ m"
    );
}

TEST(Annotation, LineContaining)
{
    EXPECT_EQ(get_line_containing(0, "ab\ncd").line, 1U);
    // Offset 2 is the line feed, which belongs to the line it ends.
    EXPECT_EQ(get_line_containing(2, "ab\ncd").line, 1U);
    EXPECT_EQ(get_line_containing(3, "ab\ncd").line, 2U);
    EXPECT_EQ(get_line_containing(3, "ab\ncd").start, 3U);
}

TEST(Annotation, StylingWrapsElements)
{
    const std::string styled = render("foo $ bar", {error_at({4, 5})}, "n", Styling::Styled);
    EXPECT_NE(styled.find("\x1b["), std::string::npos);
    std::string stripped;
    for (std::size_t i = 0; i < styled.size(); ++i)
    {
        if (styled[i] == '\x1b')
        {
            // A styling sequence ends at its first `m`. The index stops on that letter and the
            // loop steps past it, so the `m` of the message itself is kept.
            i = styled.find('m', i);
            continue;
        }
        stripped += styled[i];
    }
    EXPECT_EQ(stripped, render("foo $ bar", {error_at({4, 5})}, "n"));
}

} // namespace
