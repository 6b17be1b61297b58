// Remote control joined to the main window: the data-unit server's connect and
// disconnect, its commands, and what the tick and the device errors send.
#include "extensions/CProgramExtensions.h"

#include "dunit/DUnitResources.h"
#include "panel/CKxOscillographDlg.h"

namespace velmora {

// The program's two size resources for the server, read from the program file
// by the host (dunit-host --resources); the program itself never reads them.
// Kept in the program even though nothing refers to them.
__attribute__((section(".dunit_resources"), used, retain))
extern const dunit::DUnitResourceRecord kDataUnitResources[] = {
    {"DUNIT_PARAM_SIZE_MAX", 4, 8},
    {"DUNIT_RESULT_SIZE_MAX", 4, 200000},
};

int CProgramExtensions::ConnectDataUnitServer(CKxOscillographDlg& dlg) {
  remote_ = std::make_unique<CRemoteControl>(dlg);
  remote_->SetMeasureDialog([this] { return OpenMeasureDlg(); });
  remote_->SetSpectrumWindow([this]() -> CSpectrDlg* {
    return spectrum_.IsCreatedWindow() && spectrum_.IsWindowVisible() ? &spectrum_ : nullptr;
  });
  const int status = remote_->Connect();
  if (status != 0)
    remote_.reset();
  return status;
}

void CProgramExtensions::DisconnectDataUnitServer(CKxOscillographDlg&) {
  remote_.reset();
}

void CProgramExtensions::SendDeviceError(CKxOscillographDlg&, int code) {
  if (remote_)
    remote_->SendDeviceError(code);
}

void CProgramExtensions::OnRemoteCommand(CKxOscillographDlg&) {
  if (remote_)
    remote_->OnCommandMessage();
}

void CProgramExtensions::ExportWaveform(CKxOscillographDlg&) {
  if (remote_)
    remote_->SendWaveform();
}

void CProgramExtensions::SendMeasurements(CKxOscillographDlg&,
                                          const std::array<float, kExportValueCount>& values) {
  if (remote_)
    remote_->SendMeasurements(values);
}

} // namespace velmora
