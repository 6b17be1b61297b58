// The afterglow raster is kept as 8-bit RGBA; on screen it must give the
// pixels the float image of the plain passes gives, blended over the same
// picture.
#include "CChannelTrace.h"
#include "ReferenceAnalogGlow.h"
#include "ReferenceDigitalGlow.h"

#include <wgl/OffscreenContext.h>

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace plotra {
namespace {

constexpr int kW = 520, kH = 340;

// A background of many colours, so that blending is seen at every level.
void DrawBackground() {
  glDisable(GL_BLEND);
  glClearColor(0.1f, 0.2f, 0.3f, 1.f);
  glClear(GL_COLOR_BUFFER_BIT);
  // One unit per pixel with the origin at the lower left, which Shown relies on when it places its
  // image at (0, 0).
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, kW, 0, kH, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glBegin(GL_QUADS);
  for (int i = 0; i < 13; ++i) {
    // Red rises as green falls, while i * 5 % 13 takes each value from 0 to 12 once, so blue
    // jumps: strip 2 has 10 / 12, strip 3 has 2 / 12.
    glColor3f(i / 12.f, 1.f - i / 12.f, (i * 5 % 13) / 12.f);
    glVertex2i(i * 40, 0);
    glVertex2i(i * 40 + 40, 0);
    glVertex2i(i * 40 + 40, kH);
    glVertex2i(i * 40, kH);
  }
  glEnd();
}

// Blends a window-sized RGBA image over a fresh background and reads the window back. The type
// must match the components of Pixels, floats for the reference and bytes for the trace, since GL
// sees only a raw pointer.
template <typename Pixels>
std::vector<uint8_t> Shown(wgl::OffscreenContext& ctx, GLenum type, const Pixels* image) {
  DrawBackground();
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glRasterPos2i(0, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glDrawPixels(kW, kH, GL_RGBA, type, image);
  glDisable(GL_BLEND);
  return ctx.readPixels();
}

class GlowScreenTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(wgl::OffscreenContext::create(kW, kH, &ctx_), wgl::ContextStatus::Ok);
    ASSERT_TRUE(ctx_->makeCurrent());
  }
  void TearDown() override {
    // SetUp may have failed before there was a context.
    if (ctx_) ctx_->doneCurrent();
  }
  // The noise generator runs on from call to call, so the same f gives other samples each time;
  // both sides must be fed from one call.
  std::vector<double> Frame(int n, int f) {
    std::vector<double> y(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) y[static_cast<size_t>(k)] = 0.5 + 0.4 * std::sin(k * 0.01 + f * 0.3) + noise_(rng_);
    return y;
  }
  std::unique_ptr<wgl::OffscreenContext> ctx_;
  std::mt19937 rng_{7};
  std::normal_distribution<double> noise_{0.0, 0.02};
};

TEST_F(GlowScreenTest, AnalogRasterShowsAsTheFloatImage) {
  for (uint32_t ole : {0x3080F0u, 0xFFFFFFu, 0x010203u}) {
    CChannelTrace trace;
    reference::ReferenceAnalogGlow ref;
    trace.SetPointCount(3000);
    trace.SetTraceColor(ColorFromOle(ole));
    trace.SetGlowStyle(1);
    trace.SetPlotRect(0, 0, kW, kH);
    ref.SetPenColour(trace.Glow().PenColour());
    ref.SetDisplaySize(kW, kH);
    for (int f = 0; f < 5; ++f) {
      trace.StoreFrame(Frame(3000, f).data());
      // The reference reads x, y pairs, so it gets the frame as the trace holds it, not the bare y
      // values.
      ref.Update(trace.NewestFrame().data(), 3000);
    }
    const std::vector<uint8_t> floats = Shown(*ctx_, GL_FLOAT, ref.displayImage.data());
    const std::vector<uint8_t> bytes = Shown(*ctx_, GL_UNSIGNED_BYTE, trace.Glow().DisplayImage().data());
    // Two blank images would also be equal, so the result must differ from that of a cleared
    // image.
    ASSERT_NE(floats, Shown(*ctx_, GL_FLOAT, std::vector<GlColor>(kW * kH).data())) << "nothing drawn";
    EXPECT_EQ(floats, bytes) << std::hex << ole;
  }
}

TEST_F(GlowScreenTest, DigitalRasterShowsAsTheFloatImage) {
  CChannelTrace trace;
  reference::ReferenceDigitalGlow ref;
  trace.SetPointCount(2000);
  trace.SetTraceColor(ColorFromOle(0x00FF80));
  trace.SetGlowStyle(2);
  trace.SetPlotRect(0, 0, kW, kH);
  ref.SetPenColour(trace.Glow().PenColour());
  ref.SetDisplaySize(kW, kH);
  // 200 frames fill 13 slots of 15 and put 5 in the next. A pixel lit every time has rate 200 /
  // 1490, about 0.134, and entry 33. Only the last frame needs the reference picture, but all must
  // be counted.
  for (int f = 0; f < 200; ++f) {
    trace.StoreFrame(Frame(2000, f % 9).data());
    ref.Update(trace.NewestFrame().data(), 2000, f == 199);
  }
  const std::vector<uint8_t> floats = Shown(*ctx_, GL_FLOAT, ref.displayImage.data());
  const std::vector<uint8_t> bytes = Shown(*ctx_, GL_UNSIGNED_BYTE, trace.Glow().DisplayImage().data());
  ASSERT_NE(floats, Shown(*ctx_, GL_FLOAT, std::vector<GlColor>(kW * kH).data())) << "nothing drawn";
  EXPECT_EQ(floats, bytes);
}

// The trace draws its raster from a texture that takes only changed rows;
// the picture must be the float image of the plain pass drawn at the plot
// origin over the same history, frame after frame and across a new size.
TEST_F(GlowScreenTest, TraceDrawsTheRasterAsThePlainPassImage) {
  // World 0..1 onto the plot rectangle (40, 30)-(440, 300) of the window.
  auto worldProjection = [] {
    glViewport(0, 0, kW, kH);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The x range spans 1.3 units over 520 pixels, 400 per unit, with 0 at pixel 40; y spans 340 /
    // 270 units over 340 pixels, 270 per unit, with 0 at pixel 30.
    glOrtho(-40.0 / 400, 1.0 + 80.0 / 400, -30.0 / 270, 1.0 + 40.0 / 270, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  };
  for (int style : {1, 2}) {
    // history gets the same frames but no glow style, so it supplies the picture that the
    // reference image is blended onto.
    CChannelTrace trace, history;
    reference::ReferenceAnalogGlow analog;
    reference::ReferenceDigitalGlow digital;
    for (CChannelTrace* t : {&trace, &history}) {
      t->SetPointCount(3000);
      t->SetHistoryCount(3);
      t->SetTraceColor(ColorFromOle(0x3080F0));
      t->SetPlotRect(40, 30, 440, 300);
    }
    trace.SetGlowStyle(style);
    analog.SetPenColour(trace.Glow().PenColour());
    digital.SetPenColour(trace.Glow().PenColour());
    analog.SetDisplaySize(400, 270);
    digital.SetDisplaySize(400, 270);
    for (int round = 0; round < 4; ++round) {
      if (round == 3) {  // a new plot size reallocates the display and the texture
        for (CChannelTrace* t : {&trace, &history}) t->SetPlotRect(40, 30, 440, 290);
        analog.SetDisplaySize(400, 260);
        digital.SetDisplaySize(400, 260);
      }
      // Forty digital frames a round cross slot boundaries, and the counts must carry on over the
      // new size in round 3.
      for (int f = 0; f < (style == 2 ? 40 : 3); ++f) {
        const std::vector<double> y = Frame(3000, round * 7 + f % 5);
        trace.StoreFrame(y.data());
        history.StoreFrame(y.data());
        if (style == 1) analog.Update(trace.NewestFrame().data(), 3000);
        else digital.Update(trace.NewestFrame().data(), 3000);
      }
      DrawBackground();
      worldProjection();
      trace.DrawTrace(true);
      const std::vector<uint8_t> drawn = ctx_->readPixels();
      DrawBackground();
      worldProjection();
      history.DrawTrace(true);
      glEnable(GL_SCISSOR_TEST);
      // World (0, 0) lands on pixel (40, 30), the plot's corner; the scissor box keeps the image
      // inside the plot rectangle.
      glScissor(40, 30, 400, round == 3 ? 260 : 270);
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glRasterPos2d(0.0, 0.0);
      const reference::ReferenceDigitalGlow& d = digital;
      const std::vector<GlColor>& image = style == 1 ? analog.displayImage : d.displayImage;
      glDrawPixels(400, round == 3 ? 260 : 270, GL_RGBA, GL_FLOAT, image.data());
      glDisable(GL_BLEND);
      // Left on, the scissor box would also confine the next round's glClear and background
      // strips.
      glDisable(GL_SCISSOR_TEST);
      ASSERT_EQ(drawn, ctx_->readPixels()) << "style " << style << " round " << round;
    }
    // The texture belongs to the GL context, so it is released while that is still current.
    trace.ReleaseGl();
  }
}

}  // namespace
}  // namespace plotra
