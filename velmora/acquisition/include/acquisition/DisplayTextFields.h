// The 22 text fields of the display: 0..14 the five measurement fields (three
// each), then the scale, time-base, trigger and delay captions, the position
// message and the waiting indication. Trigger and delay share their numbers
// with SweepControl.h.
#ifndef ACQUISITION_DISPLAYTEXTFIELDS_H
#define ACQUISITION_DISPLAYTEXTFIELDS_H

#include <cstdint>

#include "acquisition/ChannelIndex.h"

namespace velmora {

constexpr int16_t kDisplayTextFieldCount = 22;
constexpr int kMeasureTextFieldCount = 15;
// Scale caption of input channel ch (1 or 2): fields 15 and 16.
constexpr int ScaleCaptionField(int ch) { return 14 + ch; }
constexpr int kTimebaseCaptionField = 17;
constexpr int kTriggerCaptionFieldIndex = 18;
constexpr int kDelayCaptionFieldIndex = 19;
constexpr int kPositionMessageField = 20;
// Shown in the middle of the screen while a triggered sweep waits for its
// first frame since the last restart, so cleared traces are not taken for a
// 0 V input.
constexpr int kWaitingField = 21;
inline constexpr const char* kWaitingText = "Ожидание запуска";

// Alignments of the display control (its TEXTALIGN values).
constexpr int32_t kAlignLeft = 2;
constexpr int32_t kAlignCentre = 3;

}  // namespace velmora

#endif
