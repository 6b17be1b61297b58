/*
 * Turns a parameter record into checked acquisition settings and writes the values in use back.
 * FromRecord rejects out-of-range codes and non-finite floats, clamps the window, delay and
 * average count, and takes the frame layout from ChooseGeometry. WriteBack then stores the
 * resulting window, layout and average count, so it needs a plan that FromRecord has filled.
 */
#include "AcquisitionPlan.h"

#include <algorithm>
#include <cmath>

namespace kxsim {
namespace {

// Two samples at the top rate, 20 ns, in step with the minimum of 2 in ChooseGeometry.
constexpr float kMinWindow = 2.0f / static_cast<float>(AcquisitionPlan::kMaxSampleRate);
constexpr float kMaxWindow = 1e4f;
constexpr double kMaxDelay = 1e4;
constexpr float kMaxRange = 1e4f;
constexpr float kMinRange = 1e-6f;

}  // namespace

FrameGeometry AcquisitionPlan::ChooseGeometry(float requestedWindow) {
  FrameGeometry g;
  g.windowSeconds = std::clamp(requestedWindow, kMinWindow, kMaxWindow);
  const int most = kMaxPacketsPerFrame * kSamplesPerPacket;
  // The window is single precision; a hair of tolerance keeps 1.15e-6 s at 115
  // samples instead of 114.
  double fit = std::floor(static_cast<double>(g.windowSeconds) * kMaxSampleRate * (1 + 1e-6));
  // Clamping while still a double keeps the cast in range: 1e4 s at the top rate would be 1e12
  // samples. The minimum of 2 keeps FrameLength above zero for the division in FromRecord.
  int target = static_cast<int>(std::clamp(fit, 2.0, static_cast<double>(most)));
  int bestLength = 0;
  for (int packets = 1; packets <= kMaxPacketsPerFrame; ++packets) {
    int valid = std::min(kSamplesPerPacket, target / packets);
    // The strict comparison keeps the fewer packets on a tie: a target of 127 gives 1 × 126, and 2
    // × 63 does not replace it. A target of 200 gives 2 × 100.
    if (valid > 0 && packets * valid > bestLength) {
      bestLength = packets * valid;
      g.packetsPerFrame = packets;
      g.validPerPacket = valid;
    }
  }
  return g;
}

bool AcquisitionPlan::FromRecord(const ParamRecord& r, AcquisitionPlan& plan, std::string& why) {
  AcquisitionPlan p;
  const size_t rangeAt[2] = {offsets::kRange1, offsets::kRange2};
  const size_t couplingAt[2] = {offsets::kCoupling1, offsets::kCoupling2};
  for (int ch = 0; ch < 2; ++ch) {
    float range = r.F32(rangeAt[ch]);
    // NaN compares false with both bounds, so it needs its own test.
    if (!std::isfinite(range) || range < kMinRange || range > kMaxRange) {
      why = "input range out of bounds";
      return false;
    }
    p.range[ch] = range;
    uint16_t coupling = r.U16(couplingAt[ch]);
    if (coupling > 1) {
      why = "coupling must be 0 or 1";
      return false;
    }
    p.acCoupled[ch] = coupling == 1;
  }
  float window = r.F32(offsets::kWindow);
  if (!std::isfinite(window) || window <= 0) {
    why = "acquisition window must be positive";
    return false;
  }
  p.geometry = ChooseGeometry(window);
  p.samplePeriod = static_cast<double>(p.geometry.windowSeconds) / p.geometry.FrameLength();
  p.roll = p.geometry.windowSeconds >= kRollWindow;

  p.triggerLevel = r.I16(offsets::kTriggerLevel);
  uint16_t slope = r.U16(offsets::kTriggerSlope);
  uint16_t source = r.U16(offsets::kTriggerSource);
  uint16_t trigMode = r.U16(offsets::kTriggerMode);
  uint16_t acqMode = r.U16(offsets::kAcquisitionMode);
  if (slope > 1 || source < 1 || source > 2 || trigMode > 1 || acqMode > 2) {
    why = "trigger slope, source, mode or acquisition mode out of range";
    return false;
  }
  p.triggerFalling = slope == 1;
  // The record counts channels from 1, the arrays here from 0.
  p.triggerChannel = source - 1;
  p.normalMode = trigMode == 1;
  p.mode = static_cast<AcquisitionMode>(acqMode);
  float delay = r.F32(offsets::kDelay);
  if (!std::isfinite(delay)) {
    why = "trigger delay must be finite";
    return false;
  }
  p.delaySeconds = std::clamp(static_cast<double>(delay), -kMaxDelay, kMaxDelay);
  p.averages = std::clamp<int>(r.U16(offsets::kAverages), 1, kMaxAverages);
  // Assigned only after the last check, so a rejected record leaves the caller's plan untouched.
  plan = p;
  return true;
}

void AcquisitionPlan::WriteBack(ParamRecord& r) const {
  r.SetF32(offsets::kWindow, geometry.windowSeconds);
  r.SetI32(offsets::kPacketsPerFrame, geometry.packetsPerFrame);
  r.SetU16(offsets::kValidPerPacket, static_cast<uint16_t>(geometry.validPerPacket));
  r.SetU16(offsets::kAverages, static_cast<uint16_t>(averages));
}

}  // namespace kxsim
