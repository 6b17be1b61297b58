// The exported C functions of the acquisition library and of its simulator
// control. A device number mapped to an Ethernet module is served through the
// network driver; every other goes to the simulated module.
#include "kxadc/kxadc.h"
#include "kxadc/kxadc_lan.h"
#include "kxadc/kxadc_sim.h"

#include "SimModule.h"
#include "lan/LanBackend.h"

using kxlan::LanBackend;
using kxlan::LanDevice;
using kxsim::SimModule;

namespace {
// Read the configuration when the library is loaded, not at the first call, so a
// malformed one is reported straight away.
const bool kConfiguredAtLoad = (LanBackend::Instance(), SimModule::Instance(), true);

// Runs exactly one of the two callables and returns its result. With receives the number and hands
// the network callable its LanDevice, which is why those lambdas pass no type or number on. The
// simulator callable gets the single SimModule and has to name the device itself. Several lambdas
// capture the caller's arguments by reference, so they must finish before the exported function
// returns.
template <typename Lan, typename Sim>
int Route(int type, int number, Lan lan, Sim sim) {
  LanBackend& backend = LanBackend::Instance();
  if (backend.Serves(type, number)) return backend.With(number, lan);
  return sim(SimModule::Instance());
}

}  // namespace

extern "C" {

// The backend is chosen afresh on each call, here and in the functions below; no choice is
// remembered from the open.
int KxOpen(int type, int number) {
  return Route(type, number, [](LanDevice& d) { return d.Open(); },
               [&](SimModule& m) { return m.Open(type, number); });
}

int KxClose(int type, int number) {
  return Route(type, number, [](LanDevice& d) { return d.Close(); },
               [&](SimModule& m) { return m.Close(type, number); });
}

// The pointer goes to the backend as it came; a null is not caught at this level.
int KxGetSerialNumberDSP(int type, int number, uint32_t* serial) {
  return Route(type, number, [&](LanDevice& d) { return d.GetSerialNumber(serial); },
               [&](SimModule& m) { return m.GetSerialNumber(type, number, serial); });
}

// Exclusive opening has its own pair of backend methods, separate from Open and Close.
int KxExclusive2Open(int type, int number) {
  return Route(type, number, [](LanDevice& d) { return d.ExclusiveOpen(); },
               [&](SimModule& m) { return m.ExclusiveOpen(type, number); });
}

int KxExclusive2Close(int type, int number) {
  return Route(type, number, [](LanDevice& d) { return d.ExclusiveClose(); },
               [&](SimModule& m) { return m.ExclusiveClose(type, number); });
}

// The size is forwarded unchecked, so any limit on it is up to the backend.
int KxSetBufferSizeADC(int type, int number, int32_t samples) {
  return Route(type, number, [&](LanDevice& d) { return d.SetBufferSize(samples); },
               [&](SimModule& m) { return m.SetBufferSize(type, number, samples); });
}

// Both pointers are handed on unchanged, and the result code is the backend's own.
int KxGetBufferADC(int type, int number, int16_t** ring, int32_t* samples) {
  return Route(type, number, [&](LanDevice& d) { return d.GetBuffer(ring, samples); },
               [&](SimModule& m) { return m.GetBuffer(type, number, ring, samples); });
}

int KxRemBufferADC(int type, int number, int16_t** ring) {
  return Route(type, number, [&](LanDevice& d) { return d.RemoveBuffer(ring); },
               [&](SimModule& m) { return m.RemoveBuffer(type, number, ring); });
}

// The block arrives as a bare pointer without a size, so caller and backend must agree on its
// length beforehand. The same holds for KxPutInfo and KxGetInfo.
int KxGetData(int type, int number, void* params) {
  return Route(type, number, [&](LanDevice& d) { return d.GetData(params); },
               [&](SimModule& m) { return m.GetData(type, number, params); });
}

int KxPutInfo(int type, int number, void* params) {
  return Route(type, number, [&](LanDevice& d) { return d.PutInfo(params); },
               [&](SimModule& m) { return m.PutInfo(type, number, params); });
}

int KxGetInfo(int type, int number, void* params) {
  return Route(type, number, [&](LanDevice& d) { return d.GetInfo(params); },
               [&](SimModule& m) { return m.GetInfo(type, number, params); });
}

int KxGetPointerADC(int type, int number, int32_t* position) {
  return Route(type, number, [&](LanDevice& d) { return d.GetPointer(position); },
               [&](SimModule& m) { return m.GetPointer(type, number, position); });
}

// Takes no settings of its own; beyond the device numbers nothing is passed to the backend.
int KxStartADC(int type, int number) {
  return Route(type, number, [](LanDevice& d) { return d.Start(); },
               [&](SimModule& m) { return m.Start(type, number); });
}

int KxStopADC(int type, int number) {
  return Route(type, number, [](LanDevice& d) { return d.Stop(); },
               [&](SimModule& m) { return m.Stop(type, number); });
}

// The simulator and network control functions from here on skip Route and address their backend
// directly.
int KxSimConfigure(const char* text) { return SimModule::Instance().Configure(text); }

// Asks the simulator even for a number that the network driver serves.
int KxSimDeviceState(int number) { return SimModule::Instance().DeviceState(number); }

// Hands on the simulator's own pointer without making a copy.
const char* KxSimLastConfigError(void) { return SimModule::Instance().LastConfigError(); }

int KxLanConfigure(const char* text) { return LanBackend::Instance().Configure(text); }

// Needs no type, unlike the acquisition calls, because the network driver is asked by number
// alone.
int KxLanGetStats(int number, KxLanStats* stats) {
  return LanBackend::Instance().Stats(number, stats);
}

// Reports from the network driver only; the simulator's text comes from KxSimLastConfigError.
const char* KxLanLastConfigError(void) { return LanBackend::Instance().LastConfigError(); }

}  // extern "C"
