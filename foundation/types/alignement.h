#pragma once
// Text alignment, in the platform's order, shared by the string conversions, the report engine and
// the toolkit's controls (which use only its first two values).

#include <cstdint>

enum TAlignment : uint8_t { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };
