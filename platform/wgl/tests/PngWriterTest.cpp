/*
 * Writes small images with PngWriter into a temporary directory made afresh for each test, then
 * reads them back through libpng's simplified API or checks the returned status. The directory
 * also shows whether a call left extra files behind.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "wgl/PngWriter.h"

namespace wgl {
namespace {

namespace fs = std::filesystem;

class PngWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the string must be writable, and it holds the
    // real name afterwards.
    std::string pattern = (fs::temp_directory_path() / "wgl-png-XXXXXX").string();
    ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Reads a PNG back as RGBA.
  static bool read(const std::string& path, int* w, int* h, std::vector<std::uint8_t>* rgba,
                   bool* hadAlpha) {
    png_image image;
    // libpng expects the structure zeroed and its version set before reading begins.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
      return false;
    *hadAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // This overwrites the format found in the file, so the alpha flag is taken first.
    // PNG_IMAGE_SIZE depends on the format and has to come after.
    image.format = PNG_FORMAT_RGBA;
    rgba->assign(PNG_IMAGE_SIZE(image), 0);
    const bool ok = png_image_finish_read(&image, nullptr, rgba->data(), 0, nullptr) != 0;
    *w = static_cast<int>(image.width);
    *h = static_cast<int>(image.height);
    png_image_free(&image);
    return ok;
  }

  fs::path dir_;
};

// 3 x 2, rows top-down, with padding at the end of each row.
const std::vector<std::uint8_t> kPixels = {255, 0,   0,  255, 0,  255, 0,  128, 0,   0,  255,
                                           0,   9,   9,  9,   9,  10,  20, 30,  255, 40, 50,
                                           60,  255, 70, 80,  90, 255, 9,  9,   9,   9};

TEST_F(PngWriterTest, WritesWhatReadsBack) {
  for (bool keepAlpha : {false, true}) {
    const std::string path = (dir_ / "shot.png").string(); // second round overwrites
    // The stride of 16 is 3 pixels * 4 bytes plus 4 bytes of padding, the 9s in kPixels.
    ASSERT_EQ(PngWriter::write(path, 3, 2, kPixels.data(), 16, keepAlpha), PngStatus::Ok);
    int w = 0, h = 0;
    bool hadAlpha = false;
    std::vector<std::uint8_t> back;
    ASSERT_TRUE(read(path, &w, &h, &back, &hadAlpha));
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(hadAlpha, keepAlpha);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 3; ++x) {
        for (int c = 0; c < 4; ++c) {
          // The source rows are 16 bytes apart and those read back 12, so pixel (0, 1) is at byte
          // 16 here and 12 there. Without alpha each pixel must read as opaque: the second one
          // gives 255 instead of its 128.
          const std::uint8_t want = c < 3 || keepAlpha ? kPixels[y * 16 + x * 4 + c] : 255;
          EXPECT_EQ(back[(y * 3 + x) * 4 + c], want) << x << "," << y << " channel " << c;
        }
      }
    }
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1)
      << "no temporary file is left";
}

TEST_F(PngWriterTest, RejectsBadArgumentsAndReportsWriteFailures) {
  const std::string path = (dir_ / "x.png").string();
  EXPECT_EQ(PngWriter::write(path, 0, 2, kPixels.data()), PngStatus::InvalidArgument);
  EXPECT_EQ(PngWriter::write(path, 3, 2, nullptr), PngStatus::InvalidArgument);
  // A row of 3 pixels needs 12 bytes, so a stride of 11 is one too short.
  EXPECT_EQ(PngWriter::write(path, 3, 2, kPixels.data(), 11), PngStatus::InvalidArgument);
  EXPECT_EQ(PngWriter::write("", 3, 2, kPixels.data()), PngStatus::InvalidArgument);
  std::string error;
  // The parent directory does not exist, so the arguments are valid but the file cannot be
  // created.
  EXPECT_EQ(PngWriter::write((dir_ / "missing" / "x.png").string(), 3, 2, kPixels.data(), 16, false,
                             &error),
            PngStatus::WriteFailed);
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(fs::is_empty(dir_));
}

} // namespace
} // namespace wgl
