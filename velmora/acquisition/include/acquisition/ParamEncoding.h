// How panel values become fields of the device parameter record.
#ifndef ACQUISITION_PARAMENCODING_H
#define ACQUISITION_PARAMENCODING_H

#include <cstdint>

namespace velmora {

// Trigger level in divisions to device codes: 0x7FFF from +5 up, 0x8000 from −5
// down, else the truncation of 65536 × level / 10. The code is never corrected
// for inversion: the device triggers on the uninverted signal.
int16_t EncodeTriggerLevel(float levelDivisions);
// Input range in volts full scale: volts per division × 10, divided by 10 for a
// 10x probe (voltsPerDiv already includes the probe).
float EncodeInputRange(float voltsPerDiv, int probe);
// Acquisition window of one frame: 11.5 divisions.
float EncodeWindowSeconds(float secondsPerDiv);
// Trigger delay in seconds.
float EncodeTriggerDelay(float horizontalPosition, float secondsPerDiv);
// Number of averages 2^(index + 2), index held to 0..4.
uint16_t EncodeAverages(int averagesIndex);

} // namespace velmora

#endif
