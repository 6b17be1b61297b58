#include "GlDraw.h"

#include <GL/gl.h>
#include <GL/glu.h>

namespace plotra {

std::vector<uint16_t> GlyphCodes(const OleString& text, const tagGLFONT& font) {
  std::vector<uint16_t> codes;
  codes.reserve(text.size());
  const int64_t first = font.firstGlyph;
  const int64_t end = first + font.glyphCount;
  for (wchar_t ch : text) {
    const int64_t c = static_cast<int64_t>(ch);
    if (c >= first && c < end && c - first <= 0xFFFF) codes.push_back(static_cast<uint16_t>(c - first));
  }
  return codes;
}

TextExtent DrawGlText(double x, double y, const OleString& text, const GlColor& colour, int32_t align,
                      const tagGLFONT* font) {
  if (!font) return TextExtent{};
  const std::vector<uint16_t> codes = GlyphCodes(text, *font);
  const GLsizei n = static_cast<GLsizei>(codes.size());

  // Measuring pass: the lists move the raster position by the text's width
  // while blending keeps every pixel out of the picture.
  glColor3f(0.f, 0.f, 0.f);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ZERO, GL_ONE);
  glRasterPos2d(x, y);
  glListBase(font->listBase);
  if (n > 0) glCallLists(n, GL_UNSIGNED_SHORT, codes.data());
  GLfloat raster[4] = {0.f, 0.f, 0.f, 0.f};
  glGetFloatv(GL_CURRENT_RASTER_POSITION, raster);
  glDisable(GL_BLEND);

  // The end of the text back in world units, against an identity model-view.
  static const GLdouble kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  GLdouble projection[16];
  GLint viewport[4];
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  glGetIntegerv(GL_VIEWPORT, viewport);
  GLdouble xe = x, ye = y, ze = 0;
  gluUnProject(static_cast<GLdouble>(raster[0]) - 2.0,
               static_cast<GLdouble>(raster[1]) - static_cast<GLdouble>(font->glyphHeight / 2), 0.0, kIdentity,
               projection, viewport, &xe, &ye, &ze);

  double start = x;
  if (align == 1) start = x - (xe - x);
  else if (align == 3) start = x - (xe - x) * 0.5;

  glColor4f(colour.r, colour.g, colour.b, colour.a);
  glRasterPos2d(start, ye + 0.0075);
  if (n > 0) glCallLists(n, GL_UNSIGNED_SHORT, codes.data());
  // A software renderer keeps every glyph bitmap it was given until the
  // picture is rasterised, which for the texts of one paint came to some
  // 30 MB of heap that the process kept. Waiting for it now and then bounds
  // that at the cost of a few waits per paint.
  constexpr int kGlyphsBetweenWaits = 100;
  thread_local int glyphsQueued = 0;
  glyphsQueued += n;
  if (glyphsQueued >= kGlyphsBetweenWaits) {
    glFinish();
    glyphsQueued = 0;
  }

  TextExtent extent;
  if (n > 0 && xe > x) {
    extent.left = start;
    extent.width = xe - x;
    extent.height = 2.0 * (y - ye);  // ye lies half a glyph below the anchor
  }
  return extent;
}

void DrawDashedLine(double x0, double y0, double x1, double y1, const GlColor& colour) {
  glEnable(GL_LINE_STIPPLE);
  glLineStipple(1, 0xF0F0);
  glColor4f(colour.r, colour.g, colour.b, colour.a);
  glBegin(GL_LINES);
  glVertex2d(x0, y0);
  glVertex2d(x1, y1);
  glEnd();
  glLineStipple(1, 0x0F0F);
  glColor3f(0.f, 0.f, 0.f);
  glBegin(GL_LINES);
  glVertex2d(x0, y0);
  glVertex2d(x1, y1);
  glEnd();
  glDisable(GL_LINE_STIPPLE);
}

}  // namespace plotra
