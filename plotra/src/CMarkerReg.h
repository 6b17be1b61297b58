/*
 * Holds the text, text colour and font that labelled markers read when they draw, and gives them a
 * thinner line than the base class.
 */
#pragma once
// A marker with a label, drawn in the control's font.
#include "CMarker.h"
#include "GlFont.h"

#include <plotra/PlotraTypes.h>

namespace plotra {

class CMarkerReg : public CMarker {
public:
  CMarkerReg() { lineWidth_ = 1.0f; }

  const OleString& Label() const { return label_; }
  void SetLabel(const OleString& label) { label_ = label; }
  const GlColor& LabelColor() const { return labelColour_; }
  void SetLabelColor(const GlColor& colour) { labelColour_ = colour; }
  const tagGLFONT* Font() const { return font_; }
  void SetFont(const tagGLFONT* font) { font_ = font; }

protected:
  OleString label_ = L" ";
  GlColor labelColour_;
  // Nothing here frees the font, so it must outlive its use by the marker.
  const tagGLFONT* font_ = nullptr;
};

}  // namespace plotra
