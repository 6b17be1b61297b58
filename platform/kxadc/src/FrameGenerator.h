// Produces what the simulated module writes into its ring, driven by the module's
// own clock: triggered frames (one block of packetsPerFrame × 126 pairs, the first
// validPerPacket of every 126 valid, the rest padding) or, in roll mode, a
// continuous stream of packets. It holds no thread and no wall clock, so tests and
// the benchmark can drive it with any time they like.
#ifndef KXADC_FRAME_GENERATOR_H
#define KXADC_FRAME_GENERATOR_H

#include <cstdint>
#include <vector>

#include "AcquisitionPlan.h"
#include "SampleRing.h"
#include "SignalSource.h"
#include "SimConfig.h"

namespace kxsim {

// What padding samples hold, so a reader that keeps them stands out at once.
constexpr int16_t kPaddingCode = -32768;

class FrameGenerator {
 public:
  FrameGenerator(const AcquisitionPlan& plan, const SimConfig& config, SampleRing& ring);

  // Writes everything due by `now` (seconds on the module's clock, counted from
  // the start) and returns the time at which something next falls due.
  double Advance(double now);

  // Samples between arming and an untriggered frame in auto mode.
  int64_t AutoWaitSamples() const { return autoWait_; }
  // Index of the trigger sample inside a triggered frame.
  int64_t TriggerIndex() const { return triggerIndex_; }

  uint64_t FramesWritten() const { return frames_; }

  // Samples the trigger search may evaluate in one call, so a level that the
  // signal only grazes in its noise cannot eat the core.
  static constexpr int64_t kSearchBudget = int64_t{1} << 17;

  // First trigger sample at or after `from` and before `to`, or -1: sample c with
  // c-1 below the level and c at or above it (rising), or the mirror (falling).
  // `reached` (optional) tells where the search stopped: `to`, or less when the
  // budget ran out first.
  int64_t FindCrossing(int64_t from, int64_t to, int64_t* reached = nullptr) const;

 private:
  double AdvanceFrames(double now);
  double AdvanceRoll(double now);
  void AcquireFrame(int64_t start);
  void WriteFrame();

  AcquisitionPlan plan_;
  SignalSource sources_[2];
  SampleRing& ring_;
  int frameLength_;
  int64_t triggerIndex_;
  int64_t autoWait_;
  int64_t minSpacing_;
  int64_t lookahead_;
  bool canTrigger_;
  int peakDraws_;

  // Frames.
  int64_t armed_ = 0;          // earliest start of the next frame
  int64_t searchFrom_ = 0;     // normal mode: crossings before this were looked at
  bool havePending_ = false;
  int64_t pendingStart_ = 0;
  std::vector<int16_t> frame_[2];
  // Averaging: the last `averages` acquisitions and their running sum.
  std::vector<int16_t> history_[2];
  std::vector<int32_t> sum_[2];
  int historyCount_ = 0;
  int historyNext_ = 0;

  // Roll.
  int64_t nextSample_ = 0;
  int packetFill_ = 0;

  uint64_t frames_ = 0;
};

}  // namespace kxsim

#endif
