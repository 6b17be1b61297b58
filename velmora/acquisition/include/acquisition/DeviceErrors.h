// Device error codes and their texts.
#ifndef ACQUISITION_DEVICEERRORS_H
#define ACQUISITION_DEVICEERRORS_H

#include <string>

namespace velmora {

enum DeviceError : int {
  DeviceErrorNone = 0,
  DeviceErrorConnect = 1, // "Невозможно подключиться к устройству"
  DeviceErrorData = 2, // "Невозможно получить данные от устройства"
  DeviceErrorStart = 3,    // "Невозможно запустить устройство"
  DeviceErrorNotFound = 4, // "Устройство не найдено"
};

// The text of code; "Неизвестная ошибка" for any other code.
std::string DeviceErrorText(int code);

} // namespace velmora

#endif
