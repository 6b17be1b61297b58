/*
 * Lets callers work without a knob: a null one yields the default decimals or the value passed in.
 * WriteKnob otherwise returns the knob's own reading after the write.
 */
#include "acquisition/ScopeKnobs.h"

#include "acquisition/ScopeConstants.h"

namespace velmora {

int KnobDecimals(const ui::CKxindicatorctrl1* knob) {
  return knob != nullptr ? knob->GetDecimals() : kPositionKnobDecimals;
}

float WriteKnob(ui::CKxindicatorctrl1* knob, double v) {
  if (knob == nullptr) return static_cast<float>(v);
  knob->SetValue(static_cast<float>(v));
  return knob->GetValue();
}

}  // namespace velmora
