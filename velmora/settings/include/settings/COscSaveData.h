// Section A of the settings file: the format version and the settings block
// (152 bytes).
#ifndef SETTINGS_COSCSAVEDATA_H
#define SETTINGS_COSCSAVEDATA_H

#include <cstdint>

#include "acquisition/ScopeSettings.h"
#include "settings/CArchive.h"
#include "settings/SettingsFormat.h"

namespace velmora {

class COscSaveData {
 public:
  virtual ~COscSaveData() = default;
  virtual void Serialize(CArchive& ar);

  int16_t version = kSettingsVersion;
  // Every field the file keeps; running is not one of them (see runState).
  ScopeSettings scope;
  // The run-state slot: 0 means acquisition runs after loading.
  int32_t runState = 0;
};

} // namespace velmora

#endif
