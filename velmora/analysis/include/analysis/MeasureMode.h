// What the five measurement fields show, program-wide.
#ifndef ANALYSIS_MEASUREMODE_H
#define ANALYSIS_MEASUREMODE_H

#include <cstdint>

namespace velmora {

enum MeasureMode : int32_t {
  MeasureOff = 0,
  MeasureAuto = 1,
  MeasureVertCursors = 2,  // time cursors
  MeasureHorzCursors = 3,  // level cursors
};

}  // namespace velmora

#endif
