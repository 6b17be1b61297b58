// Follows the driver's ADC ring from the positions it publishes (write index W,
// packet counter E, change counter) and hands the new samples on in stream
// order, with every place where they are not the module's signal:
//
// - a gap: the driver fills lost packets (up to 100 at a time) with zero
//   samples and publishes them together with the packet that revealed the
//   loss. So a run of whole all-zero packets of at most 100 packets that is
//   followed by a packet with signal within the same published step is taken
//   as a fill; a longer run, or zeros still open at the end of a step, are the
//   input's own (an input at exactly code 0).
// - a resynchronisation: E did not advance by 2 per packet written, or the
//   change counter moved (the driver resets E on a counter jump and drops the
//   rest of that read). The driver publishes such a change in two steps (the
//   new E first, then the packets after it), so a resynchronisation is
//   reported, with the whole counter jump, once the stream runs consistently
//   again; until then DecidedUntil() stops at it. Its position is the start of
//   the step in which it showed, or, more precisely, the packet the driver
//   filled in for the one it dropped at the jump.
// - an overrun: more was written than the ring holds since the last look; the
//   words that were overwritten are counted and skipped (the position moves on
//   by their number, so it keeps time).
// - a restart: E went back (someone started the stream again).
//
// Positions are stream words counted from Begin(); the words of one instant
// are interleaved over the stream's active channels.
#ifndef LANCLIENT_STREAM_TRACKER_H
#define LANCLIENT_STREAM_TRACKER_H

#include <cstddef>
#include <cstdint>

namespace lanclient {

struct StreamEvent {
  enum class Kind { Gap, Resync, Overrun, Restart };
  Kind kind = Kind::Gap;
  std::uint64_t word = 0;       // stream position where it lies
  std::uint64_t words = 0;      // gap: filled words; overrun: words lost
  std::int64_t counterJump = 0; // resync: counter advance beyond the packets written
};

class StreamSink {
 public:
  virtual ~StreamSink() = default;
  // Words [first, first + count) of the stream, in order.
  virtual void OnWords(std::uint64_t first, const std::int16_t* words, std::size_t count) = 0;
  virtual void OnEvent(const StreamEvent& event) = 0;
};

class StreamTracker {
 public:
  static constexpr std::uint32_t kMaxFillPackets = 100;
  // Words kept clear of the driver's writing when catching up after an overrun.
  static constexpr std::uint32_t kWriteMargin = 65536;

  StreamTracker(std::uint32_t ringWords, std::uint16_t wordsPerPacket);

  // Takes the positions as they are now; the stream starts here, at word 0.
  void Begin(std::uint32_t writeIndex, std::uint64_t counter, std::uint16_t change);
  // Reads what was written since the last call from `ring` into `sink`.
  void Update(std::uint32_t writeIndex, std::uint64_t counter, std::uint16_t change,
              const std::int16_t* ring, StreamSink& sink);

  std::uint64_t Position() const { return position_; }
  // Words before this have their gap status known (always all delivered ones
  // but for an open resynchronisation).
  std::uint64_t DecidedUntil() const {
    std::uint64_t until =
        zeroPackets_ > 0 && zeroPackets_ <= kMaxFillPackets ? zeroStart_ : position_;
    return resyncOpen_ && resyncAt_ < until ? resyncAt_ : until;
  }

 private:
  void Deliver(std::uint32_t from, std::uint32_t count, const std::int16_t* ring, StreamSink& sink);
  void ClassifyPackets(const std::int16_t* words, std::size_t count, StreamSink& sink);
  void EndZeroRun(StreamSink& sink);
  void EndResync(StreamSink& sink);

  std::uint32_t ringWords_;
  std::uint16_t wordsPerPacket_;
  std::uint32_t lastWrite_ = 0;
  std::uint64_t lastCounter_ = 0;
  std::uint16_t lastChange_ = 0;
  std::uint64_t position_ = 0;
  // The packet being assembled for the zero test (a packet may straddle the
  // ring's end, or two updates).
  std::uint32_t packetFill_ = 0;
  bool packetNonZero_ = false;
  std::uint64_t packetStart_ = 0;
  std::uint64_t zeroStart_ = 0;
  std::uint32_t zeroPackets_ = 0;
  bool resyncOpen_ = false;
  bool resyncPlaced_ = false;
  std::uint64_t resyncAt_ = 0;
  std::int64_t resyncJump_ = 0;
};

}  // namespace lanclient

#endif
