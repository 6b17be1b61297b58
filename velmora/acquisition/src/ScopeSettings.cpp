/*
 * Compares two settings objects through tuples of references, so nothing is copied. A member takes
 * part only if it is listed in Tie, so a new setting must be added there to count as a difference.
 * Numbers compare exactly, without tolerance.
 */
#include "acquisition/ScopeSettings.h"

#include <tuple>

namespace velmora {

namespace {
auto Tie(const ScopeSettings& s) {
  return std::tie(s.position, s.cursorX1, s.cursorX2, s.cursorY1, s.cursorY2, s.triggerLevel,
                  s.horizontalPosition, s.channelOn, s.flagA, s.flagB, s.fullPanel, s.spectrumOn,
                  s.running, s.inverted, s.voltsPerDiv, s.coupling, s.probe, s.mathOperation,
                  s.secondsPerDiv, s.triggerSource, s.triggerSlope, s.triggerMode,
                  s.acquisitionMode, s.averagesIndex, s.persistence, s.interpolation,
                  s.voltsPerDivIndex, s.secondsPerDivIndex);
}
} // namespace

bool ScopeSettings::operator==(const ScopeSettings& o) const {
  return Tie(*this) == Tie(o);
}

} // namespace velmora
