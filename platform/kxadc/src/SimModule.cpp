/*
 * Keeps the simulated devices by number and carries out the driver calls on them, returning kOk or
 * kFailed. The configuration comes from the environment at construction or from Configure later,
 * and Install builds one SimDevice per configured number. Each driver call locks mutex_, goes
 * through Enter or EnterOpened, then checks its remaining arguments. To acquire, a caller opens
 * the device, sets the buffer size and starts; the thread that fills the ring belongs to
 * SimDevice.
 */
#include "SimModule.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "kxadc/kxadc_sim.h"

namespace kxsim {
namespace {

constexpr int kOk = 0;
constexpr int kFailed = 1;

// An empty file counts as read and leads to the default configuration; false means the file did
// not open or reading broke off.
bool ReadFile(const char* path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return !in.bad();
}

}  // namespace

// The text variable wins over the file variable, even when it is empty. An unreadable file or
// malformed text falls back to the defaults, device 0 included, without looking at the Ethernet
// variable.
SimModule::SimModule() {
  SimConfig config;
  const char* text = std::getenv("VELMORA_KXADC_SIM");
  const char* path = std::getenv("VELMORA_KXADC_SIM_FILE");
  std::string source;
  std::string body;
  bool have = false;
  if (text != nullptr) {
    source = "VELMORA_KXADC_SIM";
    body = text;
    have = true;
  } else if (path != nullptr) {
    source = std::string("VELMORA_KXADC_SIM_FILE ") + path;
    if (ReadFile(path, body)) {
      have = true;
    } else {
      std::fprintf(stderr, "kxadc: cannot read %s; using the default simulated module\n",
                   source.c_str());
    }
  }
  if (!have && text == nullptr && path == nullptr) {
    // Ethernet modules named and no simulated one asked for: offer none, so the
    // program takes the Ethernet module even at a higher number.
    const char* lan = std::getenv("VELMORA_KXADC_LAN");
    if (lan != nullptr && *lan != '\0') config.devices.clear();
  }
  if (have) {
    std::string error;
    if (!SimConfig::Parse(body, config, error)) {
      std::fprintf(stderr, "kxadc: %s: %s; using the default simulated module\n",
                   source.c_str(), error.c_str());
      config = SimConfig();
    }
  }
  Install(config);
}

SimModule::~SimModule() {
  std::lock_guard<std::mutex> lock(mutex_);
  devices_.clear();  // stops and joins every device thread
}

SimModule& SimModule::Instance() {
  // Built at load, destroyed (threads joined) at unload.
  static SimModule module;
  return module;
}

// Apart from the constructor, callers hold mutex_. Clearing first joins every worker, so none runs
// while config_, which Start passes on to the devices, is overwritten. Openings, records and rings
// of the old devices are lost.
void SimModule::Install(const SimConfig& config) {
  devices_.clear();
  config_ = config;
  for (int n : config_.devices) {
    devices_[n] = std::make_unique<SimDevice>(n, config_.SerialOf(n));
  }
  faults_.Reset(config_.faults);
}

// Parses before installing, so a refused text leaves the present devices and their acquisition as
// they were.
int SimModule::Configure(const char* text) {
  std::lock_guard<std::mutex> lock(mutex_);
  SimConfig config;
  std::string error;
  if (text == nullptr) {
    lastError_ = "no configuration text";
    return kFailed;
  }
  if (!SimConfig::Parse(text, config, error)) {
    lastError_ = error;
    return kFailed;
  }
  lastError_.clear();
  Install(config);
  return kOk;
}

const char* SimModule::LastConfigError() {
  std::lock_guard<std::mutex> lock(mutex_);
  return lastError_.c_str();
}

// Bypasses Enter, so asking for the state does not count as a call for the fault rules and works
// on closed devices too. 0 means no such device.
int SimModule::DeviceState(int number) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = devices_.find(number);
  if (it == devices_.end()) return 0;
  const SimDevice& d = *it->second;
  int state = KXSIM_STATE_PRESENT;
  if (d.open) state |= KXSIM_STATE_OPEN;
  if (d.exclusive) state |= KXSIM_STATE_EXCLUSIVE;
  if (d.Running()) state |= KXSIM_STATE_RUNNING;
  if (d.ring) state |= KXSIM_STATE_BUFFER;
  return state;
}

// Call with mutex_ held, once per driver call. Fault counting comes first, so calls with a wrong
// type or an unknown number reach it as well. devices_ owns the result, which lasts until the next
// Install.
SimDevice* SimModule::Enter(KxFunction function, int type, int number) {
  if (faults_.CountCall(function, number)) return nullptr;
  if (type != kDeviceType) return nullptr;
  auto it = devices_.find(number);
  return it == devices_.end() ? nullptr : it->second.get();
}

SimDevice* SimModule::EnterOpened(KxFunction function, int type, int number) {
  SimDevice* d = Enter(function, type, number);
  return d != nullptr && (d->open || d->exclusive) ? d : nullptr;
}

// `open` is a flag, not a count: repeated opens succeed and a single Close ends them all.
int SimModule::Open(int type, int number) {
  std::lock_guard<std::mutex> lock(mutex_);
  SimDevice* d = Enter(KxFunction::Open, type, number);
  if (d == nullptr) return kFailed;
  d->open = true;
  return kOk;
}

int SimModule::Close(int type, int number) {
  std::lock_guard<std::mutex> lock(mutex_);
  SimDevice* d = Enter(KxFunction::Close, type, number);
  if (d == nullptr) return kFailed;
  // Closing ends every opening of the device; the ring stays until released so
  // a pointer the caller still holds does not dangle.
  d->Stop();
  d->open = false;
  d->exclusive = false;
  return kOk;
}

int SimModule::GetSerialNumber(int type, int number, uint32_t* serial) {
  std::lock_guard<std::mutex> lock(mutex_);
  SimDevice* d = EnterOpened(KxFunction::GetSerialNumberDSP, type, number);
  if (d == nullptr || serial == nullptr) return kFailed;
  *serial = d->Serial();
  return kOk;
}

// Leaves `open` alone, as EnterOpened accepts either flag. A second exclusive opening fails until
// ExclusiveClose or Close.
int SimModule::ExclusiveOpen(int type, int number) {
  std::lock_guard<std::mutex> lock(mutex_);
  SimDevice* d = Enter(KxFunction::Exclusive2Open, type, number);
  if (d == nullptr || d->exclusive) return kFailed;
  d->exclusive = true;
  return kOk;
}

int SimModule::ExclusiveClose(int type, int number) {
  std::lock_guard<std::mutex> lock(mutex_);
  SimDevice* d = Enter(KxFunction::Exclusive2Close, type, number);
  if (d == nullptr || !d->exclusive) return kFailed;
  // Giving up ownership ends the session, including the probe opening that
  // preceded it: the program never closes that one separately.
  d->Stop();
  d->exclusive = false;
  d->open = false;
  return kOk;
}

// An existing ring is kept, so repeating the call neither moves the buffer nor disturbs a running
// worker.
int SimModule::SetBufferSize(int type, int number, int32_t samples) {
  std::lock_guard<std::mutex> lock(mutex_);
  SimDevice* d = EnterOpened(KxFunction::SetBufferSizeADC, type, number);
  if (d == nullptr || samples != kRingSamples) return kFailed;
  if (!d->ring) d->ring = std::make_unique<SampleRing>(kRingSamples);
  return kOk;
}

int SimModule::GetBuffer(int type, int number, int16_t** ring, int32_t* samples) {
  std::lock_guard<std::mutex> lock(mutex_);
  SimDevice* d = EnterOpened(KxFunction::GetBufferADC, type, number);
  if (d == nullptr || ring == nullptr || samples == nullptr || !d->ring) return kFailed;
  *ring = d->ring->Data();
  *samples = d->ring->Size();
  return kOk;
}

// After Close the device must be opened again before its ring can be released. A null `*ring`
// releases whatever ring the device has.
int SimModule::RemoveBuffer(int type, int number, int16_t** ring) {
  std::lock_guard<std::mutex> lock(mutex_);
  SimDevice* d = EnterOpened(KxFunction::RemBufferADC, type, number);
  if (d == nullptr || ring == nullptr || !d->ring) return kFailed;
  if (*ring != nullptr && *ring != d->ring->Data()) return kFailed;  // not our ring
  d->Stop();  // nothing may write into released memory
  d->ring.reset();
  *ring = nullptr;
  return kOk;
}

int SimModule::GetData(int type, int number, void* params) {
  std::lock_guard<std::mutex> lock(mutex_);
  SimDevice* d = EnterOpened(KxFunction::GetData, type, number);
  if (d == nullptr || params == nullptr) return kFailed;
  d->Record().CopyTo(params);
  return kOk;
}

// A refused record leaves the previous one in effect, because Apply tries it on a local plan
// first. GetData and GetInfo return the accepted record after the plan's WriteBack.
int SimModule::PutInfo(int type, int number, void* params) {
  std::lock_guard<std::mutex> lock(mutex_);
  SimDevice* d = EnterOpened(KxFunction::PutInfo, type, number);
  if (d == nullptr || params == nullptr) return kFailed;
  ParamRecord record;
  record.CopyFrom(params);
  return d->Apply(record) ? kOk : kFailed;
}

// Returns the same record as GetData, but under its own KxFunction value, so a fault rule can name
// either one.
int SimModule::GetInfo(int type, int number, void* params) {
  std::lock_guard<std::mutex> lock(mutex_);
  SimDevice* d = EnterOpened(KxFunction::GetInfo, type, number);
  if (d == nullptr || params == nullptr) return kFailed;
  d->Record().CopyTo(params);
  return kOk;
}

int SimModule::GetPointer(int type, int number, int32_t* position) {
  std::lock_guard<std::mutex> lock(mutex_);
  SimDevice* d = EnterOpened(KxFunction::GetPointerADC, type, number);
  if (d == nullptr || position == nullptr || !d->ring) return kFailed;
  *position = d->ring->PublishedPosition();
  return kOk;
}

// The ring must exist because SimDevice::Start rewinds it unconditionally. Starting a running
// device joins the old worker and begins again from position 0.
int SimModule::Start(int type, int number) {
  std::lock_guard<std::mutex> lock(mutex_);
  SimDevice* d = EnterOpened(KxFunction::StartADC, type, number);
  if (d == nullptr || !d->ring) return kFailed;
  d->Start(config_);
  return kOk;
}

// Stopping an idle device succeeds. Otherwise the worker has been joined on return, and the ring
// stays in place for reading.
int SimModule::Stop(int type, int number) {
  std::lock_guard<std::mutex> lock(mutex_);
  SimDevice* d = EnterOpened(KxFunction::StopADC, type, number);
  if (d == nullptr) return kFailed;
  d->Stop();
  return kOk;
}

}  // namespace kxsim
