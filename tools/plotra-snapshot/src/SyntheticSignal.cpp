/*
 * Parses a signal description into a SignalShape and computes its frames point by point.
 * ParseSignal checks channel, kind and parameters; the shape then feeds a SyntheticSignal, whose
 * Frame is called once per frame. The random generator lives on between calls, so noise and jitter
 * depend on the order of the calls, while the phase depends on the frame number alone.
 */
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

bool ParseSignal(const std::string& text, SignalShape* out, std::string* error) {
  // Filled locally and copied to the result only at the end, so a failed parse leaves the caller's
  // shape as it was.
  SignalShape shape;
  const size_t colon = text.find(':');
  long channel = 0;
  if (colon == std::string::npos || !ToInt(text.substr(0, colon), 0, 32767, &channel)) {
    *error = "a signal starts with its channel index and a colon, e.g. 0:sine";
    return false;
  }
  shape.channel = static_cast<int>(channel);
  std::stringstream rest(text.substr(colon + 1));
  std::string item;
  bool first = true;
  // The first item is the kind and the rest are parameters. For "0:" the loop never runs, and
  // first is still true after it.
  while (std::getline(rest, item, ',')) {
    if (first) {
      first = false;
      if (item != "sine" && item != "square" && item != "noise") {
        *error = "unknown signal kind '" + item + "' (sine, square, noise)";
        return false;
      }
      shape.kind = item;
      continue;
    }
    const size_t eq = item.find('=');
    const std::string key = item.substr(0, eq);
    // A missing = gives an empty value, which both converters refuse. An unknown key leaves ok
    // false and ends in the same message.
    const std::string value = eq == std::string::npos ? std::string() : item.substr(eq + 1);
    bool ok = false;
    long n = 0;
    if (key == "points") {
      ok = ToInt(value, 2, 100000, &n);
      shape.points = static_cast<int>(n);
    } else if (key == "seed") {
      ok = ToInt(value, 0, 2147483647, &n);
      shape.seed = static_cast<uint32_t>(n);
    } else if (key == "amp") {
      ok = ToDouble(value, &shape.amplitude);
    } else if (key == "periods") {
      ok = ToDouble(value, &shape.periods);
    } else if (key == "zero") {
      ok = ToDouble(value, &shape.zero);
    } else if (key == "phase") {
      ok = ToDouble(value, &shape.phase);
    } else if (key == "drift") {
      ok = ToDouble(value, &shape.drift);
    } else if (key == "jitter") {
      ok = ToDouble(value, &shape.jitter);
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
  *out = shape;
  return true;
}

void SyntheticSignal::Frame(int frame, int points, std::vector<double>* out) {
  out->assign(static_cast<size_t>(points > 0 ? points : 0), 0.0);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  const double kTwoPi = 6.283185307179586;
  const double phase = shape_.phase + shape_.drift * frame;
  for (int k = 0; k < points; ++k) {
    // The last point lies at t = 1, so both ends of the frame are included; a single point gets t
    // = 0 instead of a division by zero.
    const double t = points > 1 ? static_cast<double>(k) / (points - 1) : 0.0;
    const double cycle = t * shape_.periods + phase;
    double v = 0.0;
    if (shape_.kind == "sine") {
      v = std::sin(kTwoPi * cycle);
    } else if (shape_.kind == "square") {
      // Subtracting the floor gives a fraction from 0 up to 1 for negative cycles too: -0.25 gives
      // 0.75, the low half.
      v = cycle - std::floor(cycle) < 0.5 ? 1.0 : -1.0;
    } else {
      v = unit(rng_);
    }
    // The values swing around 0; shape_.zero is not added here, since the caller passes it to the
    // control through SetChannelPos.
    v *= shape_.amplitude;
    if (shape_.jitter != 0.0 && shape_.kind != "noise") v += shape_.jitter * unit(rng_);
    (*out)[static_cast<size_t>(k)] = v;
  }
}

}  // namespace snapshot
