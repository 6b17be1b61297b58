#pragma once
// The trigger-level marker at the right edge.
#include "CMarkerReg.h"

namespace plotra {

class CMarkerSynch : public CMarkerReg {
public:
  void Draw() const override;
  int32_t HitTest(double x, double y) const override;
};

}  // namespace plotra
