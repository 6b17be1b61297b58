#pragma once
// The afterglow's rasterising rules written out plainly, on their own, so
// that the reference passes do not lean on the control's rasteriser: a
// fault there shows as a difference from these pixels.
#include <vector>

namespace plotra::reference {

// The canvas pixels (index y * 400 + x, rows bottom-up) that a frame of
// interleaved x, y points lights on the 400 x 300 canvas, in the order the
// rules reach them (a pixel may come more than once).
std::vector<int> RasterPixels(const double* xy, int pointCount, double zeroLevel);

}  // namespace plotra::reference
