// Numbers with three significant digits, as the panel and captions show them.
#ifndef ACQUISITION_FORMATSIGNIFICANT_H
#define ACQUISITION_FORMATSIGNIFICANT_H

#include <string>

namespace velmora {

// Two decimals below 10, one below 100, none above (by magnitude); when rounding
// carries the number into the next band (9.999 → "10.00") it is printed again
// with that band's decimals ("10.0"). Always a '.' whatever the C locale.
std::string FormatSignificant(double x);

} // namespace velmora

#endif
