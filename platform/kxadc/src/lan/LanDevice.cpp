#include "LanDevice.h"

#include <chrono>
#include <cstdio>

namespace kxlan {
namespace {

using lanclient::DriverBlock;
namespace block = lanclient::block;

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int32_t kRingSamples = 0x100000;
constexpr uint16_t kWordsPerPacket = 256;  // divides the driver's ring: packets never straddle its end
constexpr auto kPollPeriod = std::chrono::milliseconds(2);
constexpr int kLinkOpen = 0;
constexpr int kOpenAttempts = 3;
constexpr int kDriverFailed = 0x800;

}  // namespace

LanDevice::LanDevice(int number, LanAddress address)
    : number_(number), address_(std::move(address)), record_(kxsim::ParamRecord::Defaults(number, 0)) {
  std::string why;
  LanPlan::FromRecord(record_, -1, plan_, why);
  plan_.acquisition.WriteBack(record_);
}

LanDevice::~LanDevice() {
  StopWorker();
  if (open_ && api_ != nullptr) {
    UnmapDriverRing();
    api_->Close(number_, kTimeoutMs);
  }
}

bool LanDevice::EnsureDriver() {
  if (api_ != nullptr) return true;
  std::string why;
  api_ = lanclient::LanxApi::Get(&why);
  if (api_ == nullptr) std::fprintf(stderr, "kxadc: device %d: %s\n", number_, why.c_str());
  return api_ != nullptr;
}

bool LanDevice::LinkOpen() const { return api_ != nullptr && api_->GetReady(number_) == kLinkOpen; }

int LanDevice::Open() {
  if (open_) return kOk;
  if (!EnsureDriver()) return kFailed;
  // The program probes (open, close) and opens again at once: an open refused
  // at once can meet this process's owner role still ending from that close,
  // so a few tries a moment apart.
  int rc = 0;
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    const auto tried = std::chrono::steady_clock::now();
    rc = api_->Open(number_, kConnectTimeoutMs, kTimeoutMs, address_.host.c_str(), address_.port);
    // Only a refusal at once; a module that does not answer is not asked again.
    if (rc != kDriverFailed || std::chrono::steady_clock::now() - tried > std::chrono::milliseconds(100)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  if (rc != 0) return kFailed;
  open_ = true;
  return kOk;
}

int LanDevice::Close() {
  if (!open_) return kFailed;
  StopWorker();
  UnmapDriverRing();
  api_->Close(number_, kTimeoutMs);
  open_ = false;
  exclusive_ = false;
  weStarted_ = false;
  return kOk;
}

int LanDevice::GetSerialNumber(uint32_t* serial) {
  if (!open_ || serial == nullptr) return kFailed;
  DriverBlock b;
  b.SetStampMarker();
  if (api_->GetData(number_, 0, b.Data()) != 0) return kFailed;
  *serial = b.Get<uint32_t>(block::kSerialWord);
  return kOk;
}

// Exclusive within this process: other programs still share the module
// through the driver's owner process.
int LanDevice::ExclusiveOpen() {
  if (exclusive_) return kFailed;
  if (Open() != kOk) return kFailed;
  exclusive_ = true;
  return kOk;
}

int LanDevice::ExclusiveClose() {
  if (!exclusive_) return kFailed;
  return Close();
}

int LanDevice::SetBufferSize(int32_t samples) {
  if (!open_ || samples != kRingSamples) return kFailed;
  if (!ring_) ring_ = std::make_unique<kxsim::SampleRing>(kRingSamples);
  return kOk;
}

int LanDevice::GetBuffer(int16_t** ring, int32_t* samples) {
  if (!open_ || ring == nullptr || samples == nullptr || !ring_) return kFailed;
  *ring = ring_->Data();
  *samples = ring_->Size();
  return kOk;
}

int LanDevice::RemoveBuffer(int16_t** ring) {
  if (!open_ || ring == nullptr || !ring_) return kFailed;
  if (*ring != nullptr && *ring != ring_->Data()) return kFailed;
  StopWorker();
  ring_.reset();
  *ring = nullptr;
  return kOk;
}

int LanDevice::GetData(void* params) {
  if (!open_ || params == nullptr) return kFailed;
  record_.CopyTo(params);
  return kOk;
}

int LanDevice::RunningRateCode() {
  DriverBlock b;
  if (api_->GetData(number_, 0, b.Data()) != 0) return -1;
  if (b.Get<uint16_t>(block::kAdcRunning) == 0) return -1;
  return static_cast<int>(b.Get<uint32_t>(block::kRateCode) & 0xFFFF);
}

int LanDevice::PutInfo(void* params) {
  if (!open_ || params == nullptr) return kFailed;
  kxsim::ParamRecord record;
  record.CopyFrom(params);
  // A stream someone else started keeps its rate; ours may be changed.
  const int running = weStarted_ ? -1 : RunningRateCode();
  LanPlan plan;
  std::string why;
  if (!LanPlan::FromRecord(record, running, plan, why)) return kFailed;
  record_ = record;
  plan_ = plan;
  plan_.acquisition.WriteBack(record_);
  return kOk;
}

int LanDevice::GetInfo(void* params) {
  if (!open_ || params == nullptr) return kFailed;
  // A round trip to the module: a lost link shows here.
  DriverBlock b;
  if (api_->GetInfo(number_, kTimeoutMs, b.Data()) != 0) return kFailed;
  record_.CopyTo(params);
  return kOk;
}

int LanDevice::GetPointer(int32_t* position) {
  if (!open_ || position == nullptr || !ring_) return kFailed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (linkLost_ && worker_.joinable()) return kFailed;
  }
  *position = ring_->PublishedPosition();
  return kOk;
}

bool LanDevice::MapDriverRing() {
  if (driverRing_ != nullptr) return true;
  DriverBlock b;
  b.Set<uint16_t>(block::kDirection, 0);
  b.Set<uint32_t>(block::kAdcRingSize, kRingSamples);
  if (api_->BufferSize(number_, kTimeoutMs, b.Data()) != 0) return false;
  if (api_->Buffer(number_, kTimeoutMs, b.Data()) != 0) return false;
  driverRing_ = b.AdcRing();
  driverRingWords_ = b.Get<uint32_t>(block::kAdcRingSize);
  return driverRing_ != nullptr && driverRingWords_ > 0;
}

void LanDevice::UnmapDriverRing() {
  if (driverRing_ == nullptr) return;
  DriverBlock b;
  b.Set<uint16_t>(block::kDirection, 0);
  api_->RemBuffer(number_, kTimeoutMs, b.Data());
  driverRing_ = nullptr;
  driverRingWords_ = 0;
}

int LanDevice::Start() {
  if (!open_ || !ring_) return kFailed;
  StopWorker();
  if (!LinkOpen()) {
    // The owner process went away (or the link did): open again, which makes
    // this process the owner when nobody else is.
    UnmapDriverRing();
    api_->Close(number_, kTimeoutMs);
    open_ = false;
    weStarted_ = false;
    if (Open() != kOk) return kFailed;
  }
  if (!MapDriverRing()) return kFailed;

  const int running = RunningRateCode();
  bool startedNow = false;
  if (running < 0 || (weStarted_ && running != plan_.rateCode)) {
    DriverBlock b;
    if (running >= 0) {
      b.Set<uint16_t>(block::kDirection, 0);
      if (api_->Stop(number_, kTimeoutMs, b.Data()) != 0) return kFailed;
    }
    if (api_->GetData(number_, 0, b.Data()) != 0) return kFailed;
    const uint16_t channels = b.Get<uint16_t>(block::kAdcChannelCount);
    b.Set<uint16_t>(block::kDirection, 0);
    b.Set<uint32_t>(block::kAdcChannelMask, channels >= 2 ? 0x3u : 0x1u);
    b.Set<uint32_t>(block::kRateCode, static_cast<uint32_t>(plan_.rateCode));
    b.Set<uint16_t>(block::kAdcWordsPerPacket, kWordsPerPacket);
    if (api_->PutInfo(number_, kTimeoutMs, b.Data()) != 0) return kFailed;
    const int started = api_->Start(number_, kTimeoutMs, b.Data());
    if (started == 0) {
      weStarted_ = true;
      startedNow = true;
    } else if (RunningRateCode() < 0) {
      return kFailed;  // not refused because another program started it first
    }
  }
  // Whoever started it, cut at the rate it runs at. (An attached process may
  // see its own start in the block a moment later: it knows the rate.)
  const int code = startedNow ? plan_.rateCode : RunningRateCode();
  if (code < 0) return kFailed;
  if (code != plan_.rateCode) {
    LanPlan plan;
    std::string why;
    if (LanPlan::FromRecord(record_, code, plan, why)) plan_ = plan;
  }

  DriverBlock b;
  if (api_->GetData(number_, 0, b.Data()) != 0) return kFailed;
  ring_->Rewind();
  tracker_ = std::make_unique<lanclient::StreamTracker>(
      driverRingWords_, b.Get<uint16_t>(block::kAdcWordsPerPacket));
  if (startedNow) {
    // A stream started here begins at ring position 0, however much of it
    // (or of the last one, in an attached process) the block shows yet.
    tracker_->Begin(0, 0, b.Get<uint16_t>(block::kChangeCounter));
  } else {
    tracker_->Begin(b.Get<uint32_t>(block::kAdcWriteIndex), b.Get<uint64_t>(block::kAdcPacketCounter),
                    b.Get<uint16_t>(block::kChangeCounter));
  }
  cutter_ = std::make_unique<FrameCutter>(plan_, b.Get<double>(block::kAdcScale),
                                          b.Get<uint16_t>(block::kAdcActiveCount), *ring_);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopRequested_ = false;
    linkLost_ = false;
    counts_ = CutterCounts{};
  }
  worker_ = std::thread([this] { Run(); });
  return kOk;
}

// Stops cutting frames. The module's stream goes on for the other programs
// that may watch it; it ends when the last one closes the module.
int LanDevice::Stop() {
  if (!open_) return kFailed;
  StopWorker();
  return kOk;
}

void LanDevice::StopWorker() {
  if (!worker_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopRequested_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

void LanDevice::Run() {
  DriverBlock b;
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopRequested_) {
    wake_.wait_for(lock, kPollPeriod, [this] { return stopRequested_; });
    if (stopRequested_) break;
    lock.unlock();
    const bool ok = api_->GetData(number_, 0, b.Data()) == 0;
    if (ok) {
      tracker_->Update(b.Get<uint32_t>(block::kAdcWriteIndex),
                       b.Get<uint64_t>(block::kAdcPacketCounter),
                       b.Get<uint16_t>(block::kChangeCounter), driverRing_, *cutter_);
      cutter_->Advance(tracker_->DecidedUntil());
    }
    lock.lock();
    if (!ok) linkLost_ = true;
    counts_ = cutter_->Counts();
  }
}

void LanDevice::Stats(KxLanStats* s) {
  std::lock_guard<std::mutex> lock(mutex_);
  s->framesSent = counts_.framesSent;
  s->framesDropped = counts_.framesDropped;
  s->gaps = counts_.gaps;
  s->resyncs = counts_.resyncs;
  s->overruns = counts_.overruns;
  s->restarts = counts_.restarts;
  s->sampleRate = plan_.rate;
  s->decimation = plan_.decimation;
  s->linkLost = linkLost_ ? 1 : 0;
  s->running = worker_.joinable() ? 1 : 0;
}

}  // namespace kxlan
