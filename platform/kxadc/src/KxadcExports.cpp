// The exported C functions of the acquisition library and of its simulator
// control; each hands over to the module state.
#include "kxadc/kxadc.h"
#include "kxadc/kxadc_sim.h"

#include "SimModule.h"

using kxsim::SimModule;

namespace {
// Read the configuration when the library is loaded, not at the first call, so a
// malformed one is reported straight away.
const bool kConfiguredAtLoad = (SimModule::Instance(), true);
}  // namespace

extern "C" {

int KxOpen(int type, int number) { return SimModule::Instance().Open(type, number); }

int KxClose(int type, int number) { return SimModule::Instance().Close(type, number); }

int KxGetSerialNumberDSP(int type, int number, uint32_t* serial) {
  return SimModule::Instance().GetSerialNumber(type, number, serial);
}

int KxExclusive2Open(int type, int number) {
  return SimModule::Instance().ExclusiveOpen(type, number);
}

int KxExclusive2Close(int type, int number) {
  return SimModule::Instance().ExclusiveClose(type, number);
}

int KxSetBufferSizeADC(int type, int number, int32_t samples) {
  return SimModule::Instance().SetBufferSize(type, number, samples);
}

int KxGetBufferADC(int type, int number, int16_t** ring, int32_t* samples) {
  return SimModule::Instance().GetBuffer(type, number, ring, samples);
}

int KxRemBufferADC(int type, int number, int16_t** ring) {
  return SimModule::Instance().RemoveBuffer(type, number, ring);
}

int KxGetData(int type, int number, void* params) {
  return SimModule::Instance().GetData(type, number, params);
}

int KxPutInfo(int type, int number, void* params) {
  return SimModule::Instance().PutInfo(type, number, params);
}

int KxGetInfo(int type, int number, void* params) {
  return SimModule::Instance().GetInfo(type, number, params);
}

int KxGetPointerADC(int type, int number, int32_t* position) {
  return SimModule::Instance().GetPointer(type, number, position);
}

int KxStartADC(int type, int number) { return SimModule::Instance().Start(type, number); }

int KxStopADC(int type, int number) { return SimModule::Instance().Stop(type, number); }

int KxSimConfigure(const char* text) { return SimModule::Instance().Configure(text); }

int KxSimDeviceState(int number) { return SimModule::Instance().DeviceState(number); }

const char* KxSimLastConfigError(void) { return SimModule::Instance().LastConfigError(); }

}  // extern "C"
