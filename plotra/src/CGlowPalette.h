#pragma once
// The 50 colours of the digital afterglow, from black through blue, cyan,
// green and yellow to red, as packed 0x00BBGGRR values.
#include <array>
#include <cstddef>
#include <cstdint>

namespace plotra {

class CGlowPalette {
public:
  static constexpr int kEntries = 50;

  // Builds the entries once; later calls keep them.
  void Build();
  bool IsBuilt() const { return built_; }
  uint32_t Entry(int i) const { return entries_[static_cast<size_t>(i)]; }

private:
  std::array<uint32_t, kEntries> entries_{};
  bool built_ = false;
};

}  // namespace plotra
