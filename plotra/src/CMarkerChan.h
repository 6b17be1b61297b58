#pragma once
// The zero-level marker of a channel; it carries the channel's trace, which
// follows the marker's position and colour.
#include "CChannelTrace.h"
#include "CMarkerReg.h"

namespace plotra {

class CMarkerChan : public CMarkerReg {
public:
  void SetPos(double position) override {
    position_ = position;
    trace_.SetZeroLevel(position);
  }
  void SetColor(const GlColor& colour) override {
    colour_ = colour;
    trace_.SetTraceColor(colour);
  }
  void SetSelected(int32_t flag) override {
    selected_ = flag;
    if (flag == 0) trace_.SetZeroLevel(position_);
  }

  // Marker, trace and label.
  void Draw() const override;
  int32_t HitTest(double x, double y) const override;
  // Whether the trace draws dense frames as per-column envelopes.
  void SetEnvelopeDrawing(bool on) { envelope_ = on; }

  CChannelTrace& Trace() { return trace_; }
  const CChannelTrace& Trace() const { return trace_; }

private:
  CChannelTrace trace_;
  bool envelope_ = true;
};

}  // namespace plotra
