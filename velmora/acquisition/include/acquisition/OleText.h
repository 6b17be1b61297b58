// Texts for the display control: the program composes UTF-8, the control
// takes one wide character per code point.
#ifndef ACQUISITION_OLETEXT_H
#define ACQUISITION_OLETEXT_H

#include <string>

#include <plotra/PlotraTypes.h>

namespace velmora {

// Malformed bytes become U+FFFD, so a broken text still shows where it broke.
plotra::OleString ToOleString(const std::string& utf8);
std::string FromOleString(const plotra::OleString& text);

}  // namespace velmora

#endif
