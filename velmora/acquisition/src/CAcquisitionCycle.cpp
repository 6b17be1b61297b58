#include "acquisition/CAcquisitionCycle.h"

#include <algorithm>
#include <cmath>

#include <kxadc/kxadc.h>

#include "acquisition/DisplayTextFields.h"
#include "acquisition/ScopeConstants.h"
#include "acquisition/TriggerSearch.h"

namespace velmora {

namespace {

int NextPowerOfTwo(int r) {
  int p = 1;
  while (p < r) p <<= 1;
  return p;
}

int ToPoints(double x, int limit) {
  if (!(x > 0.0)) return 0;  // also NaN
  return x >= limit ? limit : static_cast<int>(x);
}

}  // namespace

CAcquisitionCycle::CAcquisitionCycle(ScopeSettings& settings, SweepGeometry& geometry,
                                     SampleBuffers& buffers, RunFlags& flags, CDeviceInfo& device,
                                     const CScaleTable& secondsPerDiv, plotra::_DPlotra& display,
                                     ITickHooks& hooks)
    : settings_(settings),
      geometry_(geometry),
      buffers_(buffers),
      flags_(flags),
      device_(device),
      secondsPerDiv_(secondsPerDiv),
      display_(display),
      hooks_(hooks),
      readPointer_(KxGetPointerADC) {}

int CAcquisitionCycle::BlockSamples() const {
  return flags_.rollMode ? kPacketSamples : geometry_.blockSize;
}

void CAcquisitionCycle::TickAcquire() {
  bool readAny = false;
  buffers_.rolling = flags_.rollMode;
  if (!flags_.deviceOpen || !settings_.running) failedPositionReads_ = 0;
  if (flags_.deviceOpen && settings_.running) {
    readAny = ReadBlocks();
    if (readAny) {
      if (!flags_.rollMode) ProcessFrames();
      buffers_.holdsSamples = true;
      ComputeMath();
      if (geometry_.interpFactor > 1 && !flags_.rollMode) geometry_.windowStart = SoftTrigger();
      if (flags_.remoteMode) hooks_.ExportWaveform();
    }
  }

  ShowWaiting(settings_.running && !flags_.rollMode && settings_.triggerMode == TriggerNormal &&
              !buffers_.holdsSamples);

  if (settings_.running || flags_.forceRedraw) {
    FeedDisplay();
    if (!settings_.running) {
      // A stopped afterglow display is filled with the same picture.
      for (int i = 1; i < geometry_.glowGraphs; ++i) FeedDisplay();
    }
    flags_.forceRedraw = false;
  }

  if (flags_.dataReady) {
    for (int i = 0; i < kExportValueCount; ++i) buffers_.exportValues[i] = hooks_.MeasureField(i);
    if (flags_.remoteMode) hooks_.SendMeasurements(buffers_.exportValues);
  }

  if (settings_.running && settings_.spectrumOn) hooks_.UpdateSpectrum();
}

void CAcquisitionCycle::ShowWaiting(bool waiting) {
  if (waiting == waitingShown_) return;
  waitingShown_ = waiting;
  display_.SetTextFieldVisible(kWaitingField, waiting ? 1 : 0);
}

bool CAcquisitionCycle::ReadBlocks() {
  lastTickBlocks_ = 0;
  int32_t p = 0;
  if (readPointer_(device_.type, device_.number, &p) != 0) {
    if (++failedPositionReads_ >= kLostPositionTicks) {
      failedPositionReads_ = 0;
      hooks_.ReadPositionLost();
    }
    return false;
  }
  failedPositionReads_ = 0;
  const int b = BlockSamples();
  if (b <= 0 || device_.ringSize <= 0 || device_.ringBuffer == nullptr) return false;
  if (!flags_.rollMode && !FramesReady()) return false;

  int64_t available = static_cast<int64_t>(p) - device_.readPosition;
  while (available < 0) available += device_.ringSize;
  const int blocks = static_cast<int>(std::floor(static_cast<double>(available) / (2.0 * b)));
  if (blocks <= 0) return false;

  // Outside roll mode block k lands in frame slot (frameIndex + k) mod N, so
  // only the last N blocks of the tick survive it: the earlier ones would be
  // overwritten before anything reads them, and are skipped (their positions
  // still advance). In roll mode every block is appended and kept.
  const int firstKept = flags_.rollMode ? 0 : std::max(blocks - geometry_.frameCount, 0);
  for (int k = 0; k < blocks; ++k) {
    if (k >= firstKept) {
      CopyBlock(kChannel1, b);
      CopyBlock(kChannel2, b);
    }
    flags_.dataReady = true;
    if (++buffers_.frameIndex >= geometry_.frameCount) buffers_.frameIndex = 0;
    device_.readPosition += 2 * b;
    while (device_.readPosition >= device_.ringSize) device_.readPosition -= device_.ringSize;
    if (flags_.rollMode) {
      const int appended = (b / kPacketSamples) * geometry_.validPerPacket;
      device_.writePosition += appended;
      while (device_.writePosition >= geometry_.interpFrameLength)
        device_.writePosition -= geometry_.interpFrameLength;
      if (device_.writePosition < 0) device_.writePosition = 0;
      buffers_.rollFilled = std::min(buffers_.rollFilled + appended, std::max(geometry_.interpFrameLength, 0));
      buffers_.rollEnd = device_.writePosition;
    }
  }
  lastTickBlocks_ = blocks;
  return true;
}

bool CAcquisitionCycle::FramesReady() const {
  // The frames exist once the time base has been applied after a restart.
  const int n = geometry_.frameCount;
  for (int ch = kChannel1; ch <= kChannel2; ++ch) {
    const auto& frames = buffers_.rawFrames[ch];
    if (static_cast<int>(frames.size()) < n || n <= 0) return false;
    for (int i = 0; i < n; ++i)
      if (static_cast<int>(frames[i].size()) < geometry_.frameLength) return false;
  }
  return buffers_.frameIndex >= 0 && buffers_.frameIndex < n;
}

void CAcquisitionCycle::CopyBlock(int ch, int b) {
  const int ringSize = device_.ringSize;
  const int16_t* ring = device_.ringBuffer;
  const int frameLength = geometry_.frameLength;
  const int valid = geometry_.validPerPacket;
  if (ring == nullptr || ringSize <= 0 || frameLength <= 0) return;

  std::vector<double>* destination;
  if (flags_.rollMode) {
    destination = &buffers_.display[ch];
  } else {
    auto& frames = buffers_.rawFrames[ch];
    if (buffers_.frameIndex < 0 || buffers_.frameIndex >= static_cast<int>(frames.size())) return;
    destination = &frames[buffers_.frameIndex];
  }
  // Never write past the buffer, whatever the geometry says.
  const int limit = std::min<int>(frameLength, static_cast<int>(destination->size()));
  if (limit <= 0) return;
  double* out = destination->data();
  const double scale = buffers_.scale[ch];

  int s = device_.readPosition + ch - 1;
  while (s >= ringSize) s -= ringSize;
  int d = std::max(device_.writePosition, 0);
  if (flags_.rollMode && d >= frameLength) d = 0;
  int g = 0;
  for (int i = 0; i < b; ++i) {
    if (d >= limit) d = 0;
    if (g < valid) out[d++] = ring[s] * scale;
    s += 2;
    if (s >= ringSize) s -= ringSize;
    if (++g == kPacketSamples) g = 0;
  }
}

void CAcquisitionCycle::ProcessFrames() {
  const int n = geometry_.frameCount;
  const double delay = display_.get_DelayPos();
  const int start = static_cast<int>(geometry_.screenPoints * delay + geometry_.centreStart);
  const int window = n * geometry_.interpFactor * 3;
  const double level = settings_.triggerLevel / 10.0;
  const auto kind = static_cast<Interpolation>(settings_.interpolation);
  for (int ch = kChannel1; ch <= kChannel2; ++ch) {
    auto& raw = buffers_.rawFrames[ch];
    auto& interp = buffers_.interpFrames[ch];
    const int frames = std::min<int>({n, static_cast<int>(raw.size()), static_cast<int>(interp.size())});
    for (int i = 0; i < frames; ++i)
      interpolator_.InterpolateFrame(raw[i], interp[i], geometry_.interpFactor, kind);
  }
  const int frames = std::min<int>({n, static_cast<int>(buffers_.interpFrames[kChannel1].size()),
                                     static_cast<int>(buffers_.interpFrames[kChannel2].size())});
  if (frames <= 0) return;
  if (frames == 1) {
    for (int ch = kChannel1; ch <= kChannel2; ++ch)
      combiner_.CombineFrames(buffers_.interpFrames[ch], 1, buffers_.display[ch], start, level,
                              settings_.triggerSlope, window);
    return;
  }
  // One shift per frame, found on the trigger source, for both channels:
  // aligning each channel on its own crossings would slide channel 2 onto
  // channel 1's trigger point and lose the time between them.
  const int k = TriggerSourceChannel(settings_);
  if (IsInputChannel(k)) {
    const DisplayedTrigger t =
        DisplayedTriggerFor(settings_.triggerLevel, settings_.triggerSlope, settings_.inverted[k] != 0);
    combiner_.AlignFrames(buffers_.interpFrames[k], frames, start, t.level, t.slope, window);
  } else {
    combiner_.UseNewestOnly(frames);
  }
  for (int ch = kChannel1; ch <= kChannel2; ++ch)
    combiner_.AverageAligned(buffers_.interpFrames[ch], frames, buffers_.display[ch]);
}

void CAcquisitionCycle::ComputeMath() {
  auto& math = buffers_.display[kMathChannel];
  const auto& a = buffers_.display[kChannel1];
  const auto& b = buffers_.display[kChannel2];
  const size_t n = std::min({math.size(), a.size(), b.size(),
                             static_cast<size_t>(std::max(geometry_.interpFrameLength, 0))});
  switch (settings_.mathOperation) {
    case MathDiff12:
      for (size_t i = 0; i < n; ++i) math[i] = a[i] - b[i];
      break;
    case MathDiff21:
      for (size_t i = 0; i < n; ++i) math[i] = b[i] - a[i];
      break;
    default:
      for (size_t i = 0; i < n; ++i) math[i] = a[i] + b[i];
      break;
  }
}

int CAcquisitionCycle::SoftTrigger() {
  const int k = TriggerSourceChannel(settings_);
  SoftTriggerInput in;
  in.screenPoints = geometry_.screenPoints;
  in.centreStart = geometry_.centreStart;
  in.interpFrameLength = geometry_.interpFrameLength;
  in.frameCount = geometry_.frameCount;
  in.interpFactor = geometry_.interpFactor;
  in.delayPos = display_.get_DelayPos();
  in.triggerLevel = settings_.triggerLevel;
  in.triggerSlope = settings_.triggerSlope;
  ConstSamples source;
  if (k >= 0) {
    in.sourceInverted = settings_.inverted[k] != 0;
    source = ConstSamples(buffers_.display[k]);
  }
  return velmora::SoftTrigger(source, in);
}

void CAcquisitionCycle::FeedDisplay() {
  const int screenPoints = geometry_.screenPoints;
  for (int k = kMathChannel; k <= kChannel2; ++k) {
    if (!settings_.channelOn[k]) continue;
    auto& buffer = buffers_.display[k];
    if (flags_.rollMode) {
      const int length = static_cast<int>(buffer.size());
      if (length <= 0 || screenPoints > length) continue;
      int c = geometry_.interpFrameLength > 0 ? device_.writePosition % geometry_.interpFrameLength : 0;
      if (c < 0) c = 0;
      // The newest screenPoints of the whole ring, the newest at the right edge.
      display_.PutPointsChannelCyc(k, buffer.data(), length, (c % length + length - screenPoints) % length);
    } else {
      const int start = geometry_.windowStart;
      // The control reads screenPoints values from the window start.
      if (start < 0 || screenPoints <= 0 ||
          static_cast<size_t>(start) + screenPoints > buffer.size())
        continue;
      display_.PutPointsChannel(k, buffer.data() + start);
    }
  }
  display_.Refresh();
}

void CAcquisitionCycle::CentreWindow() {
  // The middle of the screen on the middle of the window, where the module
  // puts the trigger: the window is frameLength raw spacings long, so its
  // middle is point frameLength × L / 2 of the interpolated frame, and the
  // screen's is point (screenPoints − 1) / 2.
  const double middle = 0.5 * geometry_.frameLength * geometry_.interpFactor -
                        0.5 * (geometry_.screenPoints - 1);
  const int latest = std::max(geometry_.interpFrameLength - geometry_.screenPoints, 0);
  geometry_.centreStart = std::clamp(static_cast<int>(std::lround(middle)), 0, latest);
  geometry_.windowStart = geometry_.centreStart;
}

void CAcquisitionCycle::ApplyTimebase() {
  const float s = secondsPerDiv_.ValueAtIndex(settings_.secondsPerDivIndex);
  const float span = s * 10.0f;
  const int frameLength = std::max(geometry_.frameLength, 1);
  const double perWindow =
      geometry_.windowSeconds > 0.0f ? static_cast<double>(span / geometry_.windowSeconds) : 1.0;

  // A hair of tolerance: in single precision 10 of 11.5 divisions of 1150
  // points come out as 999.99994, which would ask for twice the interpolation
  // (and work) that 1000 points need.
  int screenPoints = ToPoints(perWindow * frameLength * (1.0 + 1e-6), frameLength);
  int factor = 1;
  const auto kind = settings_.interpolation;
  if (screenPoints < geometry_.minScreenPoints && kind != InterpolationNone) {
    const int r = static_cast<int>(std::ceil(static_cast<double>(geometry_.minScreenPoints) /
                                             std::max(screenPoints, 1)));
    factor = kind == InterpolationSinX ? NextPowerOfTwo(r) : r;
  }
  geometry_.interpFactor = factor;
  geometry_.interpFrameLength = factor * (frameLength - 1) + 1;
  // The display spreads its points from edge to edge, so the ten divisions
  // hold screenPoints − 1 spacings of windowSeconds / (frameLength × L): the
  // interpolated frame's L (n − 1) + 1 points cover only (n − 1) / n of the
  // window, and counting them as the whole window stretched a fast time base
  // by up to 10 %.
  const double spacings = perWindow * frameLength * factor * (1.0 + 1e-6);
  geometry_.screenPoints = ToPoints(spacings + 1.0, geometry_.interpFrameLength);
  CentreWindow();

  display_.put_NumPoints(geometry_.screenPoints);
  display_.put_IndFirstVisible(0);
  display_.put_NumPointsVisible(geometry_.screenPoints);

  const size_t interpLength = static_cast<size_t>(geometry_.interpFrameLength);
  for (auto& d : buffers_.display) d.assign(interpLength, 0.0);
  buffers_.holdsSamples = false;
  buffers_.rolling = flags_.rollMode;
  buffers_.rollEnd = 0;
  buffers_.rollFilled = 0;
  hooks_.ResizeSpectrumBuffers();
  const int n = std::max(geometry_.frameCount, 1);
  for (int ch = kChannel1; ch <= kChannel2; ++ch) {
    buffers_.rawFrames[ch].assign(n, std::vector<double>(frameLength, 0.0));
    buffers_.interpFrames[ch].assign(n, std::vector<double>(interpLength, 0.0));
  }
  if (buffers_.frameIndex >= n) buffers_.frameIndex = 0;
  if (flags_.remoteMode) buffers_.exportWaveform.assign(2 * static_cast<size_t>(geometry_.screenPoints), 0.0f);
}

}  // namespace velmora
