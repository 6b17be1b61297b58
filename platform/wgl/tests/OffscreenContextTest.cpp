/*
 * Checks OffscreenContext by drawing with real OpenGL and counting the pixels that come back. The
 * tests built on OffscreenTest begin with context_ current, one unit per pixel and a black buffer.
 * They draw, end the drawing with swapBuffers or doneCurrent, and only then read the RGBA bytes
 * and judge them with boxOf or strayPixels. GL counts rows from the bottom while the bytes run
 * top-down, so GL row r is expected at height - 1 - r.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <memory>

#include "OffscreenFixture.h"

namespace wgl::test {
namespace {

TEST(OffscreenContext, RejectsBadSizes) {
  std::unique_ptr<OffscreenContext> c;
  for (auto [w, h] : {std::pair{0, 10}, std::pair{10, 0}, std::pair{-5, 10},
                      std::pair{OffscreenContext::kMaxSize + 1, 10}}) {
    EXPECT_EQ(OffscreenContext::create(w, h, &c), ContextStatus::InvalidArgument)
        << w << " x " << h;
    // The same pointer serves every bad size, so a refused create must leave it empty.
    EXPECT_FALSE(c);
  }
  ASSERT_EQ(OffscreenContext::create(8, 8, &c), ContextStatus::Ok);
  EXPECT_EQ(c->resize(0, 8), ContextStatus::InvalidArgument);
  EXPECT_EQ(c->width(), 8);
}

TEST_F(OffscreenTest, ReadsBackTheClearColour) {
  EXPECT_GE(context_->depthBits(), 24);
  glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  context_->swapBuffers();
  const auto px = pixels();
  ASSERT_EQ(px.size(), static_cast<size_t>(kWidth) * kHeight * 4);
  // 0.2, 0.4 and 0.6 times 255 are exactly 51, 102 and 153, so rounding cannot upset the exact
  // match.
  EXPECT_EQ(boxOf(px, Rgb{51, 102, 153}).count, kWidth * kHeight);
  EXPECT_EQ(px[3], 255);
}

TEST_F(OffscreenTest, DrawnLinesLandOnTheExpectedPixels) {
  glColor3f(1, 0, 0);
  glBegin(GL_LINES);
  glVertex2f(10.0f, 20.5f); // row 20 from the bottom, columns 10..59
  glVertex2f(60.0f, 20.5f);
  glEnd();
  glColor3f(0, 0, 1);
  glBegin(GL_LINES);
  glVertex2f(100.5f, 30.0f); // column 100, rows 30..129 from the bottom
  glVertex2f(100.5f, 130.0f);
  glEnd();
  context_->doneCurrent(); // releasing finishes the drawing as well
  const auto px = pixels();

  const LitBox red = boxOf(px, Rgb{255, 0, 0});
  // GL leaves out the last pixel of a line, so x from 10 to 60 lights columns 10 to 59, which is
  // 50 pixels.
  EXPECT_EQ(red.count, 50);
  EXPECT_EQ(red.minX, 10);
  EXPECT_EQ(red.maxX, 59);
  EXPECT_EQ(red.minY, kHeight - 1 - 20);
  EXPECT_EQ(red.height(), 1);

  const LitBox blue = boxOf(px, Rgb{0, 0, 255});
  EXPECT_EQ(blue.count, 100);
  EXPECT_EQ(blue.minX, 100);
  EXPECT_EQ(blue.width(), 1);
  EXPECT_EQ(blue.maxY, kHeight - 1 - 30) << "rows come top-down";
  EXPECT_EQ(blue.minY, kHeight - 1 - 129);
  // The lines do not cross, so with red allowed the only strays are the 100 blue pixels; a higher
  // count means something else was lit.
  EXPECT_EQ(strayPixels(px, Rgb{255, 0, 0}), blue.count);
}

TEST_F(OffscreenTest, ResizeGivesTheNewSizeAndStaysCurrent) {
  ASSERT_EQ(context_->resize(50, 30), ContextStatus::Ok);
  EXPECT_TRUE(context_->isCurrent());
  EXPECT_EQ(context_->width(), 50);
  EXPECT_EQ(context_->height(), 30);
  // SetUp fitted the viewport and projection to 320 x 160, so both are set again. glOrtho
  // multiplies the current matrix, hence the glLoadIdentity before it.
  glViewport(0, 0, 50, 30);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 50, 0, 30, -1, 1);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glColor3f(0, 1, 0);
  glBegin(GL_POINTS);
  glVertex2f(49.5f, 29.5f); // the top-right pixel
  glEnd();
  context_->swapBuffers();
  const auto px = pixels();
  ASSERT_EQ(px.size(), 50u * 30u * 4u);
  const LitBox green = boxOf(px, Rgb{0, 255, 0});
  EXPECT_EQ(green.count, 1);
  EXPECT_EQ(green.minX, 49);
  EXPECT_EQ(green.minY, 0);

  // Resizing while released binds the new buffer at the next makeCurrent.
  context_->doneCurrent();
  ASSERT_EQ(context_->resize(20, 10), ContextStatus::Ok);
  EXPECT_FALSE(context_->isCurrent());
  ASSERT_TRUE(context_->makeCurrent());
  glViewport(0, 0, 20, 10);
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  context_->doneCurrent();
  EXPECT_EQ(boxOf(pixels(), Rgb{255, 255, 255}).count, 200);
}

TEST_F(OffscreenTest, TwoContextsKeepTheirOwnPixels) {
  // Creating a second context leaves the first one current.
  std::unique_ptr<OffscreenContext> other;
  ASSERT_EQ(OffscreenContext::create(40, 20, &other), ContextStatus::Ok);
  EXPECT_TRUE(context_->isCurrent());
  EXPECT_FALSE(other->isCurrent());

  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  context_->doneCurrent();

  ASSERT_TRUE(other->makeCurrent());
  glViewport(0, 0, 40, 20);
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  other->doneCurrent();

  EXPECT_EQ(boxOf(pixels(), Rgb{255, 0, 0}).count, kWidth * kHeight);
  const auto otherPixels = other->readPixels();
  int blue = 0;
  // boxOf takes its dimensions from context_, so the 40 x 20 buffer of the other context is
  // counted by hand, four bytes per pixel.
  for (size_t i = 0; i < otherPixels.size(); i += 4) {
    blue += otherPixels[i] == 0 && otherPixels[i + 1] == 0 && otherPixels[i + 2] == 255;
  }
  EXPECT_EQ(blue, 40 * 20);

  // Destroying the current context releases it.
  ASSERT_TRUE(other->makeCurrent());
  other.reset();
  EXPECT_FALSE(context_->isCurrent());
}

} // namespace
} // namespace wgl::test
