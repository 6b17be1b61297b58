// What a field shows in the two cursor modes, in list order (the names are in
// CursorReadoutTexts.h).
#ifndef ANALYSIS_CURSORREADOUT_H
#define ANALYSIS_CURSORREADOUT_H

#include <cstdint>

namespace velmora {

// Vertical (time) cursors X1 and X2.
enum CursorReadout : int32_t {
  CursorVoltsDifference = 0,
  CursorTimeDifference = 1,
  Cursor1Time = 2,
  Cursor1Volts = 3,
  Cursor2Time = 4,
  Cursor2Volts = 5,
  CursorFrequency = 6,
  CursorNone = 7,
};
constexpr int kCursorReadoutCount = 8;

// Horizontal (level) cursors Y1 and Y2.
enum LevelReadout : int32_t {
  LevelDifference = 0,
  Level1 = 1,
  Level2 = 2,
  LevelNone = 3,
};
constexpr int kLevelReadoutCount = 4;

}  // namespace velmora

#endif
