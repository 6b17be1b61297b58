/*
 * Hands blocks of samples from the caller's thread to one worker, which passes them to the wrapped
 * file in order. Write copies and queues, Run writes with the mutex released, and Finish lets the
 * queue drain, joins the worker and only then completes the wrapped file. Finish may be called
 * once; a failure on the worker shows up in a later Write or in Finish.
 */
#include "lanxrecord/BackgroundFile.h"

namespace lanxrecord {

BackgroundFile::BackgroundFile(std::unique_ptr<SampleFile> file, int channels)
    : file_(std::move(file)), channels_(static_cast<std::size_t>(channels)) {
  worker_ = std::thread([this] { Run(); });
}

BackgroundFile::~BackgroundFile() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  if (worker_.joinable()) worker_.join();
}

bool BackgroundFile::Write(const std::int16_t* codes, std::size_t frames) {
  std::vector<std::int16_t> block(codes, codes + frames * channels_);
  std::unique_lock<std::mutex> lock(mutex_);
  // The empty-queue case admits a block larger than the whole limit, which would otherwise wait
  // for ever.
  changed_.wait(lock, [&] { return failed_ || queuedFrames_ + frames <= kMaxQueuedFrames || queue_.empty(); });
  if (failed_) return false;
  queue_.push_back(std::move(block));
  queuedFrames_ += frames;
  changed_.notify_all();
  return true;
}

void BackgroundFile::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return closing_ || !queue_.empty(); });
    if (queue_.empty()) return;  // closing with nothing left
    std::vector<std::int16_t> block = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    const bool ok = failed_ ? false : file_->Write(block.data(), block.size() / channels_);
    lock.lock();
    queuedFrames_ -= block.size() / channels_;
    if (!ok) {
      failed_ = true;
      error_ = file_->Error();
    }
    changed_.notify_all();
  }
}

bool BackgroundFile::Finish() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  worker_.join();
  if (failed_) return false;
  if (!file_->Finish()) {
    error_ = file_->Error();
    return false;
  }
  return true;
}

}  // namespace lanxrecord
