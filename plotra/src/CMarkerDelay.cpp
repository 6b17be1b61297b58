/*
 * Draws the delay marker at the top edge, a triangle with a flag below it, and hit-tests it. The
 * clamped position places the triangle, while the raw one chooses between the labelled flag and an
 * arrow at either side.
 */
#include "CMarkerDelay.h"

#include "GlDraw.h"

#include <plotra/PlotraEnums.h>

#include <GL/gl.h>

namespace plotra {

namespace {
void Polygon(const double (*v)[2], int n) {
  glBegin(GL_POLYGON);
  for (int i = 0; i < n; ++i) glVertex2d(v[i][0], v[i][1]);
  glEnd();
}
}  // namespace

void CMarkerDelay::Draw() const {
  if (!visible_) return;
  const double p = ClampedPos();
  // At 1.2 the triangle stands at 1.0 beside the right arrow. Exactly 0 or 1 gives an arrow too.
  const double q = position_;
  glLineWidth(lineWidth_);
  if (Highlighted()) DrawDashedLine(p, 1.0, p, 0.0, colour_);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glColor4f(colour_.r, colour_.g, colour_.b, colour_.a);
  glBegin(GL_TRIANGLES);
  glVertex2d(p, 0.975);
  glVertex2d(p + 0.015, 1.0);
  glVertex2d(p - 0.015, 1.0);
  glEnd();
  // Beyond the plot the flag turns into an arrow pointing where the delay went.
  if (q >= 1.0) {
    const double right[5][2] = {{1, 0.955}, {0.985, 0.97}, {0.945, 0.97}, {0.945, 0.94}, {0.985, 0.94}};
    Polygon(right, 5);
  } else if (q <= 0.0) {
    const double left[5][2] = {{0, 0.955}, {0.015, 0.97}, {0.055, 0.97}, {0.055, 0.94}, {0.015, 0.94}};
    Polygon(left, 5);
  } else {
    const double flag[5][2] = {
        {p, 0.92}, {p + 0.015, 0.935}, {p + 0.015, 0.975}, {p - 0.015, 0.975}, {p - 0.015, 0.935}};
    Polygon(flag, 5);
    DrawGlText(p, 0.955, label_, labelColour_, ALIGN_CENTER, font_);
  }
}

int32_t CMarkerDelay::HitTest(double x, double y) const {
  if (!visible_) return 0;
  const double p = ClampedPos();
  // Covers the triangle and the flag's body but not its tip; at p = 0.5, x runs from 0.485 to
  // 0.515.
  return p - 0.015 < x && x < p + 0.015 && 0.935 < y && y < 1.0 ? 1 : 0;
}

}  // namespace plotra
