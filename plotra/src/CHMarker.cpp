/*
 * Draws a horizontal cursor line from x = 0 to 1 and tells whether a point lies on it.
 */
#include "CHMarker.h"

#include <GL/gl.h>

namespace plotra {

void CHMarker::Draw() const {
  if (!visible_) return;
  const double p = ClampedPos();
  glLineWidth(lineWidth_);
  glColor4f(colour_.r, colour_.g, colour_.b, colour_.a);
  glBegin(GL_LINES);
  glVertex2d(0.0, p);
  glVertex2d(1.0, p);
  glEnd();
}

int32_t CHMarker::HitTest(double x, double y) const {
  if (!visible_) return 0;
  const double p = ClampedPos();
  // At p = 0.5, y between 0.493 and 0.507 hits, ends excluded.
  return 0.0 < x && x < 1.0 && p - 0.007 < y && y < p + 0.007 ? 1 : 0;
}

}  // namespace plotra
