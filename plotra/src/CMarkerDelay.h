#pragma once
// The trigger-delay marker at the top edge, labelled "T".
#include "CMarkerReg.h"

namespace plotra {

class CMarkerDelay : public CMarkerReg {};

}  // namespace plotra
