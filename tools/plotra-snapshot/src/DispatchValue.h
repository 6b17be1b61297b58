#pragma once
// Command-line words turned into the variants of a generic invoke.
#include <com/Variant.h>

#include <string>

namespace snapshot {

// "12", "-3", "0x696969" -> integer; "#rrggbb" -> the OLE_COLOR of that
// colour; "0.25", "1e-3" -> double; "str:text" -> the text as it is; any
// other word -> a string (UTF-8). False only for malformed UTF-8.
bool ParseValue(const std::string& word, com::Variant* out);

// A variant as text, for printing results.
std::string FormatValue(const com::Variant& v);

}  // namespace snapshot
