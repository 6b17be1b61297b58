#pragma once

namespace wgl {

// The GL context a host lends the control for one paint: a Qt widget's
// context on screen, an OSMesa context off screen. The control makes it
// current only for the duration of a paint.
class GlHostContext {
 public:
  virtual ~GlHostContext() = default;

  // Makes the context current on the calling thread; false when it cannot.
  virtual bool makeCurrent() = 0;
  // Releases the context from the calling thread.
  virtual void doneCurrent() = 0;
  // Shows what was drawn (the back buffer on screen; off screen, makes the
  // pixels readable). The context must be current.
  virtual void swapBuffers() = 0;
};

} // namespace wgl
