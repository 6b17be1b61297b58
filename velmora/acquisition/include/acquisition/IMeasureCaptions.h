// The measurement fields' texts on the display, as the display side asks for
// them: labels (source and type names) and values. The measurement reader
// implements it.
#ifndef ACQUISITION_IMEASURECAPTIONS_H
#define ACQUISITION_IMEASURECAPTIONS_H

namespace velmora {

class IMeasureCaptions {
 public:
  virtual ~IMeasureCaptions() = default;
  // Source and type names of the five fields, with their colours.
  virtual void LabelMeasureFields() = 0;
  // Every field's value text computed afresh.
  virtual void RefreshMeasureFields() = 0;
};

}  // namespace velmora

#endif
