#include "FrameGenerator.h"

#include <algorithm>
#include <cmath>

namespace kxsim {
namespace {

// How long auto mode waits for a crossing before it sends an untriggered
// frame: at least one frame window, so that a signal with a period shorter
// than the screen always finds its trigger, and never less than this.
constexpr double kMinAutoWaitSeconds = 0.05;
// Frames that should have ended longer ago than this are dropped, as a module
// whose reader stalled would have missed them, rather than flooding the ring.
constexpr double kMaxLagSeconds = 0.2;
// After a search that used up its budget, the thread rests this long, which keeps
// a hopeless search to a few per cent of a core.
constexpr double kBusySearchPause = 0.01;

int64_t SamplesIn(double seconds, double period) {
  return static_cast<int64_t>(std::ceil(seconds / period));
}

}  // namespace

FrameGenerator::FrameGenerator(const AcquisitionPlan& plan, const SimConfig& config,
                               SampleRing& ring)
    : plan_(plan),
      sources_{SignalSource(config.channels[0], config.seed, 0, plan.range[0],
                            plan.acCoupled[0], plan.samplePeriod),
               SignalSource(config.channels[1], config.seed, 1, plan.range[1],
                            plan.acCoupled[1], plan.samplePeriod)},
      ring_(ring) {
  const double dt = plan_.samplePeriod;
  frameLength_ = plan_.geometry.FrameLength();
  // The trigger point sits at the middle of the frame shifted by the delay, which
  // is where the program's delay marker puts it on screen.
  triggerIndex_ = std::llround(frameLength_ / 2.0 + plan_.delaySeconds / dt);
  const double autoWait = std::max(kMinAutoWaitSeconds, static_cast<double>(plan_.geometry.windowSeconds));
  autoWait_ = std::max<int64_t>(1, SamplesIn(autoWait, dt));
  minSpacing_ = std::max<int64_t>(frameLength_, SamplesIn(AcquisitionPlan::kMinFramePeriod, dt));
  lookahead_ = SamplesIn(std::max(1.0, 2.0 * plan_.geometry.windowSeconds), dt);
  canTrigger_ = sources_[plan_.triggerChannel].CanCross(plan_.triggerLevel);
  // One noise value per interval at the top rate, up to a few at slower rates.
  peakDraws_ = static_cast<int>(
      std::clamp(std::floor(dt * AcquisitionPlan::kMaxSampleRate), 1.0,
                 static_cast<double>(SignalSource::kMaxPeakDraws)));
  for (int ch = 0; ch < 2; ++ch) {
    frame_[ch].assign(frameLength_, 0);
    if (plan_.mode == AcquisitionMode::Average && !plan_.roll) {
      history_[ch].assign(static_cast<size_t>(frameLength_) * plan_.averages, 0);
      sum_[ch].assign(frameLength_, 0);
    }
  }
}

double FrameGenerator::Advance(double now) {
  return plan_.roll ? AdvanceRoll(now) : AdvanceFrames(now);
}

double FrameGenerator::AdvanceFrames(double now) {
  const double dt = plan_.samplePeriod;
  while (true) {
    if (!havePending_) {
      int64_t oldest = static_cast<int64_t>(std::floor((now - kMaxLagSeconds) / dt)) - frameLength_;
      if (armed_ < oldest) {
        armed_ = oldest;
        searchFrom_ = std::max(searchFrom_, armed_ + triggerIndex_);
      }
      if (plan_.normalMode) {
        if (!canTrigger_) return now + 0.1;  // nothing will ever come
        int64_t from = std::max(searchFrom_, armed_ + triggerIndex_);
        int64_t to = from + lookahead_;
        int64_t reached = to;
        int64_t c = FindCrossing(from, to, &reached);
        if (c < 0 && reached < to) {
          searchFrom_ = reached;
          return now + kBusySearchPause;
        }
        if (c < 0) {
          searchFrom_ = to;
          // Search on once the clock has caught up with half of what was looked at.
          return static_cast<double>(to - lookahead_ / 2 - triggerIndex_) * dt;
        }
        pendingStart_ = c - triggerIndex_;
      } else {
        // A search that runs out of budget counts as no crossing: the frame comes
        // untriggered, as auto mode promises.
        int64_t from = armed_ + triggerIndex_;
        int64_t c = canTrigger_ ? FindCrossing(from, from + autoWait_) : -1;
        pendingStart_ = c >= 0 ? c - triggerIndex_ : armed_ + autoWait_;
      }
      havePending_ = true;
    }
    double end = static_cast<double>(pendingStart_ + frameLength_) * dt;
    if (now < end) return end;
    AcquireFrame(pendingStart_);
    WriteFrame();
    armed_ = pendingStart_ + minSpacing_;
    searchFrom_ = armed_ + triggerIndex_;
    havePending_ = false;
  }
}

int64_t FrameGenerator::FindCrossing(int64_t from, int64_t to, int64_t* reached) const {
  const SignalSource& s = sources_[plan_.triggerChannel];
  const int16_t level = plan_.triggerLevel;
  const bool falling = plan_.triggerFalling;
  int64_t prev = from - 1;
  int16_t before = s.Code(prev);
  int64_t budget = kSearchBudget;
  if (reached != nullptr) *reached = to;
  while (prev + 1 < to) {
    if (--budget < 0) {
      if (reached != nullptr) *reached = prev + 1;
      return -1;
    }
    int64_t skip = s.SamplesSafelyAway(prev, level);
    if (skip > 0) {
      if (skip >= to - prev - 1) return -1;
      prev += skip;
      before = s.Code(prev);
      continue;
    }
    int16_t now = s.Code(prev + 1);
    if (falling ? (before > level && now <= level) : (before < level && now >= level)) {
      return prev + 1;
    }
    ++prev;
    before = now;
  }
  return -1;
}

void FrameGenerator::AcquireFrame(int64_t start) {
  const int n = frameLength_;
  for (int ch = 0; ch < 2; ++ch) {
    if (plan_.mode == AcquisitionMode::PeakDetect) {
      sources_[ch].FillPeaks(start, n, peakDraws_, frame_[ch].data());
    } else {
      sources_[ch].Fill(start, n, frame_[ch].data());
    }
  }
  if (plan_.mode != AcquisitionMode::Average) return;
  const int depth = plan_.averages;
  const bool full = historyCount_ == depth;
  if (!full) ++historyCount_;
  const double inverse = 1.0 / historyCount_;
  for (int ch = 0; ch < 2; ++ch) {
    int16_t* slot = history_[ch].data() + static_cast<size_t>(historyNext_) * n;
    int32_t* sum = sum_[ch].data();
    int16_t* out = frame_[ch].data();
    for (int i = 0; i < n; ++i) {
      sum[i] += out[i] - (full ? slot[i] : 0);
      slot[i] = out[i];
      out[i] = static_cast<int16_t>(std::floor(sum[i] * inverse + 0.5));
    }
  }
  historyNext_ = (historyNext_ + 1) % depth;
}

void FrameGenerator::WriteFrame() {
  const int valid = plan_.geometry.validPerPacket;
  const int16_t* a = frame_[0].data();
  const int16_t* b = frame_[1].data();
  for (int p = 0; p < plan_.geometry.packetsPerFrame; ++p) {
    for (int i = 0; i < valid; ++i) ring_.WritePair(a[p * valid + i], b[p * valid + i]);
    for (int i = valid; i < AcquisitionPlan::kSamplesPerPacket; ++i) {
      ring_.WritePair(kPaddingCode, kPaddingCode);
    }
  }
  ring_.Publish();
  ++frames_;
}

double FrameGenerator::AdvanceRoll(double now) {
  const double dt = plan_.samplePeriod;
  const int valid = plan_.geometry.validPerPacket;
  const int64_t due = static_cast<int64_t>(std::floor(now / dt));
  const bool peak = plan_.mode == AcquisitionMode::PeakDetect;
  bool wrote = false;
  while (nextSample_ <= due) {
    int16_t v[2];
    for (int ch = 0; ch < 2; ++ch) {
      if (peak) {
        sources_[ch].FillPeaks(nextSample_, 1, peakDraws_, &v[ch]);
      } else {
        v[ch] = sources_[ch].Code(nextSample_);
      }
    }
    ring_.WritePair(v[0], v[1]);
    ++nextSample_;
    if (++packetFill_ == valid) {
      for (int i = valid; i < AcquisitionPlan::kSamplesPerPacket; ++i) {
        ring_.WritePair(kPaddingCode, kPaddingCode);
      }
      packetFill_ = 0;
    }
    wrote = true;
  }
  if (wrote) ring_.Publish();
  return static_cast<double>(nextSample_) * dt;
}

}  // namespace kxsim
