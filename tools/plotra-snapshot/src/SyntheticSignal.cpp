#include "SyntheticSignal.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace snapshot {

namespace {

bool ToDouble(const std::string& s, double* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(s.c_str(), &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

bool ToInt(const std::string& s, long min, long max, long* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < min || v > max) return false;
  *out = v;
  return true;
}

}  // namespace

bool ParseSignal(const std::string& text, SignalSpec* out, std::string* error) {
  SignalSpec spec;
  const size_t colon = text.find(':');
  long channel = 0;
  if (colon == std::string::npos || !ToInt(text.substr(0, colon), 0, 32767, &channel)) {
    *error = "a signal starts with its channel index and a colon, e.g. 0:sine";
    return false;
  }
  spec.channel = static_cast<int>(channel);
  std::stringstream rest(text.substr(colon + 1));
  std::string item;
  bool first = true;
  while (std::getline(rest, item, ',')) {
    if (first) {
      first = false;
      if (item != "sine" && item != "square" && item != "noise") {
        *error = "unknown signal kind '" + item + "' (sine, square, noise)";
        return false;
      }
      spec.kind = item;
      continue;
    }
    const size_t eq = item.find('=');
    const std::string key = item.substr(0, eq);
    const std::string value = eq == std::string::npos ? std::string() : item.substr(eq + 1);
    bool ok = false;
    long n = 0;
    if (key == "points") {
      ok = ToInt(value, 2, 100000, &n);
      spec.points = static_cast<int>(n);
    } else if (key == "seed") {
      ok = ToInt(value, 0, 2147483647, &n);
      spec.seed = static_cast<uint32_t>(n);
    } else if (key == "amp") {
      ok = ToDouble(value, &spec.amplitude);
    } else if (key == "periods") {
      ok = ToDouble(value, &spec.periods);
    } else if (key == "zero") {
      ok = ToDouble(value, &spec.zero);
    } else if (key == "phase") {
      ok = ToDouble(value, &spec.phase);
    } else if (key == "drift") {
      ok = ToDouble(value, &spec.drift);
    } else if (key == "jitter") {
      ok = ToDouble(value, &spec.jitter);
    }
    if (!ok) {
      *error = "bad signal parameter '" + item + "'";
      return false;
    }
  }
  if (first) {
    *error = "a signal needs a kind after the colon";
    return false;
  }
  *out = spec;
  return true;
}

void SyntheticSignal::Frame(int frame, int points, std::vector<double>* out) {
  out->assign(static_cast<size_t>(points > 0 ? points : 0), 0.0);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  const double kTwoPi = 6.283185307179586;
  const double phase = spec_.phase + spec_.drift * frame;
  for (int k = 0; k < points; ++k) {
    const double t = points > 1 ? static_cast<double>(k) / (points - 1) : 0.0;
    const double cycle = t * spec_.periods + phase;
    double v = 0.0;
    if (spec_.kind == "sine") {
      v = std::sin(kTwoPi * cycle);
    } else if (spec_.kind == "square") {
      v = cycle - std::floor(cycle) < 0.5 ? 1.0 : -1.0;
    } else {
      v = unit(rng_);
    }
    v *= spec_.amplitude;
    if (spec_.jitter != 0.0 && spec_.kind != "noise") v += spec_.jitter * unit(rng_);
    (*out)[static_cast<size_t>(k)] = v;
  }
}

}  // namespace snapshot
