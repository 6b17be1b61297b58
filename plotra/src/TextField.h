#pragma once
// One positioned text of the display (tagTEXTFIELD).
#include "GlColor.h"
#include "GlFont.h"

#include <plotra/PlotraEnums.h>
#include <plotra/PlotraTypes.h>

namespace plotra {

struct tagTEXTFIELD {
  bool visible = false;
  OleString text;
  int32_t align = ALIGN_CENTER;
  double x = 0.0;
  double y = 0.0;
  // Hit extent in world units: where the last paint drew the text (from
  // x + hitLeft, width wide, height tall centred on y); nothing before that.
  double hitLeft = 0.0;
  double width = 0.0;
  double height = 0.0;
  const tagGLFONT* font = nullptr;
  GlColor backgroundColour;  // kept and returned, not drawn
  GlColor textColour;
};

}  // namespace plotra
