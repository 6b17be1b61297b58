/*
 * Draws a marker as a full-height vertical line and hit-tests it, both at the clamped position.
 */
#include "CVMarker.h"

#include <GL/gl.h>

namespace plotra {

void CVMarker::Draw() const {
  if (!visible_) return;
  const double p = ClampedPos();
  glLineWidth(lineWidth_);
  glColor4f(colour_.r, colour_.g, colour_.b, colour_.a);
  glBegin(GL_LINES);
  glVertex2d(p, 1.0);
  glVertex2d(p, 0.0);
  glEnd();
}

int32_t CVMarker::HitTest(double x, double y) const {
  if (!visible_) return 0;
  const double p = ClampedPos();
  // With p = 0.5, x must lie between 0.493 and 0.507, bounds excluded.
  return p - 0.007 < x && x < p + 0.007 && 0.0 < y && y < 1.0 ? 1 : 0;
}

}  // namespace plotra
