// Building the control's 1110 glyph lists, which happens on every window resize.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "wgl/BitmapFont.h"
#include "wgl/GlyphRasterizer.h"
#include "wgl/OffscreenContext.h"
#include "wgl/TextCodes.h"

namespace {

constexpr std::uint32_t kGlyphs = 1110;

// The glyph size the control derives from its window with the default
// borders: a twentieth of a plot unit high, a sixtieth of the width wide.
wgl::FontRequest requestFor(int w, int h) {
  const double L = 0.1, R = 0.4, T = 0.1, B = 0.3;
  const double sx = w / (L + R + 1), sy = h / (T + B + 1);
  wgl::FontRequest request;
  request.height = static_cast<int>((T + 1 + 0.05) * sy) - static_cast<int>((T + 1) * sy);
  request.width = static_cast<int>((L + (L + 1 + R) / 60) * sx) - static_cast<int>(L * sx);
  return request;
}

struct Context {
  Context() {
    if (wgl::OffscreenContext::create(64, 64, &context) != wgl::ContextStatus::Ok ||
        !context->makeCurrent()) {
      context.reset();
    }
  }
  std::unique_ptr<wgl::OffscreenContext> context;
};

Context& context() {
  static Context c;
  return c;
}

// Rebuild at the window size: generate, build, delete, as the resize path does.
void BM_BuildGlyphLists(benchmark::State& state) {
  if (!context().context)
    return state.SkipWithError("no off-screen context");
  const wgl::FontRequest request =
      requestFor(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  state.SetLabel(std::to_string(request.height) + " x " + std::to_string(request.width) + " px glyphs");
  for (auto _ : state) {
    const GLuint base = glGenLists(kGlyphs);
    if (wgl::BitmapFont::build(request, 0, kGlyphs, base) != wgl::FontStatus::Ok) {
      return state.SkipWithError("build failed");
    }
    glDeleteLists(base, kGlyphs);
  }
  state.SetItemsProcessed(state.iterations() * kGlyphs);
}
BENCHMARK(BM_BuildGlyphLists)
    ->Args({600, 400})
    ->Args({800, 600})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond);

// The FreeType share of it: rendering the 1110 glyph bitmaps alone.
void BM_RenderGlyphBitmaps(benchmark::State& state) {
  const wgl::FontRequest request =
      requestFor(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::unique_ptr<wgl::GlyphRasterizer> rasterizer;
  if (wgl::GlyphRasterizer::open(request, &rasterizer) != wgl::FontStatus::Ok) {
    return state.SkipWithError("no face");
  }
  wgl::GlyphBitmap glyph;
  for (auto _ : state) {
    for (std::uint32_t code = 0; code < kGlyphs; ++code) {
      rasterizer->render(code, &glyph);
      benchmark::DoNotOptimize(glyph.bits.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * kGlyphs);
}
BENCHMARK(BM_RenderGlyphBitmaps)->Args({800, 600})->Unit(benchmark::kMillisecond);

// One label as the text routine draws it: measuring pass, then drawing.
// Arg 0: Cyrillic label in 16-bit codes, as the control calls the lists;
// arg 1: a Latin label of the same length in 16-bit codes; arg 2: the same in
// 8-bit codes, which Mesa can draw from its glyph atlas; arg 3: a short
// Cyrillic label ("5 мВ"), which shows the fixed cost per label.
void BM_DrawLabel(benchmark::State& state) {
  if (!context().context)
    return state.SkipWithError("no off-screen context");
  wgl::OffscreenContext& c = *context().context;
  if (c.resize(800, 600) != wgl::ContextStatus::Ok)
    return state.SkipWithError("resize failed");
  glViewport(0, 0, 800, 600);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 800, 0, 600, -1, 1);
  const GLuint base = glGenLists(kGlyphs);
  if (wgl::BitmapFont::build(requestFor(800, 600), 0, kGlyphs, base) != wgl::FontStatus::Ok) {
    return state.SkipWithError("build failed");
  }
  const int variant = static_cast<int>(state.range(0));
  const bool bytes = variant == 2;
  const char* text = variant == 0   ? u8"Канал 1: 200 мВ/дел  500 мкс"
                     : variant == 3 ? u8"5 мВ"
                                    : "Chan 1: 200 mV/div  500 us/d";
  const auto codes = wgl::TextCodes::fromUtf8(text, kGlyphs);
  const std::vector<GLubyte> narrow(codes.begin(), codes.end());
  const GLenum type = bytes ? GL_UNSIGNED_BYTE : GL_UNSIGNED_SHORT;
  const void* data = bytes ? static_cast<const void*>(narrow.data()) : codes.data();
  const auto n = static_cast<GLsizei>(codes.size());
  state.SetLabel(std::to_string(n) + " glyphs, " + (bytes ? "8-bit" : "16-bit") + " codes");
  glListBase(base);
  for (auto _ : state) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_ZERO, GL_ONE);
    glRasterPos2f(100, 300);
    glCallLists(n, type, data);
    GLfloat pos[4];
    glGetFloatv(GL_CURRENT_RASTER_POSITION, pos);
    glDisable(GL_BLEND);
    glColor3f(1, 1, 0);
    glRasterPos2f(700 - (pos[0] - 100), 300);
    glCallLists(n, type, data);
  }
  glFinish();
  glDeleteLists(base, kGlyphs);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawLabel)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
