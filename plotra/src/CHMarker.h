#pragma once
// A horizontal measurement cursor (Y1, Y2); its position is held in 0..1.
#include "CMarker.h"

namespace plotra {

class CHMarker : public CMarker {
public:
  void SetPos(double position) override { position_ = std::clamp(position, 0.0, 1.0); }
  void Draw() const override;
  int32_t HitTest(double x, double y) const override;
};

}  // namespace plotra
