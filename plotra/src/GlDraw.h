#pragma once
// Drawing helpers shared by the paint and the markers: the one text routine
// every label goes through, and the two-colour dashed line of highlighted
// markers. They draw into the current GL context in world coordinates.
#include "GlColor.h"
#include "GlFont.h"

#include <plotra/PlotraTypes.h>

#include <cstdint>
#include <vector>

namespace plotra {

// The display-list codes of a text: characters without a list are dropped.
std::vector<uint16_t> GlyphCodes(const OleString& text, const tagGLFONT& font);

// Where a text was drawn, in world units: its advance from left to right,
// one glyph height centred on the anchor's y. Empty (width 0) when nothing
// was drawn.
struct TextExtent {
  double left = 0.0;
  double width = 0.0;
  double height = 0.0;
};

// Draws a text anchored at world (x, y): align 1 ends it at x, 3 centres it,
// anything else starts it there; the base line lies half a glyph below y.
// Nothing happens without a font.
TextExtent DrawGlText(double x, double y, const OleString& text, const GlColor& colour, int32_t align,
                      const tagGLFONT* font);

// A line dashed in the colour and black (patterns 0xF0F0 and 0x0F0F).
void DrawDashedLine(double x0, double y0, double x1, double y1, const GlColor& colour);

}  // namespace plotra
