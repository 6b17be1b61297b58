/*
 * Turns a device error code into its Russian message; a code without a case of its own gets the
 * unknown-error text, so the result is never empty.
 */
#include "acquisition/DeviceErrors.h"

namespace velmora {

std::string DeviceErrorText(int code) {
  switch (code) {
  case DeviceErrorNone:
    return "Нет ошибок";
  case DeviceErrorConnect:
    return "Невозможно подключиться к устройству";
  case DeviceErrorData:
    return "Невозможно получить данные от устройства";
  case DeviceErrorStart:
    return "Невозможно запустить устройство";
  case DeviceErrorNotFound:
    return "Устройство не найдено";
  default:
    return "Неизвестная ошибка";
  }
}

} // namespace velmora
