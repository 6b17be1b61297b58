#pragma once
// A control created in process and hosted off screen, with the default
// properties loaded and its window created.
#include "CPlotraCtrl.h"

#include <plotra/OffscreenHost.h>

#include <gtest/gtest.h>

#include <memory>

namespace plotra::testing {

class RenderFixture : public ::testing::Test {
protected:
  void SetUp() override { Host(600, 400); }
  void TearDown() override {
    host_.reset();
    if (ctrl_) ctrl_->Release();
    ctrl_ = nullptr;
  }
  // A fresh control in a window of w x h pixels.
  void Host(int w, int h) {
    TearDown();
    ASSERT_EQ(OffscreenHost::Create(w, h, &host_), wgl::ContextStatus::Ok);
    ctrl_ = new CPlotraCtrl;
    ASSERT_TRUE(host_->Attach(static_cast<IPlotraView*>(ctrl_)));
  }
  CPlotraCtrl& Ctrl() { return *ctrl_; }
  OffscreenHost& HostRef() { return *host_; }
  Rgba At(int x, int y) const { return host_->Pixel(x, y); }
  static Rgba Bytes(OLE_COLOR c) {
    // What a property colour becomes on screen (byte / 255.9, then x 255 rounded).
    const GlColor g = ColorFromOle(c);
    auto b = [](float v) { return static_cast<uint8_t>(v * 255.f + 0.5f); };
    return Rgba{b(g.r), b(g.g), b(g.b), 255};
  }
  static bool Near(Rgba a, Rgba b, int tol = 2) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
  }

  std::unique_ptr<OffscreenHost> host_;
  CPlotraCtrl* ctrl_ = nullptr;
};

}  // namespace plotra::testing
