#include "wgl/PngWriter.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace wgl {

namespace {

// Writes next to the target and renames, so a failed write never leaves a
// truncated file where an older snapshot was.
int writeAtomically(png_image* image, const std::string& path, const void* pixels,
                    png_int_32 stride) {
  std::string temp = path + ".XXXXXX";
  const int fd = mkstemp(&temp[0]);
  if (fd < 0)
    return 0;
  fchmod(fd, 0644); // mkstemp's 0600 is not what a snapshot file should get
  FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    close(fd);
    std::remove(temp.c_str());
    return 0;
  }
  int ok = png_image_write_to_stdio(image, file, 0, pixels, stride, nullptr);
  if (std::fclose(file) != 0)
    ok = 0;
  if (ok && std::rename(temp.c_str(), path.c_str()) != 0)
    ok = 0;
  if (!ok)
    std::remove(temp.c_str());
  return ok;
}

} // namespace

PngStatus PngWriter::write(const std::string& path, int width, int height, const std::uint8_t* rgba,
                           std::size_t stride, bool keepAlpha, std::string* error) {
  if (path.empty() || width <= 0 || height <= 0 || rgba == nullptr ||
      (stride != 0 && stride < static_cast<std::size_t>(width) * 4)) {
    return PngStatus::InvalidArgument;
  }
  if (stride == 0)
    stride = static_cast<std::size_t>(width) * 4;

  // libpng's simplified interface: no longjmp through our frames.
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGBA;

  int ok = 0;
  if (keepAlpha) {
    ok = writeAtomically(&image, path, rgba, static_cast<png_int_32>(stride));
  } else {
    // Dropping alpha is a conversion libpng does from an RGBA buffer only
    // with a background; pack RGB ourselves instead.
    image.format = PNG_FORMAT_RGB;
    const std::size_t rgbStride = static_cast<std::size_t>(width) * 3;
    std::string rgb(rgbStride * static_cast<std::size_t>(height), '\0');
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* src = rgba + static_cast<std::size_t>(y) * stride;
      char* dst = &rgb[static_cast<std::size_t>(y) * rgbStride];
      for (int x = 0; x < width; ++x) {
        dst[3 * x + 0] = static_cast<char>(src[4 * x + 0]);
        dst[3 * x + 1] = static_cast<char>(src[4 * x + 1]);
        dst[3 * x + 2] = static_cast<char>(src[4 * x + 2]);
      }
    }
    ok = writeAtomically(&image, path, rgb.data(), static_cast<png_int_32>(rgbStride));
  }
  if (!ok) {
    if (error != nullptr)
      *error = image.message[0] != '\0' ? image.message : "cannot write the file";
    png_image_free(&image);
    return PngStatus::WriteFailed;
  }
  png_image_free(&image);
  return PngStatus::Ok;
}

} // namespace wgl
