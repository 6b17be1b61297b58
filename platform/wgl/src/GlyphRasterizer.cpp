#include "wgl/GlyphRasterizer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H
#include FT_SIZES_H

#include <cmath>
#include <cstring>
#include <mutex>

#include "FontCacheImpl.h"

namespace wgl {

namespace {

constexpr int kDefaultCellHeight = 16;
// Beyond this a "glyph" would be bigger than any screen; refuse it rather
// than render 1110 huge bitmaps.
constexpr int kMaxPixels = 4096;

// Unscaled vertical extent of the face's cell and its ascent (font units).
void cellExtent(FT_Face face, double* cell, double* ascent) {
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 != nullptr && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    *cell = double(os2->usWinAscent) + double(os2->usWinDescent);
    *ascent = os2->usWinAscent;
    return;
  }
  *cell = double(face->ascender) - double(face->descender);
  *ascent = face->ascender;
  if (*cell <= 0) {
    *cell = face->units_per_EM;
    *ascent = face->units_per_EM * 0.8;
  }
}

// Unscaled average character width (font units). The frequency-weighted mean
// of the lowercase letters and the space, as the first OS/2 tables defined it:
// for Arial that is exactly its stored average width (904 units regular, 983
// bold), and a metric-compatible face has the same advances, so a face like
// Liberation Sans gets the stretch Arial would get. Later OS/2 versions average
// all glyphs, which depends on the repertoire of the file and would not match.
double averageWidth(FT_Face face) {
  static constexpr int kWeights[27] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6,  35, 20, 56,
                                       56, 17, 4,  49, 56,  71, 31, 10, 18, 3, 18, 2,  166};
  double weighted = 0;
  bool complete = true;
  for (int i = 0; i < 27 && complete; ++i) {
    const char32_t c = i < 26 ? static_cast<char32_t>('a' + i) : U' ';
    const FT_UInt index = FT_Get_Char_Index(face, c);
    FT_Fixed advance = 0;
    complete = index != 0 && FT_Get_Advance(face, index, FT_LOAD_NO_SCALE, &advance) == 0;
    weighted += double(advance) * kWeights[i];
  }
  if (complete && weighted > 0)
    return weighted / 1000.0;

  // A face without Latin lowercase: its stored average, else the mean advance
  // of what printable ASCII it has.
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 != nullptr && os2->version != 0xFFFF && os2->xAvgCharWidth > 0)
    return os2->xAvgCharWidth;
  double sum = 0;
  int n = 0;
  for (char32_t c = 0x20; c < 0x7F; ++c) {
    const FT_UInt index = FT_Get_Char_Index(face, c);
    FT_Fixed advance = 0;
    if (index != 0 && FT_Get_Advance(face, index, FT_LOAD_NO_SCALE, &advance) == 0 && advance > 0) {
      sum += double(advance);
      ++n;
    }
  }
  return n > 0 ? sum / n : face->units_per_EM * 0.5;
}

} // namespace

class GlyphRasterizer::Impl {
 public:
  ~Impl() {
    if (size == nullptr)
      return;
    std::lock_guard<std::mutex> guard(cached->lock);
    FT_Done_Size(size);
  }

  CachedFace* cached = nullptr;
  FT_Size size = nullptr; // our own size object, so rasterizers of one face can coexist
  FontMetrics metrics;
  bool emboldenSynthetically = false;
  bool slantSynthetically = false;
};

FontStatus GlyphRasterizer::open(const FontRequest& request, std::unique_ptr<GlyphRasterizer>* out) {
  if (out == nullptr || request.faceName.empty() || request.weight < 1 || request.weight > 1000 ||
      request.height < -kMaxPixels || request.height > kMaxPixels || request.width < -kMaxPixels || request.width > kMaxPixels) {
    return FontStatus::InvalidArgument;
  }
  FontCache::Impl& cache = FontCache::shared().impl();
  FontMatch match;
  FontStatus status = cache.match(request.faceName, request.weight, request.italic, &match);
  if (status != FontStatus::Ok)
    return status;
  CachedFace* cached = nullptr;
  status = cache.face(match, &cached);
  if (status != FontStatus::Ok)
    return status;

  auto impl = std::make_unique<Impl>();
  impl->cached = cached;
  std::lock_guard<std::mutex> guard(cached->lock);
  FT_Face face = cached->face;
  if (FT_New_Size(face, &impl->size) != 0) {
    impl->size = nullptr;
    return FontStatus::SizeFailed;
  }
  FT_Activate_Size(impl->size);

  // The platform's rule: a positive height is the cell height (ascent plus
  // descent), a negative one the em height; a non-zero width stretches the em
  // horizontally until the face's average character width is that many pixels.
  const double upem = face->units_per_EM;
  double cell = 0;
  double ascent = 0;
  cellExtent(face, &cell, &ascent);
  double emHeight = 0;
  if (request.height > 0) {
    emHeight = request.height * upem / cell;
  } else if (request.height < 0) {
    emHeight = -request.height;
  } else {
    emHeight = kDefaultCellHeight * upem / cell;
  }
  const double avg = averageWidth(face);
  const double emWidth = request.width != 0 ? std::abs(request.width) * upem / avg : emHeight;
  const FT_F26Dot6 w26 = std::max<FT_F26Dot6>(64, std::lround(emWidth * 64));
  const FT_F26Dot6 h26 = std::max<FT_F26Dot6>(64, std::lround(emHeight * 64));
  if (FT_Set_Char_Size(face, w26, h26, 72, 72) != 0)
    return FontStatus::SizeFailed;

  FontMetrics& m = impl->metrics;
  m.family = match.family;
  m.style = match.style;
  m.file = match.file;
  m.emWidthPx = w26 / 64.0;
  m.emHeightPx = h26 / 64.0;
  m.ascentPx = static_cast<int>(std::lround(ascent * m.emHeightPx / upem));
  m.descentPx = static_cast<int>(std::lround((cell - ascent) * m.emHeightPx / upem));
  m.averageWidthPx = static_cast<int>(std::lround(avg * m.emWidthPx / upem));
  // Like the platform's font mapper: bold and italic are synthesised when the
  // family has no such style. fontconfig says so (and then reports the asked
  // weight); the weight check covers configurations without that rule.
  impl->emboldenSynthetically = match.syntheticBold || (request.weight >= 600 && match.weight < 600);
  impl->slantSynthetically = match.syntheticItalic || (request.italic && !match.italic);
  m.syntheticBold = impl->emboldenSynthetically;

  out->reset(new GlyphRasterizer(std::move(impl)));
  return FontStatus::Ok;
}

GlyphRasterizer::GlyphRasterizer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
GlyphRasterizer::~GlyphRasterizer() = default;

const FontMetrics& GlyphRasterizer::metrics() const {
  return impl_->metrics;
}

void GlyphRasterizer::render(char32_t code, GlyphBitmap* out) {
  std::lock_guard<std::mutex> guard(impl_->cached->lock);
  FT_Face face = impl_->cached->face;
  FT_Activate_Size(impl_->size);
  out->width = out->rows = out->left = out->top = out->advance = 0;
  out->bits.clear();

  const FT_UInt index = FT_Get_Char_Index(face, code);
  out->hasGlyph = index != 0;
  // Hinted for 1-bit output, as the platform's bitmap fonts are.
  if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_MONO) != 0) {
    out->hasGlyph = false;
    return;
  }
  FT_GlyphSlot slot = face->glyph;
  if (impl_->slantSynthetically)
    FT_GlyphSlot_Oblique(slot);
  if (impl_->emboldenSynthetically)
    FT_GlyphSlot_Embolden(slot);
  out->advance = static_cast<int>((slot->advance.x + 32) >> 6);
  if (!out->hasGlyph)
    return; // the missing glyph only lends its advance

  if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) {
    return;
  }
  const FT_Bitmap& bm = slot->bitmap;
  if (bm.width == 0 || bm.rows == 0 || bm.buffer == nullptr)
    return;
  bool anyInk = false;
  const int width = static_cast<int>(bm.width);
  const int rows = static_cast<int>(bm.rows);
  const int rowBytes = (width + 7) / 8;
  out->width = width;
  out->rows = rows;
  out->left = slot->bitmap_left;
  out->top = slot->bitmap_top;
  out->bits.assign(static_cast<size_t>(rowBytes) * rows, 0);

  for (int r = 0; r < rows; ++r) {
    // FreeType rows run top-down, glBitmap's bottom-up.
    const unsigned char* src = bm.pitch >= 0
                                   ? bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch
                                   : bm.buffer + static_cast<ptrdiff_t>(rows - 1 - r) * -bm.pitch;
    std::uint8_t* dst = out->bits.data() + static_cast<size_t>(rows - 1 - r) * rowBytes;
    if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
      std::memcpy(dst, src, rowBytes);
      // Bits past the width belong to no pixel; keep them clear.
      if (width % 8 != 0)
        dst[rowBytes - 1] &= static_cast<std::uint8_t>(0xFF << (8 - width % 8));
    } else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
      // Embedded grey bitmaps, if any: threshold at half coverage.
      const int half = bm.num_grays > 1 ? (bm.num_grays - 1) / 2 : 0;
      for (int x = 0; x < width; ++x) {
        if (src[x] > half)
          dst[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      }
    }
    for (int b = 0; b < rowBytes && !anyInk; ++b)
      anyInk = dst[b] != 0;
  }
  // FreeType gives blank glyphs such as the space a 1 x 1 bitmap; an empty
  // one draws the same and keeps the list small.
  if (!anyInk) {
    out->width = out->rows = out->left = out->top = 0;
    out->bits.clear();
  }
}

} // namespace wgl
