// How the Ethernet back end serves a parameter record from a module that
// streams continuously: which of the module's sample rates to ask for, how many
// stream samples make one point of a frame (decimation), and the frame geometry
// reported back to the program.
#ifndef KXADC_LAN_PLAN_H
#define KXADC_LAN_PLAN_H

#include <array>
#include <string>

#include "../AcquisitionPlan.h"
#include "../ParamRecord.h"
#include "lanclient/ModuleRates.h"

namespace kxlan {

using lanclient::kModuleRates;

double RateOfCode(int code);

struct LanPlan {
  static constexpr int kMaxPoints =
      kxsim::AcquisitionPlan::kMaxPacketsPerFrame * kxsim::AcquisitionPlan::kSamplesPerPacket;
  // Peak detect and average take up to this many stream samples per point.
  static constexpr int kMaxDecimation = 64;

  kxsim::AcquisitionPlan acquisition;  // trigger, ranges, coupling, mode; geometry as used here
  int rateCode = 0;
  double rate = 0;      // stream samples per second and channel
  int decimation = 1;   // stream samples per frame point
  double pointPeriod = 0;

  // Sample mode: the slowest rate that still gives a full record over the
  // window (the top rate when none does). Peak detect and average: the fastest
  // rate with at most kMaxDecimation samples per point, so every point sees as
  // much of the signal as possible.
  static int PreferredRateCode(double window, kxsim::AcquisitionMode mode);

  // The geometry for `window` at `rate`: decimation d = ceil(rate x window /
  // 8064), then the longest frame of up to 64 packets of up to 126 points
  // within rate x window / d points (at least two).
  static kxsim::FrameGeometry GeometryFor(double window, double rate, int& decimation);

  // Reads the record; `rateCode` below 0 chooses the preferred rate, else that
  // rate is used (a stream already running). False with `why` on a bad field.
  static bool FromRecord(const kxsim::ParamRecord& record, int rateCode, LanPlan& plan,
                         std::string& why);
};

}  // namespace kxlan

#endif
