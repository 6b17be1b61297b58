/*
 * Stores blocks of interleaved 16-bit codes either as a float WAV file or as CSV lines of volts.
 * OpenWav and OpenCsv create the file and write its header, and the caller then calls Write for
 * each block and Finish once at the end. Finish closes the file and clears the handle; an object
 * destroyed before that closes it in its destructor. Failures while opening go to the caller's
 * error string, later ones to error_.
 */
#include "lanxrecord/SampleFile.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

namespace lanxrecord {
namespace {

void PutU16(std::vector<std::uint8_t>& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void PutU32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutTag(std::vector<std::uint8_t>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

class WavFile : public SampleFile {
 public:
  WavFile(std::FILE* f, const FileLayout& layout) : f_(f), layout_(layout) {}
  ~WavFile() override {
    if (f_ != nullptr) std::fclose(f_);
  }

  // Reserves the header's place with a data size of 0. Its length depends on the layout alone, so
  // Finish can write the real sizes over it without moving the samples.
  bool WriteHeader() {
    std::vector<std::uint8_t> h = Header(0);
    return std::fwrite(h.data(), 1, h.size(), f_) == h.size();
  }

  bool Write(const std::int16_t* codes, std::size_t frames) override {
    const std::size_t n = frames * static_cast<std::size_t>(layout_.channels);
    buffer_.resize(n);
    // A float holds each 16-bit code divided by 32768 exactly: -32768 becomes -1.0 and 16384
    // becomes 0.5.
    for (std::size_t i = 0; i < n; ++i) buffer_[i] = static_cast<float>(codes[i]) / 32768.0f;
    if (std::fwrite(buffer_.data(), sizeof(float), n, f_) != n) {
      error_ = std::string("write failed: ") + std::strerror(errno);
      return false;
    }
    dataBytes_ += n * sizeof(float);
    return true;
  }

  bool Finish() override {
    std::vector<std::uint8_t> h = Header(dataBytes_);
    // The data size is known only now, so the header is rewritten at offset 0. The file is closed
    // even if that fails, and the cleared handle keeps the destructor from closing it again.
    const bool ok = std::fseek(f_, 0, SEEK_SET) == 0 &&
                    std::fwrite(h.data(), 1, h.size(), f_) == h.size() && std::fflush(f_) == 0;
    const bool closed = std::fclose(f_) == 0;
    f_ = nullptr;
    if (!ok || !closed) error_ = std::string("cannot complete the file: ") + std::strerror(errno);
    return ok && closed;
  }

 private:
  // RIFF, fmt (IEEE float), LIST INFO with the scale, then the data chunk.
  std::vector<std::uint8_t> Header(std::uint64_t dataBytes) const {
    char comment[96];
    std::snprintf(comment, sizeof comment, "volts per unit %.17g (unit = code / 32768)",
                  VoltsPerUnit(layout_));
    std::vector<std::uint8_t> icmt(comment, comment + std::strlen(comment) + 1);
    // RIFF chunks start at even offsets. The padding zero is counted in the ICMT size, so the LIST
    // size stays even as well.
    if (icmt.size() % 2) icmt.push_back(0);
    const auto channels = static_cast<std::uint16_t>(layout_.channels);
    const auto rate = static_cast<std::uint32_t>(layout_.sampleRate + 0.5);
    std::vector<std::uint8_t> list;
    PutTag(list, "INFO");
    PutTag(list, "ICMT");
    PutU32(list, static_cast<std::uint32_t>(icmt.size()));
    list.insert(list.end(), icmt.begin(), icmt.end());

    std::vector<std::uint8_t> b;
    // Counts what follows the size field: WAVE, the fmt chunk, the LIST chunk, the data chunk's
    // header and the samples. With a 40-byte comment the list has 52 bytes, so 24 data bytes give
    // 96 + 24 = 120 in a file of 128.
    const std::uint32_t riff = static_cast<std::uint32_t>(4 + 8 + 16 + 8 + list.size() + 8 + dataBytes);
    PutTag(b, "RIFF");
    PutU32(b, riff);
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    PutU32(b, 16);
    PutU16(b, 3);  // IEEE float
    PutU16(b, channels);
    PutU32(b, rate);
    PutU32(b, rate * channels * 4u);
    PutU16(b, static_cast<std::uint16_t>(channels * 4));
    PutU16(b, 32);
    PutTag(b, "LIST");
    PutU32(b, static_cast<std::uint32_t>(list.size()));
    b.insert(b.end(), list.begin(), list.end());
    PutTag(b, "data");
    PutU32(b, static_cast<std::uint32_t>(dataBytes));
    return b;
  }

  std::FILE* f_;
  FileLayout layout_;
  std::vector<float> buffer_;
  std::uint64_t dataBytes_ = 0;
};

class CsvFile : public SampleFile {
 public:
  CsvFile(std::FILE* f, const FileLayout& layout) : f_(f), layout_(layout) {
    // Every code's volts once, so a line is copies and two integers.
    volts_.resize(65536);
    for (int c = -32768; c < 32768; ++c) {
      char text[32];
      const int n = std::snprintf(text, sizeof text, ",%.10g", c * layout.voltsPerCode);
      // The index is the code plus 32768, so -32768 is entry 0 and code 0 is entry 32768. The
      // leading comma is part of the text.
      volts_[static_cast<std::size_t>(c + 32768)].assign(text, static_cast<std::size_t>(n));
    }
    const double ns = 1e9 / layout.sampleRate;
    // Whole nanoseconds per sample allow exact integer times: 1 MHz gives 1000. At 30000 Hz the
    // period is not whole, and 0 makes Write compute the time in floating point.
    nsPerSample_ = ns == std::floor(ns) ? static_cast<std::uint64_t>(ns) : 0;
  }
  ~CsvFile() override {
    if (f_ != nullptr) std::fclose(f_);
  }

  bool WriteHeader() {
    std::fprintf(f_, "sample,time_s");
    for (int c = 1; c <= layout_.channels; ++c) std::fprintf(f_, ",ch%d_V", c);
    return std::fprintf(f_, "\n") > 0;
  }

  bool Write(const std::int16_t* codes, std::size_t frames) override {
    line_.clear();
    char number[48];
    const std::size_t channels = static_cast<std::size_t>(layout_.channels);
    // sample_ runs on from one Write to the next, so the numbers and times continue across blocks.
    for (std::size_t i = 0; i < frames; ++i, ++sample_) {
      int n = 0;
      if (nsPerSample_ != 0) {
        // At 1000 ns per sample, sample 256000 gives t = 256000000, printed as 0.256000000.
        const std::uint64_t t = sample_ * nsPerSample_;
        n = std::snprintf(number, sizeof number, "%llu,%llu.%09llu", static_cast<unsigned long long>(sample_),
                          static_cast<unsigned long long>(t / 1000000000u),
                          static_cast<unsigned long long>(t % 1000000000u));
      } else {
        n = std::snprintf(number, sizeof number, "%llu,%.9f", static_cast<unsigned long long>(sample_),
                          static_cast<double>(sample_) / layout_.sampleRate);
      }
      line_.append(number, static_cast<std::size_t>(n));
      for (std::size_t c = 0; c < channels; ++c)
        line_ += volts_[static_cast<std::size_t>(codes[i * channels + c] + 32768)];
      line_ += '\n';
    }
    // The whole block goes out in one call; line_ is reused by the next Write.
    if (std::fwrite(line_.data(), 1, line_.size(), f_) != line_.size()) {
      error_ = std::string("write failed: ") + std::strerror(errno);
      return false;
    }
    return true;
  }

  bool Finish() override {
    // The stream's error flag stays set, so ferror also reports an earlier failure whose return
    // value was not checked, as in the header's column names.
    const bool ok = std::fflush(f_) == 0 && !std::ferror(f_);
    const bool closed = std::fclose(f_) == 0;
    f_ = nullptr;
    if (!ok || !closed) error_ = std::string("cannot complete the file: ") + std::strerror(errno);
    return ok && closed;
  }

 private:
  std::FILE* f_;
  FileLayout layout_;
  std::vector<std::string> volts_;
  std::uint64_t nsPerSample_ = 0;
  std::string line_;
  std::uint64_t sample_ = 0;
};

}  // namespace

std::unique_ptr<SampleFile> OpenWav(const std::string& path, const FileLayout& layout,
                                    std::uint64_t maxFrames, std::string& error) {
  // Four bytes per float. Everything the RIFF size counts besides the samples is at most 152
  // bytes, as the comment is cut to 96, so the margin of 256 covers it. Write does not check the
  // limit again: the caller must stay within maxFrames.
  const std::uint64_t bytes = maxFrames * static_cast<std::uint64_t>(layout.channels) * 4u;
  if (bytes > 0xFFFFFFFFull - 256) {
    error = "the recording would not fit a WAV file (4 GiB); record less or use CSV";
    return nullptr;
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    error = "cannot create " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  // The object owns the handle from here on, so the failure return below closes it.
  auto file = std::make_unique<WavFile>(f, layout);
  if (!file->WriteHeader()) {
    error = "cannot write " + path;
    return nullptr;
  }
  return file;
}

std::unique_ptr<SampleFile> OpenCsv(const std::string& path, const FileLayout& layout,
                                    std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) {
    error = "cannot create " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  auto file = std::make_unique<CsvFile>(f, layout);
  if (!file->WriteHeader()) {
    error = "cannot write " + path;
    return nullptr;
  }
  return file;
}

}  // namespace lanxrecord
