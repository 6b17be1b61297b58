#include "modsim/PacketStream.h"

#include <algorithm>

#include "modsim/ModuleProtocol.h"
#include "modsim/PacketSignal.h"

namespace modsim {

namespace {
constexpr std::size_t kEventCapacity = 4096;

std::uint16_t clampWords(std::uint16_t words) {
  return std::clamp<std::uint16_t>(words, 2, kAdcWordsMax);
}
}  // namespace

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

void PacketStream::apply(std::uint16_t wordsPerPacket, std::uint16_t channels) {
  words_ = clampWords(wordsPerPacket);
  channels_ = std::max<std::uint16_t>(channels, 1);
  record(StreamEvent::Kind::Apply, counterOf(index_), words_);
}

void PacketStream::stop() {
  if (!running_) return;
  running_ = false;
  record(StreamEvent::Kind::Stop, 0, static_cast<std::int64_t>(written_));
}

void PacketStream::scheduleGap(std::uint32_t packets, std::uint64_t atPacket) {
  pending_.push_back(Pending{true, packets, atPacket});
}

void PacketStream::scheduleJump(std::int64_t delta, std::uint64_t atPacket) {
  pending_.push_back(Pending{false, delta, atPacket});
}

std::uint64_t PacketStream::counterOf(std::uint64_t index) const {
  return 2 * index + 1 + static_cast<std::uint64_t>(counterOffset_);
}

void PacketStream::applyDueFaults() {
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (it->atPacket > written_) {
      ++it;
      continue;
    }
    if (it->gap) {
      index_ += static_cast<std::uint64_t>(it->amount);
      sampleIndex_ += static_cast<std::uint64_t>(it->amount) * words_;
      record(StreamEvent::Kind::Gap, counterOf(index_), it->amount);
    } else {
      counterOffset_ += it->amount;
      record(StreamEvent::Kind::Jump, counterOf(index_), it->amount);
    }
    it = pending_.erase(it);
  }
}

void PacketStream::writeNext(MutableBytes packet) {
  if (packet.size < kUnitBytes) return;
  if (!pending_.empty()) applyDueFaults();
  std::uint8_t* p = packet.data;
  for (std::uint16_t w = 0; w < words_; ++w) {
    const auto v = static_cast<std::uint16_t>(signalSample(signal_, sampleIndex_ + w, channels_));
    p[2 * w] = static_cast<std::uint8_t>(v);
    p[2 * w + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  std::fill(p + 2 * words_, p + kPacketCounterOffset, std::uint8_t{0});
  lastCounter_ = counterOf(index_);
  writeU64(packet, kPacketCounterOffset, lastCounter_);
  sampleIndex_ += words_;
  ++index_;
  ++written_;
}

void PacketStream::writeEndPacket(MutableBytes packet) {
  std::fill(packet.data, packet.data + std::min(packet.size, kUnitBytes), std::uint8_t{0});
}

void PacketStream::noteEndPacket() { record(StreamEvent::Kind::EndPacket, 0, 0); }

void PacketStream::record(StreamEvent::Kind kind, std::uint64_t counter, std::int64_t amount) {
  if (events_.size() == kEventCapacity) events_.pop_front();
  events_.push_back(StreamEvent{kind, index_, counter, amount});
}

}  // namespace modsim
