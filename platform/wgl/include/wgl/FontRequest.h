#pragma once

#include <string>
#include <vector>

namespace wgl {

// What the control asks of a font, in the terms of the platform's font creation.
struct FontRequest {
  std::string faceName = "Arial";
  // Pixels. Positive: the cell height (ascent + descent) the glyphs fill;
  // negative: the em height; zero: the default of 16 pixels cell height.
  int height = 0;
  // Average character width in pixels; 0 keeps the face's own proportions.
  // The sign is ignored.
  int width = 0;
  // 100..900 as on the platform; 700 is bold. A face without a bold style is
  // emboldened synthetically when 600 or more is asked for.
  int weight = 700;
  bool italic = false;
};

// What the sized face turned out to be.
struct FontMetrics {
  std::string family;     // matched family, e.g. "Liberation Sans"
  std::string style;      // matched style, e.g. "Bold"
  std::string file;       // font file
  double emWidthPx = 0;   // horizontal em size in pixels (after the width stretch)
  double emHeightPx = 0;  // vertical em size in pixels
  int ascentPx = 0;       // cell ascent above the base line, pixels
  int descentPx = 0;      // cell descent below the base line, pixels
  int averageWidthPx = 0; // the face's average character width at this size
  bool syntheticBold = false;
  // Filled by BitmapFont::build: the raster advance of each built list, in
  // pixels, index = code - first. What a measuring pass with the lists would
  // add up, without drawing.
  std::vector<int> advances;
};

} // namespace wgl
