// The driver's 2048-byte device information block, read and written field by
// field (little-endian), with the offsets this client uses.
#ifndef LANCLIENT_DRIVER_BLOCK_H
#define LANCLIENT_DRIVER_BLOCK_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace lanclient {

namespace block {
constexpr std::size_t kSize = 2048;
constexpr std::size_t kDirection = 2;          // u16, 0 = ADC
constexpr std::size_t kAdcRunning = 10;        // u16
constexpr std::size_t kAdcChannelMask = 12;    // u32
constexpr std::size_t kAdcActiveCount = 24;    // u16
constexpr std::size_t kRateCode = 752;         // u32, low 16 bits reach the module (sample rate)
constexpr std::size_t kAdcRingSize = 776;      // u32, samples
constexpr std::size_t kAdcWriteIndex = 784;    // u32, samples
constexpr std::size_t kAdcScale = 808;         // f64, volts per code
constexpr std::size_t kAdcChannelCount = 832;  // u16
constexpr std::size_t kAdcPacketCounter = 840; // u64
constexpr std::size_t kSerialWord = 896;       // u32 with the stamp marker
constexpr std::size_t kChangeCounter = 884;    // u16
constexpr std::size_t kStampMarker = 1040;     // 4 bytes 00 0A 1E 1F
constexpr std::size_t kAdcWordsPerPacket = 1124; // u16
constexpr std::size_t kAdcRingView = 1520;     // pointer home
}  // namespace block

class DriverBlock {
 public:
  DriverBlock() { bytes_.fill(0); }
  void* Data() { return bytes_.data(); }
  const void* Data() const { return bytes_.data(); }

  template <typename T>
  T Get(std::size_t offset) const {
    T v;
    std::memcpy(&v, bytes_.data() + offset, sizeof v);  // the machine is little-endian
    return v;
  }
  template <typename T>
  void Set(std::size_t offset, T v) {
    std::memcpy(bytes_.data() + offset, &v, sizeof v);
  }
  const std::int16_t* AdcRing() const { return Get<const std::int16_t*>(block::kAdcRingView); }
  void SetStampMarker() {
    const std::uint8_t marker[4] = {0x00, 0x0A, 0x1E, 0x1F};
    std::memcpy(bytes_.data() + block::kStampMarker, marker, 4);
  }

 private:
  alignas(8) std::array<std::uint8_t, block::kSize> bytes_;
};

static_assert(sizeof(void*) == 8, "the pointer homes of the block are 8 bytes");

}  // namespace lanclient

#endif
