/*
 * Turns a FontStatus into a short fixed phrase for messages. The switch has no default: a value
 * outside its cases reaches the final return and reads "unknown", so the result is never null.
 */
#include "wgl/FontStatus.h"

namespace wgl {

const char* fontStatusName(FontStatus status) {
  switch (status) {
  case FontStatus::Ok:
    return "ok";
  case FontStatus::InvalidArgument:
    return "invalid argument";
  case FontStatus::FontConfigFailed:
    return "fontconfig failed";
  case FontStatus::FaceNotFound:
    return "face not found";
  case FontStatus::FaceLoadFailed:
    return "face load failed";
  case FontStatus::SizeFailed:
    return "size failed";
  case FontStatus::FreeTypeFailed:
    return "FreeType failed";
  case FontStatus::NoCurrentContext:
    return "no current GL context";
  }
  return "unknown";
}

} // namespace wgl
