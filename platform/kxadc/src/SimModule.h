// The library's state: the configuration, the simulated devices and the fault
// injector, behind one lock. Each exported function maps onto one member.
#ifndef KXADC_SIM_MODULE_H
#define KXADC_SIM_MODULE_H

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "FaultInjector.h"
#include "SimConfig.h"
#include "SimDevice.h"

namespace kxsim {

class SimModule {
 public:
  static constexpr int kDeviceType = 13;
  static constexpr int32_t kRingSamples = 0x100000;

  // Reads the configuration from the environment; falls back to the default
  // (with one line on stderr) when it is malformed or unreadable.
  SimModule();
  ~SimModule();

  static SimModule& Instance();

  int Configure(const char* text);
  int DeviceState(int number);
  const char* LastConfigError();

  int Open(int type, int number);
  int Close(int type, int number);
  int GetSerialNumber(int type, int number, uint32_t* serial);
  int ExclusiveOpen(int type, int number);
  int ExclusiveClose(int type, int number);
  int SetBufferSize(int type, int number, int32_t samples);
  int GetBuffer(int type, int number, int16_t** ring, int32_t* samples);
  int RemoveBuffer(int type, int number, int16_t** ring);
  int GetData(int type, int number, void* params);
  int PutInfo(int type, int number, void* params);
  int GetInfo(int type, int number, void* params);
  int GetPointer(int type, int number, int32_t* position);
  int Start(int type, int number);
  int Stop(int type, int number);

 private:
  // Counts the call, applies injected faults and finds the device; null when the
  // call must fail before reaching it.
  SimDevice* Enter(KxFunction function, int type, int number);
  SimDevice* EnterOpened(KxFunction function, int type, int number);
  void Install(const SimConfig& config);

  std::mutex mutex_;
  SimConfig config_;
  std::map<int, std::unique_ptr<SimDevice>> devices_;
  FaultInjector faults_;
  std::string lastError_;
};

}  // namespace kxsim

#endif
