#pragma once
// The trigger-delay marker at the top edge, labelled "T".
#include "CMarkerReg.h"

namespace plotra {

class CMarkerDelay : public CMarkerReg {
public:
  void Draw() const override;
  int32_t HitTest(double x, double y) const override;
};

}  // namespace plotra
