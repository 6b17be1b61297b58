/*
 * Fills stream packets with samples, zero padding and a 64-bit counter, and keeps a bounded log of
 * what happened to the stream. Scheduled faults wait in a list and take effect just before the
 * packet they are due at, by moving the packet index, the sample position or the counter offset.
 * The packet index and the written count start equal and drift apart with each gap.
 */
#include "modsim/PacketStream.h"

#include <algorithm>
#include <cstring>

#include "modsim/ModuleProtocol.h"
#include "modsim/PacketSignal.h"

namespace modsim {

namespace {
// Once this many events are held, the oldest makes room for the newest.
constexpr std::size_t kEventCapacity = 4096;

// The upper limit is what lets writeNext slice the sequence table and pad up to the counter
// without running past either.
std::uint16_t clampWords(std::uint16_t words) {
  return std::clamp<std::uint16_t>(words, 2, kAdcWordsMax);
}
// Every 16-bit value in order, little-endian, and the first kAdcWordsMax again,
// so any packet of the sequence signal is one contiguous slice.
const std::vector<std::uint8_t>& sequenceBytes() {
  static const std::vector<std::uint8_t> bytes = [] {
    std::vector<std::uint8_t> b(2 * (65536 + kAdcWordsMax));
    for (std::size_t i = 0; i < 65536 + kAdcWordsMax; ++i)
      writeU16(MutableBytes{b.data(), b.size()}, 2 * i, static_cast<std::uint16_t>(i));
    return b;
  }();
  return bytes;
}

} // namespace

// Resets positions and counter offset, but leaves pending faults in place; their atPacket then
// counts from the new start.
void PacketStream::start(std::uint16_t wordsPerPacket, std::uint16_t channels) {
  running_ = true;
  words_ = clampWords(wordsPerPacket);
  channels_ = std::max<std::uint16_t>(channels, 1);
  index_ = 0;
  sampleIndex_ = 0;
  written_ = 0;
  lastCounter_ = 0;
  counterOffset_ = 0;
  record(StreamEvent::Kind::Start, counterOf(0), words_);
}

// Positions and counter carry on, so only the size and interleaving of later packets change.
void PacketStream::apply(std::uint16_t wordsPerPacket, std::uint16_t channels) {
  words_ = clampWords(wordsPerPacket);
  channels_ = std::max<std::uint16_t>(channels, 1);
  record(StreamEvent::Kind::Apply, counterOf(index_), words_);
}

// A second stop records nothing. The amount in the event is the number of packets really written,
// without those skipped by gaps.
void PacketStream::stop() {
  if (!running_)
    return;
  running_ = false;
  record(StreamEvent::Kind::Stop, 0, static_cast<std::int64_t>(written_));
}

void PacketStream::scheduleGap(std::uint32_t packets, std::uint64_t atPacket) {
  pending_.push_back(Pending{true, packets, atPacket});
}

void PacketStream::scheduleJump(std::int64_t delta, std::uint64_t atPacket) {
  pending_.push_back(Pending{false, delta, atPacket});
}

// Counters are odd and step by two: packets 0, 1, 2 carry 1, 3, 5. A negative offset works through
// unsigned wraparound.
std::uint64_t PacketStream::counterOf(std::uint64_t index) const {
  return 2 * index + 1 + static_cast<std::uint64_t>(counterOffset_);
}

void PacketStream::applyDueFaults() {
  for (auto it = pending_.begin(); it != pending_.end();) {
    // Faults are due by packets written, not by index, so an earlier gap does not bring later ones
    // forward.
    if (it->atPacket > written_) {
      ++it;
      continue;
    }
    if (it->gap) {
      // A gap loses samples along with packets. If index 5 is next and 3 packets go missing, index
      // 8 follows with counter 17 instead of 11.
      index_ += static_cast<std::uint64_t>(it->amount);
      sampleIndex_ += static_cast<std::uint64_t>(it->amount) * words_;
      record(StreamEvent::Kind::Gap, counterOf(index_), it->amount);
    } else {
      // A jump alters the counter alone; the samples stay continuous.
      counterOffset_ += it->amount;
      record(StreamEvent::Kind::Jump, counterOf(index_), it->amount);
    }
    it = pending_.erase(it);
  }
}

void PacketStream::writeNext(MutableBytes packet) {
  if (packet.size < kUnitBytes)
    return;
  if (!pending_.empty())
    applyDueFaults();
  // Locals, not members, in the loops: byte stores may alias any member.
  std::uint8_t* p = packet.data;
  const std::size_t words = words_;
  const std::uint64_t first = sampleIndex_;
  if (signal_.kind == SignalKind::Sequence) {
    // The common case at full rate: one copy out of the encoded sequence.
    std::memcpy(p, sequenceBytes().data() + 2 * (first & 0xFFFFu), 2 * words);
  } else {
    const SignalConfig signal = signal_;
    const std::uint16_t channels = channels_;
    const double rate = sampleRate_;
    for (std::size_t w = 0; w < words; ++w) {
      const auto v = static_cast<std::uint16_t>(signalSample(signal, first + w, channels, rate));
      p[2 * w] = static_cast<std::uint8_t>(v);
      p[2 * w + 1] = static_cast<std::uint8_t>(v >> 8);
    }
  }
  // Clears whatever the buffer held between the last sample and the counter.
  std::memset(p + 2 * words, 0, kPacketCounterOffset - 2 * words);
  lastCounter_ = counterOf(index_);
  writeU64(packet, kPacketCounterOffset, lastCounter_);
  sampleIndex_ = first + words;
  ++index_;
  ++written_;
}

void PacketStream::writeEndPacket(MutableBytes packet) {
  std::fill(packet.data, packet.data + std::min(packet.size, kUnitBytes), std::uint8_t{0});
}

void PacketStream::noteEndPacket() {
  record(StreamEvent::Kind::EndPacket, 0, 0);
}

void PacketStream::record(StreamEvent::Kind kind, std::uint64_t counter, std::int64_t amount) {
  if (events_.size() == kEventCapacity)
    events_.pop_front();
  events_.push_back(StreamEvent{kind, index_, counter, amount});
}

} // namespace modsim
