#pragma once
// The digital afterglow done the straightforward way: every stored frame
// clears the whole frame image, counts every pixel, sums the 100 slots of
// every pixel and resamples the whole picture. Tests and the benchmark hold
// the control's CGlowImage against it.
#include "CGlowImage.h"

#include <vector>

namespace plotra::reference {

class ReferenceDigitalGlow {
public:
  ReferenceDigitalGlow();
  void SetDisplaySize(int width, int height);
  void SetPenColour(const GlColor& c) { pen_ = c; }
  void SetZeroLevel(double z) { zeroLevel_ = z; }
  void Reset();  // counters := 0, slot 0 current
  // picture false stops after counting: the colouring recomputes everything
  // from the slots, so frames that are not compared may skip it.
  void Update(const double* xy, int pointCount, bool picture = true);

  std::vector<GlColor> frameImage;
  std::vector<uint8_t> slots;  // 100 x 120000
  int current = 0;
  int framesInSlot = 0;
  std::vector<uint32_t> packedColours;
  std::vector<float> packedFloats;
  std::vector<float> resampled;
  std::vector<GlColor> displayImage;
  int displayWidth = 400;
  int displayHeight = 300;

private:
  GlColor pen_;
  double zeroLevel_ = 0.0;
  CGlowPalette palette_;
};

}  // namespace plotra::reference
