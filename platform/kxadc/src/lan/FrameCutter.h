// Cuts the module's continuous stream into the frames the program reads, in
// the simulated module's ring layout: for a triggered frame the first crossing
// of the level on the source channel sits at point round(L / 2 + delay /
// pointPeriod) of the L-point frame; points are decimated from the stream by
// the acquisition mode (sample: the first sample of each interval; peak detect:
// even points the largest, odd points the smallest sample of their pair's two
// intervals; average: the mean of the interval). Auto mode sends the newest
// stretch untriggered when no crossing has come for max(screen time, 50 ms);
// normal mode sends nothing without one. Frames start at least 5 ms apart and
// never overlap. In roll mode (windows of 1.15 s and more) points stream on in
// packets of 126 pairs as soon as their samples are in.
//
// A frame (or roll packet) that touches a gap, a resynchronisation or an
// overrun is dropped and counted; one that touches a run of zero packets whose
// status is still open waits until it is known.
#ifndef KXADC_LAN_FRAME_CUTTER_H
#define KXADC_LAN_FRAME_CUTTER_H

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "../SampleRing.h"
#include "LanPlan.h"
#include "lanclient/StreamTracker.h"

namespace kxlan {

struct CutterCounts {
  std::uint64_t framesSent = 0;
  std::uint64_t framesDropped = 0;  // they held a gap or a discontinuity
  std::uint64_t gaps = 0;
  std::uint64_t resyncs = 0;
  std::uint64_t overruns = 0;
  std::uint64_t restarts = 0;
};

class FrameCutter : public lanclient::StreamSink {
 public:
  static constexpr int kHistoryBits = 21;  // pairs kept: 2 097 152

  // `channels`: active channels of the stream (1 or 2 used; channel 2 reads 0
  // with one); `voltsPerCode`: the module's ADC scale.
  FrameCutter(const LanPlan& plan, double voltsPerCode, int channels, kxsim::SampleRing& out);

  void OnWords(std::uint64_t first, const std::int16_t* words, std::size_t count) override;
  void OnEvent(const lanclient::StreamEvent& event) override;
  // Cuts whatever the stream now allows; `decidedWords` from the tracker.
  void Advance(std::uint64_t decidedWords);

  const CutterCounts& Counts() const { return counts_; }

 private:
  struct Span {
    std::uint64_t from, to;  // pairs; from == to marks a cut between from - 1 and from
  };
  void TakeWord(std::int16_t word);
  bool Clean(std::uint64_t from, std::uint64_t to) const;
  bool Held(std::uint64_t from, std::uint64_t to) const {
    return from >= validFrom_ && to <= end_ && from + kHistory >= end_ + kHistoryMargin;
  }
  std::int16_t Convert(int ch, double code) const;
  void PointRange(int ch, std::uint64_t from, int points, std::int16_t* out) const;
  void EmitFrame(std::uint64_t start);
  void AdvanceTriggered(std::uint64_t decided);
  void AdvanceRoll(std::uint64_t decided);
  void Restart(std::uint64_t pair);
  bool FindCrossing(std::uint64_t from, std::uint64_t to, std::uint64_t& at) const;
  void UpdateMean(std::uint64_t from, std::uint64_t to);

  static constexpr std::uint64_t kHistory = std::uint64_t{1} << kHistoryBits;
  static constexpr std::uint64_t kHistoryMask = kHistory - 1;
  static constexpr std::uint64_t kHistoryMargin = 1024;

  LanPlan plan_;
  int channels_;
  kxsim::SampleRing& out_;
  double factor_[2];  // program code per module code
  double mean_[2] = {0, 0};  // module codes, for AC coupling
  int frameLength_;
  int k_;
  std::int64_t triggerIndex_;  // frame point of the trigger crossing
  std::uint64_t autoWait_;     // pairs
  std::uint64_t minSpacing_;   // pairs

  std::vector<std::int16_t> history_[2];
  std::uint64_t end_ = 0;        // pairs received
  std::uint64_t validFrom_ = 0;  // oldest pair of the current stream
  int pendingWord_ = 0;          // channel of the next word (partial pair)
  std::deque<Span> bad_;

  std::uint64_t searchFrom_ = 0;
  bool pending_ = false;
  std::uint64_t pendingAt_ = 0;
  std::uint64_t lastFrameAt_ = 0;  // pair position the auto wait counts from
  std::uint64_t frameEnd_ = 0;     // end of the last frame: the next starts after it
  std::uint64_t rollNext_ = 0;
  std::vector<std::int16_t> frame_[2];
  CutterCounts counts_;
};

}  // namespace kxlan

#endif
