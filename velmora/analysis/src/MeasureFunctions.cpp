/*
 * Measures a window of count samples from start on. Times are counted in points and multiplied by
 * dt, levels are multiplied by k. A window that does not fit, an unusable dt, a missing edge or a
 * result that is not finite gives an empty optional. Frequency, period and pulse widths take their
 * thresholds from the extremes of the window, while rise and fall time get top and base from the
 * caller.
 */
#include "analysis/MeasureFunctions.h"

#include <cmath>

#include <nsp/nsp.h>

namespace velmora {

namespace {

struct Extremes {
  double min, max;
};

// Reads the samples unchecked, so WindowFits has to come first.
Extremes ExtremesOf(ConstSamples b, int start, int count) {
  return {nspdMin(b.data() + start, count), nspdMax(b.data() + start, count)};
}

std::optional<double> Finite(double v) {
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

bool TimeUsable(double dt) { return std::isfinite(dt) && dt > 0.0; }

}  // namespace

// The sum is formed in 64 bits, since start + count could overflow an int and pass the test.
bool WindowFits(ConstSamples buffer, int start, int count) {
  return !buffer.empty() && start >= 0 && count > 0 &&
         static_cast<long long>(start) + count <= buffer.size();
}

// Finds rising edges with hysteresis. Extremes of 0 and 6 give thresholds of 2 and 4: an edge
// counts above 4, and the next one only after the signal has been below 2, so noise around the
// middle adds no edges.
RisingEdges FindRisingEdges(ConstSamples b, int start, int count) {
  RisingEdges e;
  if (!WindowFits(b, start, count)) return e;
  const Extremes x = ExtremesOf(b, start, count);
  const double h = (x.max - x.min) / 6.0;
  const double m = (x.max + x.min) * 0.5;
  const double upper = m + h;
  const double lower = m - h;
  // A record that starts between the thresholds is armed too, so its first rise is not lost.
  bool armed = b[start] <= upper;
  const int end = start + count;
  for (int i = start + 1; i < end; ++i) {
    const double v = b[i];
    if (armed && v > upper) {
      e.last = i;
      if (e.first == -1) e.first = i;
      ++e.periods;
      armed = false;
    }
    if (v < lower) armed = true;
  }
  return e;
}

std::optional<double> MeasureFrequencyOf(ConstSamples b, double dt, int start, int count) {
  if (!TimeUsable(dt)) return std::nullopt;
  const RisingEdges e = FindRisingEdges(b, start, count);
  if (e.periods <= 0) return std::nullopt;
  // 4 periods over 400 points at 1 µs give 10 kHz. A distance of 0 gives no finite value and is
  // dropped by Finite.
  return Finite(e.periods / ((e.last - e.first) * dt));
}

std::optional<double> MeasurePeriodOf(ConstSamples b, double dt, int start, int count) {
  if (!TimeUsable(dt)) return std::nullopt;
  const RisingEdges e = FindRisingEdges(b, start, count);
  if (e.periods <= 0) return std::nullopt;
  return Finite((e.last - e.first) * dt / e.periods);
}

std::optional<double> MeasureMeanOf(ConstSamples b, double k, int start, int count) {
  if (!WindowFits(b, start, count)) return std::nullopt;
  return Finite(nspdMean(b.data() + start, count) * k);
}

std::optional<double> MeasurePeakToPeakOf(ConstSamples b, double k, int start, int count) {
  if (!WindowFits(b, start, count)) return std::nullopt;
  const Extremes x = ExtremesOf(b, start, count);
  return Finite((x.max - x.min) * k);
}

// The standard deviation is taken about the mean, so an offset does not count: a steady 5 V reads
// 0.
std::optional<double> MeasureRmsOf(ConstSamples b, double k, int start, int count) {
  if (!WindowFits(b, start, count)) return std::nullopt;
  return Finite(nspdStdDev(b.data() + start, count) * k);
}

std::optional<double> MeasureMinimumOf(ConstSamples b, double k, int start, int count) {
  if (!WindowFits(b, start, count)) return std::nullopt;
  return Finite(nspdMin(b.data() + start, count) * k);
}

std::optional<double> MeasureMaximumOf(ConstSamples b, double k, int start, int count) {
  if (!WindowFits(b, start, count)) return std::nullopt;
  return Finite(nspdMax(b.data() + start, count) * k);
}

// Times the first complete pulse above two thirds of the range. State -1 waits out a pulse already
// under way at the start, 0 waits for the rise and 1 for the fall. A flat signal or an unfinished
// pulse gives nothing.
std::optional<double> MeasurePositiveWidthOf(ConstSamples b, double dt, int start, int count) {
  if (!TimeUsable(dt) || !WindowFits(b, start, count)) return std::nullopt;
  const Extremes x = ExtremesOf(b, start, count);
  const double t = x.min + 2.0 * (x.max - x.min) / 3.0;
  int state = b[start] < t ? 0 : -1;
  int rise = -1;
  const int end = start + count;
  for (int i = start + 1; i < end; ++i) {
    const double v = b[i];
    if (state == -1) {
      if (v < t) state = 0;
    } else if (state == 0) {
      // Counting starts at the point before the crossing: 0 0 3 3 3 0 has its threshold at 2, rise
      // becomes 1 and the fall is found at 5, which makes 4 dt.
      if (v > t) rise = i - 1, state = 1;
    } else if (v < t) {
      return Finite((i - rise) * dt);
    }
  }
  return std::nullopt;
}

// The mirror image of the positive width with the threshold at one third: 3 3 0 0 3 gives drop 1
// and an end at 4, so 3 dt.
std::optional<double> MeasureNegativeWidthOf(ConstSamples b, double dt, int start, int count) {
  if (!TimeUsable(dt) || !WindowFits(b, start, count)) return std::nullopt;
  const Extremes x = ExtremesOf(b, start, count);
  const double t = x.min + (x.max - x.min) / 3.0;
  int state = b[start] > t ? 0 : -1;
  int drop = -1;
  const int end = start + count;
  for (int i = start + 1; i < end; ++i) {
    const double v = b[i];
    if (state == -1) {
      if (v > t) state = 0;
    } else if (state == 0) {
      if (v < t) drop = i - 1, state = 1;
    } else if (v > t) {
      return Finite((i - drop) * dt);
    }
  }
  return std::nullopt;
}

// Times the first rise from 10 % to 90 % of the way from base to top. It needs a sample below 10 %
// first, so a record that starts within an edge waits for the next one.
std::optional<double> MeasureRiseTimeOf(ConstSamples b, double dt, int start, int count, double top,
                                        double base) {
  if (!TimeUsable(dt) || !WindowFits(b, start, count)) return std::nullopt;
  const double l10 = base + 0.1 * (top - base);
  const double l90 = base + 0.9 * (top - base);
  int state = b[start] < l10 ? 0 : -1;
  int a = -1;
  const int end = start + count;
  for (int i = start + 1; i < end; ++i) {
    const double v = b[i];
    if (state == 0 && v > l10) {
      a = i - 1;
      state = 1;
      // A step across both levels within one point reads 1 dt, the shortest time possible here.
      if (v > l90) return Finite((i - a) * dt);
    } else if (state == 1 && v > l90) {
      return Finite((i - a) * dt);
    }
    // Falling back below 10 % starts the search again, so a failed attempt does not lengthen the
    // result.
    if (v < l10) state = 0;
  }
  return std::nullopt;
}

// The same search downwards, armed by a sample above 90 %. With base 0 and top 10, the samples 10
// 5 0 leave at index 0, arrive at 2 and give 2 dt.
std::optional<double> MeasureFallTimeOf(ConstSamples b, double dt, int start, int count, double top,
                                        double base) {
  if (!TimeUsable(dt) || !WindowFits(b, start, count)) return std::nullopt;
  const double l10 = base + 0.1 * (top - base);
  const double l90 = base + 0.9 * (top - base);
  int state = b[start] > l90 ? 0 : -1;
  int a = -1;
  const int end = start + count;
  for (int i = start + 1; i < end; ++i) {
    const double v = b[i];
    if (state == 0 && v < l90) {
      a = i - 1;
      state = 1;
      if (v < l10) return Finite((i - a) * dt);
    } else if (state == 1 && v < l10) {
      return Finite((i - a) * dt);
    }
    // A return above 90 % arms again, so the time runs from the last departure before the signal
    // reaches 10 %.
    if (v > l90) state = 0;
  }
  return std::nullopt;
}

}  // namespace velmora
