#pragma once
// The control's one display font (tagGLFONT); markers and text fields refer
// to it once the first paint has built it.
#include <plotra/PlotraTypes.h>

#include <cstdint>

namespace plotra {

struct tagGLFONT {
  void* handle = nullptr;
  int32_t glyphHeight = 0;
  int32_t glyphWidth = 0;
  OleString faceName = L"Arial";
  uint32_t listBase = 0;
  int32_t glyphCount = 1110;
  int32_t firstGlyph = 0;
};

}  // namespace plotra
