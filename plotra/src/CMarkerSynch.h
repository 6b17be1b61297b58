#pragma once
// The trigger-level marker at the right edge.
#include "CMarkerReg.h"

namespace plotra {

class CMarkerSynch : public CMarkerReg {};

}  // namespace plotra
