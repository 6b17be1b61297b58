// What the simulated module (device 0 of type 13) answers for a time base,
// and the geometry the acquisition cycle derives from it: the tests and
// benchmarks that need real geometries ask the module itself.
#ifndef ACQUISITION_TESTS_SUPPORT_MODULEGEOMETRY_H
#define ACQUISITION_TESTS_SUPPORT_MODULEGEOMETRY_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "acquisition/CAcquisitionCycle.h"
#include "acquisition/CScaleTable.h"
#include "acquisition/DeviceParamBlock.h"
#include "acquisition/ITickHooks.h"
#include "acquisition/RunFlags.h"
#include "acquisition/SampleBuffers.h"
#include "acquisition/ScopeSettings.h"
#include "acquisition/SweepGeometry.h"
#include "kxadc/kxadc.h"
#include "RecordingPlotra.h"

namespace velmora::testing {

// Packets per frame, valid samples per packet and the window the module
// picks for the window of ten divisions plus the program's 15 % margin.
struct ModuleGeometry {
  int packets = 0, valid = 0;
  float window = 0;
};

inline ModuleGeometry AskModule(float secondsPerDiv) {
  ModuleGeometry g;
  DeviceParamBlock p;
  if (KxOpen(13, 0) != 0 || KxGetData(13, 0, p.data()) != 0) return g;
  p.SetWindowSeconds(secondsPerDiv * 1.15f * 10.0f);
  if (KxPutInfo(13, 0, p.data()) == 0 && KxGetInfo(13, 0, p.data()) == 0) {
    g.packets = p.PacketsPerFrame();
    g.valid = p.ValidPerPacket();
    g.window = p.WindowSeconds();
  }
  KxClose(13, 0);
  return g;
}

// The sweep geometry the device layer takes from the module's answer (the
// frame count as the cycle picks it); ApplyTimebase derives the rest.
inline void TakeModuleGeometry(const ModuleGeometry& m, SweepGeometry& g) {
  g.packetsPerFrame = m.packets;
  g.validPerPacket = m.valid;
  g.windowSeconds = m.window;
  g.frameLength = m.packets * m.valid;
  g.blockSize = m.packets * kPacketSamples;
  g.secondsPerPoint = m.window / std::max(g.frameLength, 1);
  g.frameCount = g.secondsPerPoint < kMultiFrameSecondsPerPoint ? 10 : 1;
}

// A ring of interleaved channel 1 / channel 2 codes in which every block holds
// the same frame: one and a half periods of a sine (channel 1) and a cosine
// (channel 2) plus seeded noise, as a triggered module delivers them.
inline void FillTriggeredRing(std::vector<int16_t>& ring, const SweepGeometry& g) {
  std::mt19937 gen(7);
  std::normal_distribution<double> noise(0.0, 40.0);
  const int block = std::max(g.blockSize, 1);
  const int frame = std::max(g.frameLength, 1);
  for (size_t i = 0; i < ring.size() / 2; ++i) {
    const int inBlock = static_cast<int>(i % static_cast<size_t>(block));
    const int point = (inBlock / kPacketSamples) * g.validPerPacket + inBlock % kPacketSamples;
    const double x = 2 * M_PI * 1.5 * point / frame;
    ring[2 * i] = static_cast<int16_t>(8000 * std::sin(x) + noise(gen));
    ring[2 * i + 1] = static_cast<int16_t>(6000 * std::cos(x) + noise(gen));
  }
}

// The whole sweep geometry of one time base and interpolation, as the cycle
// derives it after the module answered; empty when the module did not.
inline SweepGeometry GeometryAt(const CScaleTable& seconds, int index, int interpolation) {
  SweepGeometry g;
  const ModuleGeometry m = AskModule(seconds.ValueAtIndex(index));
  g.packetsPerFrame = m.packets;
  g.validPerPacket = m.valid;
  g.windowSeconds = m.window;
  g.frameLength = g.packetsPerFrame * g.validPerPacket;
  g.blockSize = g.packetsPerFrame * kPacketSamples;
  if (g.frameLength <= 0) return g;
  ScopeSettings s;
  s.secondsPerDivIndex = index;
  s.interpolation = interpolation;
  SampleBuffers b;
  RunFlags f;
  CDeviceInfo d;
  ITickHooks h;
  RecordingPlotra display;
  CAcquisitionCycle cycle(s, g, b, f, d, seconds, display, h);
  cycle.ApplyTimebase();
  return g;
}

} // namespace velmora::testing

#endif
