#pragma once
// Base of every marker: position, colour, line width and the visible,
// selected and hover flags. Drawing and hit testing come with the rendering.
#include "GlColor.h"

#include <algorithm>
#include <cstdint>

namespace plotra {

class CMarker {
public:
  virtual ~CMarker() = default;

  // Draws the marker into the current GL context (nothing when invisible).
  virtual void Draw() const = 0;

  virtual void SetPos(double position) { position_ = position; }
  virtual void SetColor(const GlColor& colour) { colour_ = colour; }
  virtual void SetSelected(int32_t flag) { selected_ = flag; }
  // 1 when world (x, y) lies in the marker's hit area (visible markers only).
  virtual int32_t HitTest(double x, double y) const = 0;

  double Pos() const { return position_; }
  // The position drawing and hit testing use.
  double ClampedPos() const { return std::clamp(position_, 0.0, 1.0); }
  const GlColor& Color() const { return colour_; }
  float LineWidth() const { return lineWidth_; }
  int32_t Visible() const { return visible_; }
  void SetVisible(int32_t visible) { visible_ = visible; }
  int32_t Selected() const { return selected_; }
  int32_t Hover() const { return hover_; }
  void SetHover(int32_t hover) { hover_ = hover; }
  bool Highlighted() const { return selected_ != 0 || hover_ != 0; }

protected:
  double position_ = 0.0;
  GlColor colour_;
  float lineWidth_ = 2.0f;
  int32_t visible_ = 0;
  int32_t selected_ = 0;
  int32_t hover_ = 0;
};

}  // namespace plotra
