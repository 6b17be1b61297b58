// The 21 text fields of the display: 0..14 the five measurement fields (three
// each), then the scale, time-base, trigger and delay captions and the position
// message. Trigger and delay share their numbers with SweepControl.h.
#ifndef ACQUISITION_DISPLAYTEXTFIELDS_H
#define ACQUISITION_DISPLAYTEXTFIELDS_H

#include <cstdint>

#include "acquisition/ChannelIndex.h"

namespace velmora {

constexpr int16_t kDisplayTextFieldCount = 21;
constexpr int kMeasureTextFieldCount = 15;
// Scale caption of input channel ch (1 or 2): fields 15 and 16.
constexpr int ScaleCaptionField(int ch) { return 14 + ch; }
constexpr int kTimebaseCaptionField = 17;
constexpr int kTriggerCaptionFieldIndex = 18;
constexpr int kDelayCaptionFieldIndex = 19;
constexpr int kPositionMessageField = 20;

// Alignments of the display control (its TEXTALIGN values).
constexpr int32_t kAlignLeft = 2;
constexpr int32_t kAlignCentre = 3;

}  // namespace velmora

#endif
