// Plain geometry and colour values shared by every window of the model.
#ifndef UI_RECT_H
#define UI_RECT_H

#include <cstdint>

namespace ui {

// A window rectangle in pixels of its parent; right and bottom are exclusive.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const Rect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  bool operator!=(const Rect& o) const { return !(*this == o); }
};

// Colours travel as 0x00BBGGRR, the form the panel widgets and the display use.
using OleColor = uint32_t;

constexpr OleColor MakeRgb(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<OleColor>(r) | (static_cast<OleColor>(g) << 8) |
         (static_cast<OleColor>(b) << 16);
}

} // namespace ui

#endif
