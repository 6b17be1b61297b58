#pragma once
// A control instance for tests, with a host site that records what the
// control asks of it.
#include "CPlotraCtrl.h"

#include <com/Control.h>

#include <memory>

namespace plotra::testing {

struct Releaser {
  void operator()(CPlotraCtrl* c) const { c->Release(); }
};
using ControlPtr = std::unique_ptr<CPlotraCtrl, Releaser>;

inline ControlPtr NewControl() { return ControlPtr(new CPlotraCtrl); }

class RecordingSite : public com::IControlSite {
public:
  void InvalidateControl() override { ++invalidations; }
  void ControlModified() override { ++modifications; }
  void ShowModalMessage(const std::wstring& caption, const std::wstring& text) override {
    lastCaption = caption;
    lastText = text;
  }
  int invalidations = 0;
  int modifications = 0;
  std::wstring lastCaption, lastText;
};

}  // namespace plotra::testing
