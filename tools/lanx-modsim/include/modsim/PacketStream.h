#pragma once
// The module's ADC packet source: 1024-byte packets with the samples from
// offset 0 and the packet counter (u64) at 1016. The counter of the packet with
// sequence index n is 2n + 1 plus the offset of every jump injected so far, so
// a clean stream counts 1, 3, 5, ...; the all-zero end packet carries 0.
// Pure logic: the simulator's loop thread owns one and sends what it writes.

#include <cstdint>
#include <deque>
#include <vector>

#include "modsim/ByteOrder.h"
#include "modsim/SimulatorConfig.h"

namespace modsim {

struct StreamEvent {
  enum class Kind { Start, Apply, Gap, Jump, Stop, EndPacket };
  Kind kind = Kind::Start;
  std::uint64_t packetIndex = 0; // sequence index of the packet it concerns
  std::uint64_t counter = 0;     // that packet's counter (0 for stop/end)
  std::int64_t amount = 0;       // packets skipped, counter offset, words
};

class PacketStream {
 public:
  void setSignal(const SignalConfig& signal) { signal_ = signal; }
  const SignalConfig& signal() const { return signal_; }
  // Samples per second and channel, the time base of SignalKind::Scope.
  void setSampleRate(double rate) { sampleRate_ = rate; }
  double sampleRate() const { return sampleRate_; }

  // Starts (or restarts) at sequence index 0 with these words per packet and
  // interleaved channels; the counter offset is cleared.
  void start(std::uint16_t wordsPerPacket, std::uint16_t channels);
  // New settings for the packets still to come (action 2 while running).
  void apply(std::uint16_t wordsPerPacket, std::uint16_t channels);
  void stop();
  bool running() const { return running_; }

  // Faults, applied just before the packet at position `atPacket` of a stream
  // (0 = before the next packet written, whatever the position). A gap of k
  // loses k packets: their samples and counters are skipped. A jump adds
  // delta to this and every later counter of the stream.
  void scheduleGap(std::uint32_t packets, std::uint64_t atPacket = 0);
  void scheduleJump(std::int64_t delta, std::uint64_t atPacket = 0);

  // Writes the next packet (1024 bytes) and advances the stream.
  void writeNext(MutableBytes packet);
  static void writeEndPacket(MutableBytes packet);
  void noteEndPacket();

  std::uint16_t wordsPerPacket() const { return words_; }
  std::uint16_t channels() const { return channels_; }
  std::uint64_t nextIndex() const { return index_; }
  std::uint64_t packetsWritten() const { return written_; } // this stream
  std::uint64_t lastCounter() const { return lastCounter_; }
  std::uint64_t counterOf(std::uint64_t index) const;
  std::vector<StreamEvent> events() const { return {events_.begin(), events_.end()}; }

 private:
  struct Pending {
    bool gap = false;
    std::int64_t amount = 0;
    std::uint64_t atPacket = 0;
  };
  void record(StreamEvent::Kind kind, std::uint64_t counter, std::int64_t amount);
  void applyDueFaults();

  SignalConfig signal_;
  double sampleRate_ = 1e6;
  bool running_ = false;
  std::uint16_t words_ = 240;
  std::uint16_t channels_ = 1;
  std::uint64_t index_ = 0;
  std::uint64_t sampleIndex_ = 0;
  std::uint64_t written_ = 0;
  std::uint64_t lastCounter_ = 0;
  std::int64_t counterOffset_ = 0;
  std::vector<Pending> pending_;
  std::deque<StreamEvent> events_;
};

} // namespace modsim
