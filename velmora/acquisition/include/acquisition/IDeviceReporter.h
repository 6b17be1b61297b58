// What the device layer asks of the main window when a device error occurs.
#ifndef ACQUISITION_IDEVICEREPORTER_H
#define ACQUISITION_IDEVICEREPORTER_H

#include <string>

namespace velmora {

class IDeviceReporter {
 public:
  virtual ~IDeviceReporter() = default;
  // Release the Run button (its state becomes 0) and run the Run/Stop handler,
  // which stops acquisition.
  virtual void ReleaseRun() = 0;
  // Show the error: in remote mode send the code to the data-unit server,
  // otherwise show text in a message box with the error icon.
  virtual void ShowDeviceError(int code, const std::string& text) = 0;
};

} // namespace velmora

#endif
