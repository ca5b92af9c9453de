#pragma once

#include "ostrel/annotation/style.hpp"

#include <cstdint>

namespace ostrel::annotation
{

// How an annotation is drawn: its style and marker character.
enum class AnnotationMode : std::uint8_t
{
    Context,   // `-`
    Highlight, // `^`
    Error,     // `^`
};

Style style_of(AnnotationMode mode);

char marker_of(AnnotationMode mode);

} // namespace ostrel::annotation
