// One device number served by an Ethernet module through the network driver:
// the acquisition library's calls carried out with the driver's, and the
// thread that follows the module's stream and cuts it into the program's ring.
#ifndef KXADC_LAN_DEVICE_H
#define KXADC_LAN_DEVICE_H

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "../ParamRecord.h"
#include "../SampleRing.h"
#include "FrameCutter.h"
#include "LanAddressMap.h"
#include "LanPlan.h"
#include "kxadc/kxadc_lan.h"
#include "lanclient/DriverBlock.h"
#include "lanclient/LanxApi.h"
#include "lanclient/StreamTracker.h"

namespace kxlan {

class LanDevice {
 public:
  LanDevice(int number, LanAddress address);
  ~LanDevice();
  LanDevice(const LanDevice&) = delete;
  LanDevice& operator=(const LanDevice&) = delete;

  // The acquisition library's calls (0 on success); the caller serialises them.
  int Open();
  int Close();
  int GetSerialNumber(uint32_t* serial);
  int ExclusiveOpen();
  int ExclusiveClose();
  int SetBufferSize(int32_t samples);
  int GetBuffer(int16_t** ring, int32_t* samples);
  int RemoveBuffer(int16_t** ring);
  int GetData(void* params);
  int PutInfo(void* params);
  int GetInfo(void* params);
  int GetPointer(int32_t* position);
  int Start();
  int Stop();

  void Stats(KxLanStats* stats);

 private:
  bool EnsureDriver();
  bool LinkOpen() const;
  bool MapDriverRing();
  void UnmapDriverRing();
  int RunningRateCode();  // -1 when the module's stream is not running
  void StopWorker();
  void Run();

  static constexpr int kConnectTimeoutMs = 3000;
  static constexpr int kTimeoutMs = 2000;

  int number_;
  LanAddress address_;
  const lanclient::LanxApi* api_ = nullptr;
  bool open_ = false;
  bool exclusive_ = false;
  bool weStarted_ = false;  // this process set the module's stream going
  std::unique_ptr<kxsim::SampleRing> ring_;
  const int16_t* driverRing_ = nullptr;
  uint32_t driverRingWords_ = 0;
  kxsim::ParamRecord record_;
  LanPlan plan_;

  std::unique_ptr<lanclient::StreamTracker> tracker_;
  std::unique_ptr<FrameCutter> cutter_;
  std::thread worker_;
  std::mutex mutex_;  // worker wake-up and the figures below
  std::condition_variable wake_;
  bool stopRequested_ = false;
  bool linkLost_ = false;
  CutterCounts counts_;
};

}  // namespace kxlan

#endif
