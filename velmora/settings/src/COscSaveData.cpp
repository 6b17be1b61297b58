/*
 * Moves the version, scope settings and run state through the archive as section A, field by field
 * with fixed widths. Storing and loading share these calls, so adding, removing or reordering one
 * makes existing files load into the wrong fields.
 */
#include "settings/COscSaveData.h"

namespace velmora {

void COscSaveData::Serialize(CArchive& ar) {
  ar.SetPlace("section A");
  ScopeSettings& s = scope;
  ar.Int16(version);
  for (float& p : s.position)
    ar.Float(p);
  ar.Float(s.cursorX1);
  ar.Float(s.cursorX2);
  ar.Float(s.cursorY1);
  ar.Float(s.cursorY2);
  ar.Float(s.triggerLevel);
  ar.Float(s.horizontalPosition);
  for (int32_t& on : s.channelOn)
    ar.Int32(on);
  ar.Int32(s.flagA);
  ar.Int32(s.flagB);
  ar.Int32(s.fullPanel);
  ar.Int32(s.spectrumOn);
  ar.Int32(runState);
  for (int32_t& inv : s.inverted)
    ar.Int32(inv);
  // Interleaved by channel: all three values of channel 0 come before the first of channel 1.
  for (size_t ch = 0; ch < 3; ++ch) {
    ar.Float(s.voltsPerDiv[ch]);
    ar.Int32(s.coupling[ch]);
    ar.Int32(s.probe[ch]);
  }
  ar.Int32(s.mathOperation);
  ar.Float(s.secondsPerDiv);
  ar.Int32(s.triggerSource);
  ar.Int32(s.triggerSlope);
  ar.Int32(s.triggerMode);
  ar.Int32(s.acquisitionMode);
  ar.Int16(s.averagesIndex);
  ar.Int32(s.persistence);
  ar.Int32(s.interpolation);
}

} // namespace velmora
