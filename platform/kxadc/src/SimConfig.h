// What the simulated module is told to be: which numbers answer, their serials,
// the two input signals and the faults to inject.
#ifndef KXADC_SIM_CONFIG_H
#define KXADC_SIM_CONFIG_H

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kxsim {

enum class Waveform { Sine, Square, Triangle, Noise };

struct SignalConfig {
  Waveform wave = Waveform::Sine;
  double frequency = 1000.0;  // Hz
  double amplitude = 1.0;     // volts peak (rms for Waveform::Noise)
  double offset = 0.0;        // volts
  double phaseDegrees = 0.0;
  double noiseRms = 0.0;      // volts rms of added noise
};

// The exported functions that can be made to fail.
enum class KxFunction {
  Open, Close, GetSerialNumberDSP, Exclusive2Open, Exclusive2Close, SetBufferSizeADC,
  GetBufferADC, RemBufferADC, GetData, PutInfo, GetInfo, GetPointerADC, StartADC, StopADC,
  Count
};

const char* KxFunctionName(KxFunction function);

struct FaultRule {
  KxFunction function = KxFunction::Open;
  uint64_t fromCall = 1;  // 1-based; this call and every later one fail
  int device = -1;        // -1: every device, calls counted over all devices
};

struct SimConfig {
  std::set<int> devices{0};
  std::map<int, uint32_t> serials;
  SignalConfig channels[2];
  uint64_t seed = 1;
  std::vector<FaultRule> faults;

  SimConfig();

  uint32_t SerialOf(int number) const;

  // Parses the whole text; false with `error` set when any entry is malformed.
  static bool Parse(const std::string& text, SimConfig& out, std::string& error);
};

}  // namespace kxsim

#endif
