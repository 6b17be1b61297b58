#include "lanclient/StreamTracker.h"

#include <algorithm>

namespace lanclient {

StreamTracker::StreamTracker(std::uint32_t ringWords, std::uint16_t wordsPerPacket)
    : ringWords_(ringWords), wordsPerPacket_(std::max<std::uint16_t>(wordsPerPacket, 1)) {}

void StreamTracker::Begin(std::uint32_t writeIndex, std::uint64_t counter, std::uint16_t change) {
  lastWrite_ = writeIndex % ringWords_;
  lastCounter_ = counter;
  lastChange_ = change;
  position_ = 0;
  packetFill_ = 0;
  packetNonZero_ = false;
  packetStart_ = 0;
  zeroPackets_ = 0;
  resyncOpen_ = false;
}

void StreamTracker::Update(std::uint32_t writeIndex, std::uint64_t counter, std::uint16_t change,
                           const std::int16_t* ring, StreamSink& sink) {
  writeIndex %= ringWords_;
  if (counter < lastCounter_) {
    // A new stream from ring position 0: what was open ends here.
    EndResync(sink);
    EndZeroRun(sink);
    sink.OnEvent(StreamEvent{StreamEvent::Kind::Restart, position_, 0, 0});
    lastWrite_ = 0;
    lastCounter_ = 0;
    packetFill_ = 0;
    packetNonZero_ = false;
    packetStart_ = position_;
  }
  const std::uint32_t written = (writeIndex + ringWords_ - lastWrite_) % ringWords_;
  const std::uint64_t counted = counter - lastCounter_;
  const bool changed = change != lastChange_;
  const std::uint64_t expected = counted / 2 * wordsPerPacket_;  // words E stands for
  const bool counts = !changed && counted % 2 == 0;
  // Lapped: E stands for whole turns of the ring more than W moved (or for so
  // much that the driver may already be writing over the oldest of it).
  const bool lapped = counts && expected % ringWords_ == written &&
                      (expected > written || std::uint64_t{written} + kWriteMargin > ringWords_);
  if (counts && expected == written && !lapped) {
    if (written > 0) EndResync(sink);
    Deliver(lastWrite_, written, ring, sink);
  } else if (lapped) {
    // Only the newest part of the ring still holds what was written.
    EndResync(sink);
    EndZeroRun(sink);
    const std::uint32_t keepPackets = (ringWords_ - kWriteMargin) / wordsPerPacket_;
    const std::uint64_t keep = std::min<std::uint64_t>(expected, std::uint64_t{keepPackets} * wordsPerPacket_);
    const std::uint64_t lost = expected - keep;
    sink.OnEvent(StreamEvent{StreamEvent::Kind::Overrun, position_, lost, 0});
    position_ += lost;
    packetFill_ = 0;
    packetNonZero_ = false;
    packetStart_ = position_;
    const auto from = static_cast<std::uint32_t>((writeIndex + ringWords_ - keep % ringWords_) % ringWords_);
    Deliver(from, static_cast<std::uint32_t>(keep), ring, sink);
  } else {
    const std::int64_t packets = written / wordsPerPacket_;
    if (!resyncOpen_) {
      resyncOpen_ = true;
      resyncPlaced_ = false;
      resyncAt_ = position_;
      resyncJump_ = 0;
    }
    resyncJump_ += static_cast<std::int64_t>(counted) - 2 * packets;
    Deliver(lastWrite_, written, ring, sink);
  }
  // The driver publishes a fill together with the packet that revealed it, so
  // zeros still open at the end of what it published are the input's own.
  if (zeroPackets_ > 0) zeroPackets_ = kMaxFillPackets + 1;
  lastWrite_ = writeIndex;
  lastCounter_ = counter;
  lastChange_ = change;
}

void StreamTracker::Deliver(std::uint32_t from, std::uint32_t count, const std::int16_t* ring,
                            StreamSink& sink) {
  while (count > 0) {
    const std::uint32_t run = std::min(count, ringWords_ - from);
    sink.OnWords(position_, ring + from, run);
    ClassifyPackets(ring + from, run, sink);
    position_ += run;
    count -= run;
    from = (from + run) % ringWords_;
  }
}

void StreamTracker::ClassifyPackets(const std::int16_t* words, std::size_t count, StreamSink& sink) {
  std::size_t i = 0;
  while (i < count) {
    const std::size_t take = std::min<std::size_t>(count - i, wordsPerPacket_ - packetFill_);
    std::int16_t any = 0;
    for (std::size_t j = 0; j < take; ++j) any |= words[i + j];
    packetNonZero_ = packetNonZero_ || any != 0;
    packetFill_ += static_cast<std::uint32_t>(take);
    i += take;
    if (packetFill_ < wordsPerPacket_) break;
    if (packetNonZero_) {
      EndZeroRun(sink);
    } else {
      if (zeroPackets_ == 0) zeroStart_ = packetStart_;
      ++zeroPackets_;
    }
    packetStart_ += wordsPerPacket_;
    packetFill_ = 0;
    packetNonZero_ = false;
  }
}

void StreamTracker::EndResync(StreamSink& sink) {
  if (!resyncOpen_) return;
  sink.OnEvent(StreamEvent{StreamEvent::Kind::Resync, resyncAt_, 0, resyncJump_});
  resyncOpen_ = false;
}

void StreamTracker::EndZeroRun(StreamSink& sink) {
  if (zeroPackets_ > 0 && zeroPackets_ <= kMaxFillPackets) {
    sink.OnEvent(StreamEvent{StreamEvent::Kind::Gap, zeroStart_,
                             std::uint64_t{zeroPackets_} * wordsPerPacket_, 0});
    // After a counter jump the driver fills the packet it dropped: the first
    // fill since the jump was seen marks where it happened, more precisely
    // than the step in which it showed.
    if (resyncOpen_ && !resyncPlaced_ && zeroStart_ >= resyncAt_) {
      resyncAt_ = zeroStart_;
      resyncPlaced_ = true;
    }
  }
  zeroPackets_ = 0;
}

}  // namespace lanclient
