/*
 * Turns a text of key=value entries into a SimConfig. Parse cuts the text into entries and hands
 * each to ParseEntry, which picks a parser by key and sends keys it does not know to
 * ParseChannelKey. Results gather in a local SimConfig that starts from the defaults, and the
 * caller's object is assigned only after the last entry has passed. A refused entry yields a `why`
 * text, which Parse joins with the line number.
 */
#include "SimConfig.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace kxsim {
namespace {

// Indexed by KxFunction, so the order must follow the enum. The static_assert catches a missing
// name but not two swapped ones, which would tie a fail= rule to the wrong function.
const char* const kFunctionNames[] = {
    "KxOpen", "KxClose", "KxGetSerialNumberDSP", "KxExclusive2Open", "KxExclusive2Close",
    "KxSetBufferSizeADC", "KxGetBufferADC", "KxRemBufferADC", "KxGetData", "KxPutInfo",
    "KxGetInfo", "KxGetPointerADC", "KxStartADC", "KxStopADC"};
static_assert(sizeof(kFunctionNames) / sizeof(kFunctionNames[0]) ==
                  static_cast<size_t>(KxFunction::Count),
              "one name per function");

// Device numbers beyond this are refused so a typo cannot ask for a huge table.
constexpr long kMaxDeviceNumber = 1023;

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// Accepts only one whole decimal number within min..max: `*end` must be the terminator, so "12x"
// and "0x10" are refused. `out` is written only on success.
bool ParseInteger(const std::string& text, long long min, long long max, long long& out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < min || v > max) return false;
  out = v;
  return true;
}

// strtoull takes a minus sign and negates modulo 2^64, so "-1" would come out as
// 18446744073709551615; signs are refused before the call.
bool ParseUnsigned64(const std::string& text, uint64_t& out) {
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  errno = 0;
  char* end = nullptr;
  unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0') return false;
  out = v;
  return true;
}

bool ParseReal(const std::string& text, double& out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // strtod reads "inf" and "nan" without setting errno, so finiteness needs its own test.
  if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// The list replaces the default {0} instead of adding to it, and an empty value means no devices.
// Repeated numbers collapse in the set; an empty item, as in "0,,2", fails in ParseInteger.
bool ParseDeviceList(const std::string& value, std::set<int>& out) {
  out.clear();
  if (value.empty()) return true;
  size_t start = 0;
  while (true) {
    size_t comma = value.find(',', start);
    std::string item = Trim(value.substr(start, comma == std::string::npos ? std::string::npos
                                                                           : comma - start));
    long long n = 0;
    if (!ParseInteger(item, 0, kMaxDeviceNumber, n)) return false;
    out.insert(static_cast<int>(n));
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

// "KxStartADC@3:1" gives function StartADC, fromCall 3 and device 1. Without the colon, device
// stays -1 and the rule covers every device. Calls count from 1, so "@0" is refused.
bool ParseFault(const std::string& value, FaultRule& rule) {
  size_t at = value.find('@');
  if (at == std::string::npos) return false;
  std::string name = Trim(value.substr(0, at));
  std::string rest = Trim(value.substr(at + 1));
  bool found = false;
  for (size_t i = 0; i < static_cast<size_t>(KxFunction::Count); ++i) {
    if (name == kFunctionNames[i]) {
      rule.function = static_cast<KxFunction>(i);
      found = true;
    }
  }
  if (!found) return false;
  std::string count = rest;
  rule.device = -1;
  size_t colon = rest.find(':');
  if (colon != std::string::npos) {
    count = Trim(rest.substr(0, colon));
    long long device = 0;
    if (!ParseInteger(Trim(rest.substr(colon + 1)), 0, kMaxDeviceNumber, device)) return false;
    rule.device = static_cast<int>(device);
  }
  long long n = 0;
  if (!ParseInteger(count, 1, INT64_MAX, n)) return false;
  rule.fromCall = static_cast<uint64_t>(n);
  return true;
}

bool ParseWave(const std::string& value, Waveform& wave) {
  if (value == "sine") wave = Waveform::Sine;
  else if (value == "square") wave = Waveform::Square;
  else if (value == "triangle") wave = Waveform::Triangle;
  else if (value == "noise") wave = Waveform::Noise;
  else return false;
  return true;
}

// `channels` must hold two elements: '1' and '2' map to indexes 0 and 1. The size test comes first
// so that key[2] and key[3] exist and the field name is not empty.
bool ParseChannelKey(const std::string& key, const std::string& value, SignalConfig* channels,
                     std::string& why) {
  // key is "chK.field"
  if (key.size() < 5 || key.compare(0, 2, "ch") != 0 || key[3] != '.' ||
      (key[2] != '1' && key[2] != '2')) {
    why = "unknown key";
    return false;
  }
  SignalConfig& ch = channels[key[2] - '1'];
  std::string field = key.substr(4);
  double v = 0;
  if (field == "wave") {
    if (!ParseWave(value, ch.wave)) {
      why = "wave must be sine, square, triangle or noise";
      return false;
    }
    return true;
  }
  if (!ParseReal(value, v)) {
    why = "not a finite number";
    return false;
  }
  // Bounds keep the phase arithmetic exact for days of running.
  if (field == "phase") {
    if (std::fabs(v) > 1e6) {
      why = "phase beyond +-1e6 degrees";
      return false;
    }
    ch.phaseDegrees = v;
    return true;
  }
  if (std::fabs(v) > (field == "freq" ? 1e9 : 1e4)) {
    why = field == "freq" ? "frequency above 1 GHz" : "beyond +-1e4 volts";
    return false;
  }
  // An offset may be negative, so it is stored before the sign check that the remaining fields
  // must pass.
  if (field == "offset") {
    ch.offset = v;
    return true;
  }
  if (v < 0) {
    why = "must not be negative";
    return false;
  }
  if (field == "freq") ch.frequency = v;
  else if (field == "amp") ch.amplitude = v;
  else if (field == "noise") ch.noiseRms = v;
  else {
    why = "unknown key";
    return false;
  }
  return true;
}

bool ParseEntry(const std::string& entry, SimConfig& cfg, std::string& why) {
  size_t eq = entry.find('=');
  if (eq == std::string::npos) {
    why = "expected key=value";
    return false;
  }
  std::string key = Trim(entry.substr(0, eq));
  std::string value = Trim(entry.substr(eq + 1));
  if (key == "devices") {
    if (!ParseDeviceList(value, cfg.devices)) {
      why = "expected a comma list of device numbers 0.." + std::to_string(kMaxDeviceNumber);
      return false;
    }
    return true;
  }
  // The number need not be in the device list, whatever the order of the entries. A repeated key
  // overwrites the earlier serial, while each fail= entry adds another rule.
  if (key.compare(0, 7, "serial.") == 0) {
    long long n = 0, serial = 0;
    if (!ParseInteger(key.substr(7), 0, kMaxDeviceNumber, n) ||
        !ParseInteger(value, 0, UINT32_MAX, serial)) {
      why = "expected serial.N=decimal serial";
      return false;
    }
    cfg.serials[static_cast<int>(n)] = static_cast<uint32_t>(serial);
    return true;
  }
  if (key == "seed") {
    if (!ParseUnsigned64(value, cfg.seed)) {
      why = "expected an unsigned seed";
      return false;
    }
    return true;
  }
  if (key == "fail") {
    FaultRule rule;
    if (!ParseFault(value, rule)) {
      why = "expected fail=KxFunction@N or fail=KxFunction@N:device";
      return false;
    }
    cfg.faults.push_back(rule);
    return true;
  }
  return ParseChannelKey(key, value, cfg.channels, why);
}

}  // namespace

const char* KxFunctionName(KxFunction function) {
  return kFunctionNames[static_cast<size_t>(function)];
}

SimConfig::SimConfig() {
  channels[0].wave = Waveform::Sine;
  channels[0].frequency = 1000.0;
  channels[0].amplitude = 1.0;
  channels[1].wave = Waveform::Square;
  channels[1].frequency = 1000.0;
  channels[1].amplitude = 0.5;
}

// A device without a configured serial gets 1000 plus its number, for example 1003 for device 3,
// so default serials differ between devices.
uint32_t SimConfig::SerialOf(int number) const {
  auto it = serials.find(number);
  return it != serials.end() ? it->second : 1000u + static_cast<uint32_t>(number);
}

bool SimConfig::Parse(const std::string& text, SimConfig& out, std::string& error) {
  SimConfig cfg;
  size_t line = 1;
  size_t pos = 0;
  // pos equals text.size() for an empty text or after a trailing separator; that pass sees an
  // empty entry and ends the loop.
  while (pos <= text.size()) {
    size_t end = text.find_first_of("\n;#", pos);
    std::string entry = Trim(text.substr(pos, end == std::string::npos ? std::string::npos
                                                                       : end - pos));
    std::string why;
    if (!entry.empty() && !ParseEntry(entry, cfg, why)) {
      error = "line " + std::to_string(line) + ": '" + entry + "': " + why;
      return false;
    }
    if (end == std::string::npos) break;
    if (text[end] == '#') {
      end = text.find('\n', end);  // a comment runs to the end of its line
      if (end == std::string::npos) break;
    }
    if (text[end] == '\n') ++line;
    pos = end + 1;
  }
  out = cfg;
  error.clear();
  return true;
}

}  // namespace kxsim
