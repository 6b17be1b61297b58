#pragma once
// The enumerations of the control's type library. Properties and arguments of
// these types are plain 32-bit (MyBool, TEXTALIGN, GRAPHSTYLE) or 16-bit
// (AFTERGLOWSTYLE) integers: the control accepts and clamps other values.
#include <cstdint>

// X11 headers define True and False as macros; keep the type library's names.
#pragma push_macro("True")
#pragma push_macro("False")
#undef True
#undef False

namespace plotra {

enum MyBool : int32_t { False = 0, True = 1 };

enum TEXTALIGN : int32_t { ALIGN_RIGHT = 1, ALIGN_LEFT = 2, ALIGN_CENTER = 3 };

enum GRAPHSTYLE : int32_t { DOTS = 0, VECTS = 1 };

enum AFTERGLOWSTYLE : int16_t { GLOW_FINITE = 0, GLOW_ANALOG = 1, GLOW_DIGITAL = 2 };

}  // namespace plotra

#pragma pop_macro("False")
#pragma pop_macro("True")
