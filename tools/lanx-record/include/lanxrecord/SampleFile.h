// Where recorded samples go: a WAV file of 32-bit floats (one channel per
// module channel, full scale 1.0 = code 32768, the volts per unit in a LIST
// INFO comment) or a CSV file of volts. Samples arrive as the module's codes.
#ifndef LANXRECORD_SAMPLE_FILE_H
#define LANXRECORD_SAMPLE_FILE_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace lanxrecord {

struct FileLayout {
  int channels = 2;
  double sampleRate = 0;    // per channel
  double voltsPerCode = 0;  // the module's ADC scale
};

class SampleFile {
 public:
  virtual ~SampleFile() = default;
  // `frames` instants of `channels` interleaved codes each.
  virtual bool Write(const std::int16_t* codes, std::size_t frames) = 0;
  // Completes the file (sizes in the header); false when it could not be written.
  virtual bool Finish() = 0;
  const std::string& Error() const { return error_; }

 protected:
  std::string error_;
};

// WAV, IEEE float, in a RIFF of at most 4 GiB: `maxFrames` is checked up front.
std::unique_ptr<SampleFile> OpenWav(const std::string& path, const FileLayout& layout,
                                    std::uint64_t maxFrames, std::string& error);
std::unique_ptr<SampleFile> OpenCsv(const std::string& path, const FileLayout& layout,
                                    std::string& error);

// What a WAV file's volts per unit is: the code scale over the float scale.
inline double VoltsPerUnit(const FileLayout& layout) { return layout.voltsPerCode * 32768.0; }

}  // namespace lanxrecord

#endif
