#pragma once
// What the control keeps per channel beside its marker (tagCHANREC).
#include "GlColor.h"

#include <cstdint>

namespace plotra {

// Per channel, beside its marker (tagCHANREC).
struct tagCHANREC {
  double position = 0.0;
  int32_t visible = 1;
  char label = ' ';
  float spare = 1.0f;
  GlColor colour;
  GlColor labelColour;
};

}  // namespace plotra
