/*
 * Maps an annotation mode to the style and the marker character it is drawn with; a value that
 * matches no case falls through to the error look in both functions.
 */
#include "ostrel/annotation/mode.hpp"

namespace ostrel::annotation
{

Style style_of(AnnotationMode mode)
{
    switch (mode)
    {
    case AnnotationMode::Context:
        return Style::Context;
    case AnnotationMode::Highlight:
        return Style::Highlight;
    case AnnotationMode::Error:
        return Style::Error;
    }
    return Style::Error;
}

char marker_of(AnnotationMode mode)
{
    switch (mode)
    {
    case AnnotationMode::Context:
        return '-';
    case AnnotationMode::Highlight:
    case AnnotationMode::Error:
        return '^';
    }
    return '^';
}

} // namespace ostrel::annotation
