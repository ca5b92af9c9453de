#pragma once

#include "ostrel/unicode.hpp"

namespace vorlen_lib
{

namespace unicode = ostrel::unicode;

} // namespace vorlen_lib
