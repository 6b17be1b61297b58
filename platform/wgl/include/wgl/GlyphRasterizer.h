#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "wgl/FontRequest.h"
#include "wgl/FontStatus.h"

namespace wgl {

// One glyph as a 1-bit bitmap, laid out for glBitmap with an unpack alignment
// of 1: rows bottom-up, (width + 7) / 8 bytes each, most significant bit first.
struct GlyphBitmap {
  int width = 0;         // pixels
  int rows = 0;          // pixels
  int left = 0;          // column of the bitmap's left edge relative to the pen
  int top = 0;           // rows of the bitmap above the base line
  int advance = 0;       // pen advance in whole pixels
  bool hasGlyph = false; // false: the face has no glyph for the code
  std::vector<std::uint8_t> bits;
};

// A face matched and sized for one FontRequest, rendering glyphs one by one.
// Several may be open on one face; each render takes the face's lock.
class GlyphRasterizer {
 public:
  static FontStatus open(const FontRequest& request, std::unique_ptr<GlyphRasterizer>* out);

  ~GlyphRasterizer();
  GlyphRasterizer(const GlyphRasterizer&) = delete;
  GlyphRasterizer& operator=(const GlyphRasterizer&) = delete;

  const FontMetrics& metrics() const;

  // Renders the glyph of a Unicode code point. A code without a glyph gives
  // an empty bitmap advancing as the face's missing glyph does. Reuses the
  // storage of `out`.
  void render(char32_t code, GlyphBitmap* out);

 private:
  class Impl;
  explicit GlyphRasterizer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

} // namespace wgl
