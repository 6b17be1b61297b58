#pragma once
// The analog afterglow done the straightforward way: every stored frame packs
// the whole canvas, resamples it and rebuilds the display.
#include "CGlowImage.h"

#include <vector>

namespace plotra::reference {

class ReferenceAnalogGlow {
public:
  ReferenceAnalogGlow();
  void SetDisplaySize(int width, int height);
  void SetPenColour(const GlColor& c) { pen_ = c; }
  void SetZeroLevel(double z) { zeroLevel_ = z; }
  void Reset();  // canvas and display := transparent black
  void Update(const double* xy, int pointCount);

  std::vector<GlColor> canvas;
  std::vector<float> packedFloats;
  std::vector<float> resampled;
  std::vector<GlColor> displayImage;
  int displayWidth = 400;
  int displayHeight = 300;

private:
  GlColor pen_;
  double zeroLevel_ = 0.0;
};

}  // namespace plotra::reference
