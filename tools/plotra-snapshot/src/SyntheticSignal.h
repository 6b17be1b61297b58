#pragma once
// Synthetic frames for a channel of the display: sine, square or noise, in
// world units (the plot is 1 high), around the channel's zero level.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace snapshot {

struct SignalShape {
  int channel = 0;
  std::string kind = "sine";  // sine, square, noise
  int points = 0;             // 0: the control's NumPoints
  double amplitude = 0.3;     // peak, world units
  double periods = 2.0;       // across the frame
  double zero = 0.5;          // the channel's zero level (SetChannelPos)
  double phase = 0.0;         // in periods
  double drift = 0.0;         // phase added per frame, in periods
  double jitter = 0.0;        // noise added to sine and square, peak
  uint32_t seed = 1;
};

// "1:sine,amp=0.2,periods=3" -> shape; false with a message on bad input.
bool ParseSignal(const std::string& text, SignalShape* out, std::string* error);

class SyntheticSignal {
public:
  explicit SyntheticSignal(const SignalShape& shape) : shape_(shape), rng_(shape.seed) {}
  // Frame number `frame` of `points` values.
  void Frame(int frame, int points, std::vector<double>* out);

private:
  SignalShape shape_;
  std::mt19937 rng_;
};

}  // namespace snapshot
