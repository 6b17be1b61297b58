// The same content as COscSaveData, kept as its own record type; the file
// never holds one.
#ifndef SETTINGS_COSCDATA_H
#define SETTINGS_COSCDATA_H

#include "settings/COscSaveData.h"

namespace velmora {

class COscData : public COscSaveData {};

} // namespace velmora

#endif
