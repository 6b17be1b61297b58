// Creates the display control by its ProgID through the component layer,
// registering its library on first use.
#ifndef PANEL_DISPLAYCONTROLFACTORY_H
#define PANEL_DISPLAYCONTROLFACTORY_H

#include <string>

#include <com/ComTypes.h>
#include <plotra/DPlotra.h>

namespace velmora {

// *out receives a new reference. When the class is not registered, or its
// registered library is gone, libraryPath is registered and creation tried once
// more; a registration naming another library than an existing libraryPath is
// replaced first.
com::HRESULT CreateDisplayControl(const std::string& libraryPath, plotra::_DPlotra** out);

// A line for the user on why creation failed with hr: the registry file that
// cannot be used and why, or the library that cannot be loaded.
std::string DisplayControlFailure(com::HRESULT hr, const std::string& libraryPath);

// Where the display control's library sits beside the program: the build's lib/
// folder next to bin/, else the program's own folder.
std::string DefaultDisplayLibraryPath(const std::string& programDirectory);

} // namespace velmora

#endif
