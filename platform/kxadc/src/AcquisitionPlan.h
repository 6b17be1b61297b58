// How the simulated module acquires with a given parameter record: the frame
// geometry it chooses for the requested window and the trigger and acquisition
// settings it honours.
#ifndef KXADC_ACQUISITION_PLAN_H
#define KXADC_ACQUISITION_PLAN_H

#include <cstdint>
#include <string>

#include "ParamRecord.h"

namespace kxsim {

enum class AcquisitionMode { Average = 0, PeakDetect = 1, Sample = 2 };

struct FrameGeometry {
  float windowSeconds = 0;  // window actually used
  int packetsPerFrame = 0;
  int validPerPacket = 0;
  int FrameLength() const { return packetsPerFrame * validPerPacket; }
};

struct AcquisitionPlan {
  static constexpr int kSamplesPerPacket = 126;
  static constexpr int kMaxPacketsPerFrame = 64;
  static constexpr double kMaxSampleRate = 100e6;   // per channel
  static constexpr double kMinFramePeriod = 0.005;  // at most 200 frames per second
  // One second per screen (0.1 s per division over 11.5 divisions) and slower:
  // where the program switches to its rolling display, the module streams.
  static constexpr float kRollWindow = 1.15f * 0.999999f;
  static constexpr int kMaxAverages = 64;

  FrameGeometry geometry;
  double samplePeriod = 0;  // seconds between valid samples
  bool roll = false;        // stream continuously instead of triggered frames

  double range[2] = {4, 4};  // volts full scale
  bool acCoupled[2] = {false, false};
  int16_t triggerLevel = 0;
  bool triggerFalling = false;
  int triggerChannel = 0;  // 0 or 1
  bool normalMode = false;
  double delaySeconds = 0;
  AcquisitionMode mode = AcquisitionMode::Sample;
  int averages = 4;

  // The longest record within 64 packets of up to 126 valid samples whose sample
  // rate stays within kMaxSampleRate. Fewer packets win a tie.
  static FrameGeometry ChooseGeometry(float requestedWindow);

  // False with `why` set when a field holds a value the module cannot take.
  static bool FromRecord(const ParamRecord& record, AcquisitionPlan& plan, std::string& why);

  // Writes what the module actually uses back into the record.
  void WriteBack(ParamRecord& record) const;
};

}  // namespace kxsim

#endif
