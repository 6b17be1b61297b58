/*
 * Defines the constructor and destructor out of line, both defaulted.
 */
#include "extensions/CProgramExtensions.h"

namespace velmora {

CProgramExtensions::CProgramExtensions() = default;
CProgramExtensions::~CProgramExtensions() = default;

} // namespace velmora
