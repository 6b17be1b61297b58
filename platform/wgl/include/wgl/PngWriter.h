#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace wgl {

enum class PngStatus { Ok = 0, InvalidArgument, WriteFailed };

// Snapshots as PNG files.
class PngWriter {
 public:
  // Writes 8-bit RGBA pixels given as top-down rows `stride` bytes apart
  // (0: width * 4). With `keepAlpha` false the image is stored opaque (RGB),
  // which is what a screen shot is. `error` (optional) gets libpng's message.
  static PngStatus write(const std::string& path, int width, int height, const std::uint8_t* rgba,
                         std::size_t stride = 0, bool keepAlpha = false,
                         std::string* error = nullptr);
};

} // namespace wgl
