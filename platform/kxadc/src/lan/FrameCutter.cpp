/*
 * Turns a stream of interleaved ADC words into frames for the sample ring. OnWords files the words
 * into a circular history per channel, OnEvent notes the stretches that spoil a frame, and
 * Advance, called after both, cuts what is complete and writes it out. Positions are absolute pair
 * counts, masked just for history access, so ranges compare directly even after the history has
 * wrapped. Restart sets the lower limit that searches and frames respect.
 */
#include "FrameCutter.h"

#include <algorithm>
#include <cmath>

namespace kxlan {
namespace {
constexpr std::int16_t kPadding = -32768;
constexpr int kGroup = kxsim::AcquisitionPlan::kSamplesPerPacket;
}  // namespace

FrameCutter::FrameCutter(const LanPlan& plan, double voltsPerCode, int channels,
                         kxsim::SampleRing& out)
    : plan_(plan), channels_(std::max(channels, 1)), out_(out) {
  for (int ch = 0; ch < 2; ++ch) {
    // Scales so that a channel's range spans 65536 program codes: at 0.001 V per code and a range
    // of 10, the factor is 6.5536 and module code 1000 becomes 6554.
    factor_[ch] = voltsPerCode * 65536.0 / plan.acquisition.range[ch];
    history_[ch].assign(kHistory, 0);
  }
  frameLength_ = plan.acquisition.geometry.FrameLength();
  k_ = plan.decimation;
  // A positive delay moves the crossing to a later point: 2000 points of 1 us with a delay of 0.5
  // ms give 1000 + 500 = 1500. The index may fall outside the frame, even below zero.
  triggerIndex_ = std::llround(frameLength_ / 2.0 + plan.acquisition.delaySeconds / plan.pointPeriod);
  const double screen = plan.acquisition.geometry.windowSeconds / 1.15;
  autoWait_ = static_cast<std::uint64_t>(std::max(screen, 0.05) * plan.rate);
  minSpacing_ = static_cast<std::uint64_t>(kxsim::AcquisitionPlan::kMinFramePeriod * plan.rate);
  frame_[0].resize(static_cast<size_t>(frameLength_));
  frame_[1].resize(static_cast<size_t>(frameLength_));
}

// One word of the interleaved stream; a pair is complete after the last channel.
inline void FrameCutter::TakeWord(std::int16_t word) {
  if (pendingWord_ < 2) history_[pendingWord_][end_ & kHistoryMask] = word;
  if (++pendingWord_ == channels_) {
    pendingWord_ = 0;
    if (channels_ == 1) history_[1][end_ & kHistoryMask] = 0;
    ++end_;
  }
}

void FrameCutter::OnWords(std::uint64_t, const std::int16_t* words, std::size_t count) {
  std::size_t i = 0;
  // Whole pairs in the common case; a pair split between two deliveries is
  // finished word by word.
  for (; i < count && pendingWord_ != 0; ++i) TakeWord(words[i]);
  if (channels_ == 2) {
    std::int16_t* a = history_[0].data();
    std::int16_t* b = history_[1].data();
    std::uint64_t e = end_;
    for (; i + 1 < count; i += 2, ++e) {
      const std::uint64_t at = e & kHistoryMask;
      a[at] = words[i];
      b[at] = words[i + 1];
    }
    end_ = e;
  }
  for (; i < count; ++i) TakeWord(words[i]);
}

void FrameCutter::OnEvent(const lanclient::StreamEvent& e) {
  using K = lanclient::StreamEvent::Kind;
  const std::uint64_t at = e.word / static_cast<std::uint64_t>(channels_);
  switch (e.kind) {
    case K::Gap:
      ++counts_.gaps;
      // The end rounds up so that a half-lost pair counts as lost: with two channels, 3 words from
      // word 5 give the span 2 to 4, that is pairs 2 and 3.
      bad_.push_back(Span{at, (e.word + e.words + channels_ - 1) / static_cast<std::uint64_t>(channels_)});
      break;
    case K::Resync:
      ++counts_.resyncs;
      bad_.push_back(Span{at, at});
      break;
    case K::Overrun:
      ++counts_.overruns;
      // The lost words never arrive: the stream goes on after them.
      end_ = (e.word + e.words) / static_cast<std::uint64_t>(channels_);
      pendingWord_ = 0;
      Restart(end_);
      break;
    case K::Restart:
      ++counts_.restarts;
      Restart(at);
      break;
  }
}

// Makes `pair` the oldest usable position: a pending trigger is forgotten, since its frame could
// reach across the break, and the auto wait starts over. The search and roll positions only move
// forward here.
void FrameCutter::Restart(std::uint64_t pair) {
  validFrom_ = pair;
  frameEnd_ = pair;
  searchFrom_ = std::max(searchFrom_, pair);
  pending_ = false;
  lastFrameAt_ = pair;
  rollNext_ = std::max(rollNext_, pair);
}

// A cut spoils a range only when strictly inside it: for 100 to 200, a cut at 150 does, one at 100
// or 200 does not, because the range then lies wholly on one side of it.
bool FrameCutter::Clean(std::uint64_t from, std::uint64_t to) const {
  for (const Span& s : bad_)
    if (s.from == s.to ? (s.from > from && s.from < to) : (s.from < to && s.to > from)) return false;
  return true;
}

std::int16_t FrameCutter::Convert(int ch, double code) const {
  const double v = (code - (plan_.acquisition.acCoupled[ch] ? mean_[ch] : 0.0)) * factor_[ch];
  return static_cast<std::int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
}

// `points` points of channel `ch` whose first interval starts at pair `from`.
void FrameCutter::PointRange(int ch, std::uint64_t from, int points, std::int16_t* out) const {
  const std::int16_t* h = history_[ch].data();
  const std::uint64_t k = static_cast<std::uint64_t>(k_);
  switch (plan_.acquisition.mode) {
    case kxsim::AcquisitionMode::Sample:
      for (int i = 0; i < points; ++i) out[i] = Convert(ch, h[(from + i * k) & kHistoryMask]);
      break;
    case kxsim::AcquisitionMode::Average:
      for (int i = 0; i < points; ++i) {
        std::int64_t sum = 0;
        const std::uint64_t s = from + i * k;
        for (std::uint64_t j = 0; j < k; ++j) sum += h[(s + j) & kHistoryMask];
        out[i] = Convert(ch, static_cast<double>(sum) / static_cast<double>(k));
      }
      break;
    case kxsim::AcquisitionMode::PeakDetect: {
      int i = 0;
      for (; i + 1 < points; i += 2) {
        std::int16_t lo = 32767, hi = -32768;
        const std::uint64_t s = from + i * k;
        for (std::uint64_t j = 0; j < 2 * k; ++j) {
          const std::int16_t v = h[(s + j) & kHistoryMask];
          lo = std::min(lo, v);
          hi = std::max(hi, v);
        }
        out[i] = Convert(ch, hi);
        out[i + 1] = Convert(ch, lo);
      }
      if (i < points) out[i] = Convert(ch, h[(from + i * k) & kHistoryMask]);
      break;
    }
  }
}

// Averages over the very pairs about to be cut, so it must run before PointRange. The result
// outlives the frame: FindCrossing uses it to place the level until the next frame replaces it.
void FrameCutter::UpdateMean(std::uint64_t from, std::uint64_t to) {
  if (to <= from) return;
  for (int ch = 0; ch < 2; ++ch) {
    if (!plan_.acquisition.acCoupled[ch]) continue;
    std::int64_t sum = 0;
    for (std::uint64_t p = from; p < to; ++p) sum += history_[ch][p & kHistoryMask];
    mean_[ch] = static_cast<double>(sum) / static_cast<double>(to - from);
  }
}

void FrameCutter::EmitFrame(std::uint64_t start) {
  const std::uint64_t span = static_cast<std::uint64_t>(frameLength_) * static_cast<std::uint64_t>(k_);
  if (!Clean(start, start + span)) {
    ++counts_.framesDropped;
    return;
  }
  UpdateMean(start, start + span);
  PointRange(0, start, frameLength_, frame_[0].data());
  PointRange(1, start, frameLength_, frame_[1].data());
  const int valid = plan_.acquisition.geometry.validPerPacket;
  const int packets = plan_.acquisition.geometry.packetsPerFrame;
  for (int p = 0; p < packets; ++p)
    for (int g = 0; g < kGroup; ++g) {
      if (g < valid) {
        // Padding takes ring slots but no frame points, so the index counts in steps of `valid`;
        // frame_ must hold packets * valid points.
        const size_t at = static_cast<size_t>(p * valid + g);
        out_.WritePair(frame_[0][at], frame_[1][at]);
      } else {
        out_.WritePair(kPadding, kPadding);
      }
    }
  out_.Publish();
  ++counts_.framesSent;
}

bool FrameCutter::FindCrossing(std::uint64_t from, std::uint64_t to, std::uint64_t& at) const {
  const int ch = plan_.acquisition.triggerChannel;
  // Takes the level back through Convert into module codes: 1600 with factor 2 and mean 200 is
  // 1000, so raw history can be compared without converting it.
  const double level = plan_.acquisition.triggerLevel / factor_[ch] +
                       (plan_.acquisition.acCoupled[ch] ? mean_[ch] : 0.0);
  const std::int16_t* h = history_[ch].data();
  // The comparison reads the pair before `from`, which must belong to the current stream too.
  from = std::max(from, validFrom_ + 1);
  if (from >= to) return false;
  double prev = h[(from - 1) & kHistoryMask];
  if (!plan_.acquisition.triggerFalling) {
    for (std::uint64_t p = from; p < to; ++p) {
      const double v = h[p & kHistoryMask];
      // Reaching the level counts, staying on it does not: 990, 1000, 1000 against 1000 fires
      // once, at the second sample.
      if (v >= level && prev < level) {
        at = p;
        return true;
      }
      prev = v;
    }
  } else {
    for (std::uint64_t p = from; p < to; ++p) {
      const double v = h[p & kHistoryMask];
      if (v <= level && prev > level) {
        at = p;
        return true;
      }
      prev = v;
    }
  }
  return false;
}

void FrameCutter::Advance(std::uint64_t decidedWords) {
  const std::uint64_t decided = std::min(end_, decidedWords / static_cast<std::uint64_t>(channels_));
  if (plan_.acquisition.roll)
    AdvanceRoll(decided);
  else
    AdvanceTriggered(decided);
  // Forget what lies beyond the history.
  while (!bad_.empty() && bad_.front().to + kHistory < end_) bad_.pop_front();
}

// Alternates between waiting for a found trigger's frame and searching for the next, several
// frames per call if the data allow. The guard bounds one call; the state is kept in members, so
// the next call carries on.
void FrameCutter::AdvanceTriggered(std::uint64_t decided) {
  const std::uint64_t k = static_cast<std::uint64_t>(k_);
  const std::uint64_t span = static_cast<std::uint64_t>(frameLength_) * k;
  const std::int64_t lead = triggerIndex_ * static_cast<std::int64_t>(k);  // pairs from frame start to trigger
  for (int guard = 0; guard < 1000; ++guard) {
    if (pending_) {
      const std::int64_t start = static_cast<std::int64_t>(pendingAt_) - lead;
      const std::uint64_t s0 = static_cast<std::uint64_t>(start);
      if (s0 + span > decided) return;  // not all in, or not known yet
      if (Held(s0, s0 + span)) EmitFrame(s0);
      pending_ = false;
      // With a lead of 1000 and a frame ending at 5000, the next trigger is sought from 6000 at
      // the earliest, so its frame starts at 5000 or later.
      frameEnd_ = s0 + span;
      // The next frame starts after this one ends and at least 5 ms later;
      // the auto wait counts from where a trigger could be taken again.
      searchFrom_ = std::max<std::uint64_t>(
          pendingAt_ + std::max<std::uint64_t>(minSpacing_, 1),
          static_cast<std::uint64_t>(std::max<std::int64_t>(static_cast<std::int64_t>(frameEnd_) + lead, 0)));
      lastFrameAt_ = searchFrom_;
      continue;
    }
    // A crossing needs its frame start inside the history.
    const std::uint64_t earliest =
        lead > 0 ? validFrom_ + static_cast<std::uint64_t>(lead) : validFrom_;
    std::uint64_t at = 0;
    const std::uint64_t from = std::max(searchFrom_, earliest);
    if (FindCrossing(from, end_, at)) {
      pending_ = true;
      pendingAt_ = at;
      continue;
    }
    // The next search resumes here; a crossing between two deliveries is still found, since
    // FindCrossing looks one pair back.
    searchFrom_ = std::max(searchFrom_, end_);
    if (!plan_.acquisition.normalMode && decided >= lastFrameAt_ + autoWait_ &&
        decided >= std::max(validFrom_, frameEnd_) + span) {
      // With 20000 pairs per frame, a wait of 50000 and no frame yet, the first is cut at 50000
      // from pairs 30000 to 50000. The test above keeps it clear of the last frame.
      const std::uint64_t s0 = decided - span;
      if (Held(s0, decided)) EmitFrame(s0);
      frameEnd_ = decided;
      lastFrameAt_ = decided;
      searchFrom_ = std::max(searchFrom_, decided + static_cast<std::uint64_t>(std::max<std::int64_t>(lead, 0)));
    }
    return;
  }
}

void FrameCutter::AdvanceRoll(std::uint64_t decided) {
  const int valid = plan_.acquisition.geometry.validPerPacket;
  const std::uint64_t span = static_cast<std::uint64_t>(valid) * static_cast<std::uint64_t>(k_);
  if (rollNext_ < validFrom_) rollNext_ = validFrom_;
  // Jumps to the newest packet's worth before unread pairs are overwritten in the history; what is
  // skipped is not counted as dropped.
  if (rollNext_ + kHistory < end_ + kHistoryMargin) rollNext_ = end_ - span;  // fell behind
  while (rollNext_ + span <= decided) {
    if (!Clean(rollNext_, rollNext_ + span)) {
      // A dropped packet writes nothing to the ring, so the next one sent directly follows the
      // last one sent.
      ++counts_.framesDropped;
    } else {
      UpdateMean(rollNext_, rollNext_ + span);
      PointRange(0, rollNext_, valid, frame_[0].data());
      PointRange(1, rollNext_, valid, frame_[1].data());
      for (int g = 0; g < kGroup; ++g) {
        if (g < valid)
          out_.WritePair(frame_[0][static_cast<size_t>(g)], frame_[1][static_cast<size_t>(g)]);
        else
          out_.WritePair(kPadding, kPadding);
      }
      out_.Publish();
      ++counts_.framesSent;
    }
    rollNext_ += span;
  }
}

}  // namespace kxlan
