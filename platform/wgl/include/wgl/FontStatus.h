#pragma once

namespace wgl {

// Result of the font layer's operations.
enum class FontStatus {
  Ok = 0,
  InvalidArgument,  // empty face name, size out of range, list range overflow
  FontConfigFailed, // fontconfig could not be initialised
  FaceNotFound,     // no scalable face matched the name
  FaceLoadFailed,   // FreeType could not open the matched file
  SizeFailed,       // FreeType could not size the face
  FreeTypeFailed,   // FreeType could not be initialised
  NoCurrentContext, // display lists need a current GL context
};

// A short English name of a status, for diagnostics.
const char* fontStatusName(FontStatus status);

} // namespace wgl
