// A SampleFile written on a thread of its own, so the reader of the driver's
// ring never waits for the disk or the text formatting: blocks queue up (at
// most kMaxQueuedFrames instants; past that Write waits) and go out in order.
#ifndef LANXRECORD_BACKGROUND_FILE_H
#define LANXRECORD_BACKGROUND_FILE_H

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "lanxrecord/SampleFile.h"

namespace lanxrecord {

class BackgroundFile : public SampleFile {
 public:
  static constexpr std::size_t kMaxQueuedFrames = 16u << 20;  // 16 s of 1 MS/s

  BackgroundFile(std::unique_ptr<SampleFile> file, int channels);
  ~BackgroundFile() override;

  bool Write(const std::int16_t* codes, std::size_t frames) override;
  bool Finish() override;

 private:
  void Run();

  std::unique_ptr<SampleFile> file_;
  std::size_t channels_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<std::int16_t>> queue_;
  std::size_t queuedFrames_ = 0;
  bool closing_ = false;
  bool failed_ = false;
  std::thread worker_;
};

}  // namespace lanxrecord

#endif
