// One simulated module: its openings, parameter record, ring and the thread that
// writes the ring while acquisition runs.
#ifndef KXADC_SIM_DEVICE_H
#define KXADC_SIM_DEVICE_H

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "AcquisitionPlan.h"
#include "ParamRecord.h"
#include "SampleRing.h"
#include "SimConfig.h"

namespace kxsim {

class FrameGenerator;

class SimDevice {
 public:
  SimDevice(int number, uint32_t serial);
  ~SimDevice();
  SimDevice(const SimDevice&) = delete;
  SimDevice& operator=(const SimDevice&) = delete;

  int Number() const { return number_; }
  uint32_t Serial() const { return serial_; }

  bool open = false;
  bool exclusive = false;
  std::unique_ptr<SampleRing> ring;

  const ParamRecord& Record() const { return record_; }
  // Takes a record from the caller; false (record unchanged) when the module
  // cannot honour it.
  bool Apply(const ParamRecord& record);

  bool Running() const { return worker_.joinable(); }
  // Starts writing the ring from position 0 with the record now in effect.
  void Start(const SimConfig& config);
  void Stop();

 private:
  void Run(std::unique_ptr<FrameGenerator> generator);

  int number_;
  uint32_t serial_;
  ParamRecord record_;
  AcquisitionPlan plan_;

  std::thread worker_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopRequested_ = false;
};

}  // namespace kxsim

#endif
