#pragma once

#include <cstdint>

#include "wgl/FontRequest.h"
#include "wgl/FontStatus.h"

namespace wgl {

// Bitmap-font display lists, the stand-in for the platform's call that turns
// the glyphs of a font into GL lists.
class BitmapFont {
 public:
  // Compiles `count` display lists, list `listBase + i` drawing the glyph of
  // the Unicode code point `first + i` with glBitmap at the current raster
  // position (origin on the base line) and advancing the raster position by
  // the glyph's advance. The caller reserved the names with glGenLists, and a
  // GL context must be current. Codes without a glyph get an empty bitmap
  // that still advances. On failure no list has been touched.
  static FontStatus build(const FontRequest& request, std::uint32_t first, std::uint32_t count,
                          std::uint32_t listBase, FontMetrics* metrics = nullptr);

  // Deletes lists made by build (plain glDeleteLists); a context must be current.
  static void deleteLists(std::uint32_t listBase, std::uint32_t count);
};

} // namespace wgl
