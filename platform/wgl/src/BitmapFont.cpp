#include "wgl/BitmapFont.h"

#include <GL/gl.h>

#include <limits>
#include <memory>

#include "wgl/GlyphRasterizer.h"

namespace wgl {

FontStatus BitmapFont::build(const FontRequest& request, std::uint32_t first, std::uint32_t count,
                             std::uint32_t listBase, FontMetrics* metrics) {
  constexpr std::uint32_t kMaxCode = 0x10FFFF;
  if (listBase == 0 || count == 0 || first > kMaxCode || count - 1 > kMaxCode - first ||
      count - 1 > std::numeric_limits<std::uint32_t>::max() - listBase) {
    return FontStatus::InvalidArgument;
  }
  // Without a current context every GL call would silently do nothing.
  if (glGetString(GL_VERSION) == nullptr)
    return FontStatus::NoCurrentContext;

  std::unique_ptr<GlyphRasterizer> rasterizer;
  FontStatus status = GlyphRasterizer::open(request, &rasterizer);
  if (status != FontStatus::Ok)
    return status;
  if (metrics != nullptr) {
    *metrics = rasterizer->metrics();
    metrics->advances.assign(count, 0);
  }

  // The bitmaps are copied into the lists at compile time under the current
  // unpack state; make it describe our tight, MSB-first rows.
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
  glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

  // Mesa takes a null bitmap in a list for a failed allocation and drops the
  // advance with it; empty glyphs point at a dummy byte instead.
  static const GLubyte kNoBits = 0;
  GlyphBitmap glyph;
  for (std::uint32_t i = 0; i < count; ++i) {
    rasterizer->render(static_cast<char32_t>(first + i), &glyph);
    if (metrics != nullptr)
      metrics->advances[i] = glyph.advance;
    // Only a bitmap in each list: Mesa then draws runs of such lists from a
    // glyph atlas in one go.
    glNewList(listBase + i, GL_COMPILE);
    glBitmap(glyph.width, glyph.rows, static_cast<GLfloat>(-glyph.left),
             static_cast<GLfloat>(glyph.rows - glyph.top), static_cast<GLfloat>(glyph.advance),
             0.0f, glyph.bits.empty() ? &kNoBits : glyph.bits.data());
    glEndList();
  }
  glPopClientAttrib();
  return FontStatus::Ok;
}

void BitmapFont::deleteLists(std::uint32_t listBase, std::uint32_t count) {
  if (listBase != 0 && count != 0)
    glDeleteLists(listBase, static_cast<GLsizei>(count));
}

} // namespace wgl
