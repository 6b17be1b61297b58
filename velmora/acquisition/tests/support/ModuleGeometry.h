// What the simulated module (device 0 of type 13) answers for a time base,
// and the geometry the acquisition cycle derives from it: the tests and
// benchmarks that need real geometries ask the module itself.
#ifndef ACQUISITION_TESTS_SUPPORT_MODULEGEOMETRY_H
#define ACQUISITION_TESTS_SUPPORT_MODULEGEOMETRY_H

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
