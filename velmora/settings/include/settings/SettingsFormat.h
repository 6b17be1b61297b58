// Fixed values of the settings file "Velmora.cfg".
#ifndef SETTINGS_SETTINGSFORMAT_H
#define SETTINGS_SETTINGSFORMAT_H

#include <cstddef>
#include <cstdint>

namespace velmora {

inline constexpr const char* kSettingsFileName = "Velmora.cfg";
constexpr int16_t kSettingsVersion = 2;
constexpr int32_t kSettingsSizeMarker = 162632;
// Bytes before the three strings: sections A to E.
constexpr size_t kSettingsFixedSize = 4760;

} // namespace velmora

#endif
