#pragma once

#include <memory>
#include <string>

#include "wgl/FontStatus.h"

namespace wgl {

// The face fontconfig chose for a name.
struct FontMatch {
  std::string file;
  int index = 0; // face index inside the file
  std::string family;
  std::string style;
  int weight = 400; // 100..900, converted back from fontconfig's scale
  bool italic = false;
  // fontconfig's verdict that the style asked for is not in the file and has
  // to be synthesised (its "embolden" and slant matrix).
  bool syntheticBold = false;
  bool syntheticItalic = false;
};

// Process-wide cache of the fontconfig configuration, name matches and opened
// FreeType faces. Font rebuilds happen on every window resize, so the costly
// steps (loading the font configuration, matching, parsing the font file) are
// done once per name and file.
class FontCache {
 public:
  static FontCache& shared();

  ~FontCache();
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;

  // The scalable face that best matches a face name, a weight (100..900) and
  // a slant, preferring faces with Cyrillic. Platform names such as "Arial"
  // resolve through fontconfig's metric aliases.
  FontStatus match(const std::string& faceName, int weight, bool italic, FontMatch* out);

  // Whether the matched face has a glyph for a Unicode code point.
  bool hasGlyph(const FontMatch& match, char32_t code);

  class Impl;
  Impl& impl() { return *impl_; }

 private:
  FontCache();
  std::unique_ptr<Impl> impl_;
};

} // namespace wgl
