/*
 * Finds, opens, starts, restarts and closes the acquisition device through the Kx driver calls,
 * and holds the parameter record it is set up from. The Write methods only encode panel settings
 * into current_.params; RestartDevice sends that record to the driver and reads it back.
 * ConnectAtStartup has to succeed before RunPressed can start a run. Settings changed later raise
 * restartPending, which ApplyPendingRestart takes up.
 */
#include "acquisition/CDeviceAccess.h"

#include "acquisition/DeviceErrors.h"
#include "acquisition/ParamEncoding.h"
#include "kxadc/kxadc.h"

namespace velmora {

// The driver gets params.data() without a length, so the record must be exactly as large as the
// driver's own block.
static_assert(DeviceParamBlock::kSize == KXADC_PARAM_BLOCK_SIZE, "parameter record size");

CDeviceAccess::CDeviceAccess(ScopeSettings& settings, SweepGeometry& geometry,
                             SampleBuffers& buffers, RunFlags& flags, ui::CWnd& timerWindow,
                             IDeviceReporter& reporter, IRestartHooks& hooks)
    : settings_(settings), geometry_(geometry), buffers_(buffers), flags_(flags),
      timerWindow_(timerWindow), reporter_(reporter), hooks_(hooks) {}

// The index in devices_ is the device number, but serials_ is packed: if devices 0 and 2 answer,
// serials_[1] belongs to device 2. Each device is closed again once its serial number is read.
int CDeviceAccess::EnumerateDevices() {
  devices_.assign(kMaxDevices, CDeviceInfo());
  serials_.clear();
  for (int32_t n = 0; n < kMaxDevices; ++n) {
    if (KxOpen(kDeviceType, n) != 0)
      continue;
    CDeviceInfo& d = devices_[static_cast<size_t>(n)];
    d.type = kDeviceType;
    d.number = n;
    KxGetSerialNumberDSP(kDeviceType, n, &d.serial);
    KxClose(kDeviceType, n);
    serials_.push_back(std::to_string(d.serial));
  }
  return static_cast<int>(serials_.size());
}

// Takes the lowest-numbered device that EnumerateDevices found. With none found it returns -1 and
// leaves current_ unchanged.
int CDeviceAccess::ChooseDevice() {
  for (const CDeviceInfo& d : devices_) {
    if (d.type != kDeviceType)
      continue;
    current_.CopyIdentityFrom(d);
    return d.number;
  }
  return -1;
}

// Stops at the first step that fails, after reporting it. On success current_ holds the ring
// address and size, the parameter record and the read position; setting deviceOpen is left to the
// caller.
bool CDeviceAccess::OpenDevice() {
  const int32_t t = current_.type, n = current_.number;
  KxOpen(t, n); // result ignored: the exclusive opening decides
  if (KxExclusive2Open(t, n) != 0) {
    ReportDeviceError(DeviceErrorConnect);
    return false;
  }
  current_.ringSize = kRingSamples;
  if (KxSetBufferSizeADC(t, n, kRingSamples) != 0) {
    // Said like every other failed set-up, not a silent exit.
    ReportDeviceError(DeviceErrorConnect);
    return false;
  }
  // The size goes in by address, so the driver can replace the requested value; ReadGeometry
  // checks blocks against what is stored here.
  if (KxGetBufferADC(t, n, &current_.ringBuffer, &current_.ringSize) != 0) {
    ReportDeviceError(DeviceErrorConnect);
    return false;
  }
  // This overwrites the whole record, so panel fields must be written after opening, not before.
  if (KxGetData(t, n, current_.params.data()) != 0) {
    ReportDeviceError(DeviceErrorConnect);
    return false;
  }
  if (KxGetPointerADC(t, n, &current_.readPosition) != 0) {
    ReportDeviceError(DeviceErrorConnect);
    return false;
  }
  return true;
}

void CDeviceAccess::CloseDevice() {
  KxRemBufferADC(current_.type, current_.number, &current_.ringBuffer);
  KxExclusive2Close(current_.type, current_.number);
  // The ring is gone: keep no address into it.
  current_.ringBuffer = nullptr;
  current_.ringSize = 0;
  flags_.deviceOpen = false;
}

// Returns the first non-zero driver status, or 0. The result of the stop does not count, since it
// only makes sure that the start begins from a halted converter.
int CDeviceAccess::StartAcquisition() {
  timerWindow_.SetTimer(kSupervisionTimerId, kSupervisionPeriodMs);
  const int st = KxGetPointerADC(current_.type, current_.number, &current_.readPosition);
  if (st != 0)
    return st;
  KxStopADC(current_.type, current_.number);
  return KxStartADC(current_.type, current_.number);
}

// Checks first and writes afterwards, so a refused record leaves geometry_ as it was. Two whole
// blocks must fit into the ring, and the product is formed in 64 bits so that a large packet count
// cannot overflow.
bool CDeviceAccess::ReadGeometry() {
  const DeviceParamBlock& p = current_.params;
  const int32_t valid = p.ValidPerPacket();
  const int32_t packets = p.PacketsPerFrame();
  // A geometry the ring cannot carry would leave empty frames or blocks that
  // never complete; refuse it as a failed restart.
  if (valid < 1 || valid > kPacketSamples || packets < 1 ||
      int64_t{packets} * kPacketSamples * 2 >
          (current_.ringSize > 0 ? current_.ringSize : kRingSamples))
    return false;
  geometry_.windowSeconds = p.WindowSeconds();
  geometry_.validPerPacket = valid;
  geometry_.packetsPerFrame = packets;
  // A frame counts only valid samples, a block whole packets. With 100 valid samples in each of 4
  // packets a frame has 400 points, and a 2 s window gives 0.005 s per point.
  geometry_.frameLength = valid * packets;
  geometry_.secondsPerPoint =
      static_cast<double>(geometry_.windowSeconds / static_cast<float>(geometry_.frameLength));
  geometry_.blockSize = packets * kPacketSamples;
  geometry_.frameCount = geometry_.secondsPerPoint < kMultiFrameSecondsPerPoint ? 10 : 1;
  return true;
}

// When stopped, this only clears the afterglow and reports success; the record and geometryChanged
// wait for the next run. When running, the converter is stopped, given the record and started
// again from position zero.
bool CDeviceAccess::RestartDevice() {
  hooks_.ResetAfterGlow();
  if (!settings_.running)
    return true;
  const int32_t t = current_.type, n = current_.number;
  if (KxStopADC(t, n) != 0)
    return false;
  if (KxPutInfo(t, n, current_.params.data()) != 0)
    return false;
  // Reading back replaces the requested values with those the driver reports, and ReadGeometry
  // must work from these.
  if (KxGetInfo(t, n, current_.params.data()) != 0)
    return false;
  if (flags_.geometryChanged) {
    if (!ReadGeometry())
      return false;
    // Cleared only after the geometry was accepted, so a refused one is examined again at the next
    // restart.
    flags_.geometryChanged = false;
    hooks_.ApplyTimebase();
    hooks_.RederiveSpectrumScale();
  }
  current_.readPosition = 0;
  current_.writePosition = 0;
  buffers_.frameIndex = 0;
  hooks_.CentreWindow();
  return KxStartADC(t, n) == 0;
}

void CDeviceAccess::StopAcquisition() {
  timerWindow_.KillTimer(kSupervisionTimerId);
  KxStopADC(current_.type, current_.number);
}

void CDeviceAccess::ReportDeviceError(int code) {
  reporter_.ReleaseRun();
  ShowDeviceError(code);
}

// Shows the message without releasing the run, unlike ReportDeviceError.
void CDeviceAccess::ShowDeviceError(int code) {
  reporter_.ShowDeviceError(code, DeviceErrorText(code));
}

bool CDeviceAccess::ConnectAtStartup() {
  EnumerateDevices();
  ChooseDevice();
  if (current_.type < 1) {
    ShowDeviceError(DeviceErrorNotFound);
    return false;
  }
  if (!OpenDevice())
    return false;
  flags_.deviceOpen = true;
  // OpenDevice has filled the record from the driver; the panel settings now replace those fields,
  // and RestartDevice sends them.
  WriteAllPanelFields();
  return true;
}

int CDeviceAccess::RunPressed() {
  // Must be set before RestartDevice, which would otherwise return early without sending the
  // record.
  settings_.running = 1;
  if (StartAcquisition() != 0)
    return DeviceErrorStart;
  if (!RestartDevice())
    return DeviceErrorConnect;
  buffers_.ClearDisplay();
  flags_.restartPending = false;
  flags_.geometryChanged = false;
  return DeviceErrorNone;
}

void CDeviceAccess::RunReleased() {
  settings_.running = 0;
  StopAcquisition();
}

// Does nothing unless a restart is pending. A failed restart keeps the flag set, so the next call
// tries again.
bool CDeviceAccess::ApplyPendingRestart() {
  if (!flags_.restartPending)
    return true;
  WriteWindow();
  const bool ok = RestartDevice();
  buffers_.ClearDisplay();
  flags_.restartPending = !ok;
  if (!ok)
    ReportDeviceError(DeviceErrorData);
  return ok;
}

void CDeviceAccess::WriteAllPanelFields() {
  WriteTriggerDelay();
  WriteTriggerSource();
  WriteWindow();
  for (int ch : {kChannel1, kChannel2}) {
    WriteCoupling(ch);
    WriteInputRange(ch);
  }
  WriteTriggerSlope();
  WriteTriggerLevel();
  WriteAcquisitionMode();
  WriteAverages();
  WriteTriggerMode();
}

void CDeviceAccess::WriteTriggerDelay() {
  current_.params.SetTriggerDelay(
      EncodeTriggerDelay(settings_.horizontalPosition, settings_.secondsPerDiv));
}

void CDeviceAccess::WriteTriggerSource() {
  // The record counts trigger channels one higher than the setting: source 0 is stored as 1.
  current_.params.SetTriggerChannel(static_cast<uint16_t>(settings_.triggerSource + 1));
}

void CDeviceAccess::WriteWindow() {
  current_.params.SetWindowSeconds(EncodeWindowSeconds(settings_.secondsPerDiv));
}

// Other channels, such as the math channel, are ignored, which also keeps ch within the settings
// arrays.
void CDeviceAccess::WriteCoupling(int ch) {
  if (!IsInputChannel(ch))
    return;
  current_.params.SetCoupling(ch,
                              static_cast<uint16_t>(settings_.coupling[static_cast<size_t>(ch)]));
}

void CDeviceAccess::WriteInputRange(int ch) {
  if (!IsInputChannel(ch))
    return;
  const size_t c = static_cast<size_t>(ch);
  current_.params.SetInputRange(ch, EncodeInputRange(settings_.voltsPerDiv[c], settings_.probe[c]));
}

void CDeviceAccess::WriteTriggerSlope() {
  current_.params.SetTriggerSlope(static_cast<uint16_t>(settings_.triggerSlope));
}

void CDeviceAccess::WriteTriggerLevel() {
  current_.params.SetTriggerLevel(EncodeTriggerLevel(settings_.triggerLevel));
}

void CDeviceAccess::WriteAcquisitionMode() {
  current_.params.SetAcquisitionMode(static_cast<uint16_t>(settings_.acquisitionMode));
}

void CDeviceAccess::WriteAverages() {
  current_.params.SetAverages(EncodeAverages(settings_.averagesIndex));
}

void CDeviceAccess::WriteTriggerMode() {
  current_.params.SetTriggerMode(static_cast<uint16_t>(settings_.triggerMode));
}

} // namespace velmora
