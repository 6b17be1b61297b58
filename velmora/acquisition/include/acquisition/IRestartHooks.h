// The work a device restart triggers outside the device layer: the display's
// afterglow, the time-base geometry, the spectrum scale and the visible window.
#ifndef ACQUISITION_IRESTARTHOOKS_H
#define ACQUISITION_IRESTARTHOOKS_H

namespace velmora {

class IRestartHooks {
 public:
  virtual ~IRestartHooks() = default;
  // The display control clears its afterglow (ResetAfterGlow).
  virtual void ResetAfterGlow() = 0;
  // The sweep geometry was read back from the device: recompute screen points,
  // interpolation and buffers (ApplyTimebase).
  virtual void ApplyTimebase() = 0;
  // The spectrum view derives its frequency scale again.
  virtual void RederiveSpectrumScale() = 0;
  // The visible window goes back to the centre of the frame (CentreWindow).
  virtual void CentreWindow() = 0;
};

} // namespace velmora

#endif
