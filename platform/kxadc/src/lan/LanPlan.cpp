/*
 * Builds the plan by which a steadily streaming module serves one parameter record. FromRecord has
 * AcquisitionPlan check the fields, settles the rate, then replaces the geometry, sample period
 * and roll flag with values for that rate. Work happens on a local plan, so a refused record
 * leaves the caller's untouched.
 */
#include "LanPlan.h"

#include <algorithm>
#include <cmath>

namespace kxlan {

double RateOfCode(int code) {
  const int last = static_cast<int>(kModuleRates.size()) - 1;
  return kModuleRates[static_cast<size_t>(std::clamp(code, 0, last))];
}

int LanPlan::PreferredRateCode(double window, kxsim::AcquisitionMode mode) {
  const int count = static_cast<int>(kModuleRates.size());
  if (mode == kxsim::AcquisitionMode::Sample) {
    // Table from fast to slow: the last rate still giving a full record.
    int best = 0;
    for (int c = 0; c < count; ++c)
      if (kModuleRates[static_cast<size_t>(c)] * window >= kMaxPoints * (1 - 1e-9)) best = c;
    return best;
  }
  // Going from fast to slow, the first rate with at most 8064 × 64 = 516096 samples in the window
  // wins; the slowest serves longer windows.
  for (int c = 0; c < count; ++c)
    if (kModuleRates[static_cast<size_t>(c)] * window <= double(kMaxPoints) * kMaxDecimation)
      return c;
  return count - 1;
}

kxsim::FrameGeometry LanPlan::GeometryFor(double window, double rate, int& decimation) {
  // A hair of tolerance: the window is single precision.
  const double samples = rate * window * (1 + 1e-6);
  // Say 20000 samples fall in the window: decimation becomes 3, the target 6666 points, and the
  // loop below settles on 56 packets of 119, or 6664.
  decimation = std::max(1, static_cast<int>(std::ceil(samples / kMaxPoints - 1e-9)));
  const int target = static_cast<int>(
      std::clamp(std::floor(samples / decimation), 2.0, static_cast<double>(kMaxPoints)));
  kxsim::FrameGeometry g;
  int bestLength = 0;
  for (int packets = 1; packets <= kxsim::AcquisitionPlan::kMaxPacketsPerFrame; ++packets) {
    const int valid = std::min(kxsim::AcquisitionPlan::kSamplesPerPacket, target / packets);
    if (valid > 0 && packets * valid > bestLength) {
      bestLength = packets * valid;
      g.packetsPerFrame = packets;
      g.validPerPacket = valid;
    }
  }
  g.windowSeconds = static_cast<float>(bestLength * decimation / rate);
  return g;
}

bool LanPlan::FromRecord(const kxsim::ParamRecord& record, int rateCode, LanPlan& plan,
                         std::string& why) {
  LanPlan p;
  if (!kxsim::AcquisitionPlan::FromRecord(record, p.acquisition, why)) return false;
  const double window = record.F32(kxsim::offsets::kWindow);
  p.rateCode = rateCode >= 0 ? std::min(rateCode, static_cast<int>(kModuleRates.size()) - 1)
                             : PreferredRateCode(window, p.acquisition.mode);
  p.rate = RateOfCode(p.rateCode);
  p.acquisition.geometry = GeometryFor(window, p.rate, p.decimation);
  p.pointPeriod = p.decimation / p.rate;
  p.acquisition.samplePeriod = p.pointPeriod;
  // Roll follows the requested window, not the possibly shorter one in the geometry.
  p.acquisition.roll = window >= kxsim::AcquisitionPlan::kRollWindow;
  plan = p;
  return true;
}

}  // namespace kxlan
