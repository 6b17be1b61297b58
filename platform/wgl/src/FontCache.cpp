/*
 * Finds font files through fontconfig and opens them with FreeType, keeping both results for the
 * life of the cache. A request goes through match, which yields a FontMatch, and that in turn is
 * the key for face, which yields a shared CachedFace. Both initialise the libraries on first use
 * and guard the maps with one lock. Work on an opened face takes that face's own lock instead.
 */
#include "wgl/FontCache.h"

#include "FontCacheImpl.h"

namespace wgl {

namespace {

// The newlines keep the fields apart: Arial, 700, italic becomes "Arial\n700\ni". Weight and slant
// belong in the key because each can lead to a different file.
std::string matchKey(const std::string& faceName, int weight, bool italic) {
  return faceName + '\n' + std::to_string(weight) + (italic ? "\ni" : "\nr");
}

// The index is needed because one font file can hold several faces.
std::string faceKey(const FontMatch& match) {
  return match.file + '\n' + std::to_string(match.index);
}

// Returns a copy, since the string fontconfig hands out belongs to the pattern and dies with it. A
// missing property gives an empty string.
std::string patternString(FcPattern* pattern, const char* object) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || value == nullptr)
    return {};
  return reinterpret_cast<const char*>(value);
}

} // namespace

FontCache::Impl::Impl() = default;

FontCache::Impl::~Impl() {
  // Faces go before the library: FT_Done_FreeType also destroys the faces still open, so releasing
  // them afterwards would touch freed memory.
  for (auto& entry : faces_)
    FT_Done_Face(entry.second->face);
  faces_.clear();
  if (library_ != nullptr)
    FT_Done_FreeType(library_);
  if (config_ != nullptr)
    FcConfigDestroy(config_);
}

// Both callers hold lock_. The flag is set before the attempt, so a failure is remembered and
// returned on later calls without retrying.
FontStatus FontCache::Impl::ensureInitialised() {
  if (initialised_)
    return initStatus_;
  initialised_ = true;
  // A configuration of our own, so that nothing else in the process can pull
  // the font set from under the cached matches.
  config_ = FcInitLoadConfigAndFonts();
  if (config_ == nullptr)
    return initStatus_ = FontStatus::FontConfigFailed;
  if (FT_Init_FreeType(&library_) != 0) {
    library_ = nullptr;
    return initStatus_ = FontStatus::FreeTypeFailed;
  }
  return initStatus_ = FontStatus::Ok;
}

FontStatus FontCache::Impl::match(const std::string& faceName, int weight, bool italic,
                                  FontMatch* out) {
  if (faceName.empty() || weight < 1 || weight > 1000 || out == nullptr) {
    return FontStatus::InvalidArgument;
  }
  std::lock_guard<std::mutex> guard(lock_);
  FontStatus status = ensureInitialised();
  if (status != FontStatus::Ok)
    return status;

  const std::string key = matchKey(faceName, weight, italic);
  auto found = matches_.find(key);
  if (found != matches_.end()) {
    *out = found->second;
    return FontStatus::Ok;
  }

  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr)
    return FontStatus::FontConfigFailed;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(faceName.c_str()));
  // Fontconfig has its own weight scale, on which 700 becomes 200; the result is converted back
  // below.
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // The control asks for the Cyrillic character set; prefer faces that have it.
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ru"));
  // FcFontMatch expects both substitutions first: the configuration's aliases, then defaults for
  // whatever is still unset.
  FcConfigSubstitute(config_, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);

  FcResult result = FcResultNoMatch;
  FcPattern* matched = FcFontMatch(config_, pattern, &result);
  FcPatternDestroy(pattern);
  if (matched == nullptr)
    return FontStatus::FaceNotFound;

  FontMatch m;
  m.file = patternString(matched, FC_FILE);
  // A failed get leaves its target untouched, so the index stays 0; the weight and slant below
  // rely on preset values in the same way.
  FcPatternGetInteger(matched, FC_INDEX, 0, &m.index);
  m.family = patternString(matched, FC_FAMILY);
  m.style = patternString(matched, FC_STYLE);
  int fcWeight = FC_WEIGHT_REGULAR;
  FcPatternGetInteger(matched, FC_WEIGHT, 0, &fcWeight);
  m.weight = FcWeightToOpenType(fcWeight);
  int slant = FC_SLANT_ROMAN;
  FcPatternGetInteger(matched, FC_SLANT, 0, &slant);
  m.italic = slant != FC_SLANT_ROMAN;
  FcBool embolden = FcFalse;
  m.syntheticBold =
      FcPatternGetBool(matched, FC_EMBOLDEN, 0, &embolden) == FcResultMatch && embolden;
  FcMatrix* matrix = nullptr;
  // A non-zero xy term is a horizontal shear, the sign of a slant made by transformation. It is
  // looked at only when italic was requested.
  m.syntheticItalic = italic &&
                      FcPatternGetMatrix(matched, FC_MATRIX, 0, &matrix) == FcResultMatch &&
                      matrix != nullptr && matrix->xy != 0;
  FcBool scalable = FcFalse;
  FcPatternGetBool(matched, FC_SCALABLE, 0, &scalable);
  FcPatternDestroy(matched);
  // Failures return before the insertion, so only successful matches are cached.
  if (m.file.empty() || !scalable)
    return FontStatus::FaceNotFound;

  matches_.emplace(key, m);
  *out = m;
  return FontStatus::Ok;
}

// The cache keeps ownership of the returned face. Entries stay until destruction and sit behind
// unique_ptr, so the pointer survives later insertions.
FontStatus FontCache::Impl::face(const FontMatch& match, CachedFace** out) {
  std::lock_guard<std::mutex> guard(lock_);
  FontStatus status = ensureInitialised();
  if (status != FontStatus::Ok)
    return status;
  const std::string key = faceKey(match);
  auto found = faces_.find(key);
  if (found != faces_.end()) {
    *out = found->second.get();
    return FontStatus::Ok;
  }
  auto cached = std::make_unique<CachedFace>();
  if (FT_New_Face(library_, match.file.c_str(), match.index, &cached->face) != 0) {
    return FontStatus::FaceLoadFailed;
  }
  if (!FT_IS_SCALABLE(cached->face)) {
    // CachedFace does not release the FreeType face itself, so a rejected one must be closed here.
    FT_Done_Face(cached->face);
    return FontStatus::FaceLoadFailed;
  }
  FT_Select_Charmap(cached->face, FT_ENCODING_UNICODE);
  *out = cached.get();
  faces_.emplace(key, std::move(cached));
  return FontStatus::Ok;
}

FontCache& FontCache::shared() {
  // Built on the first call; the language makes this initialisation thread-safe.
  static FontCache cache;
  return cache;
}

FontCache::FontCache() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
FontCache::~FontCache() = default;

FontStatus FontCache::match(const std::string& faceName, int weight, bool italic, FontMatch* out) {
  return impl_->match(faceName, weight, italic, out);
}

bool FontCache::hasGlyph(const FontMatch& match, char32_t code) {
  CachedFace* cached = nullptr;
  if (impl_->face(match, &cached) != FontStatus::Ok)
    return false;
  std::lock_guard<std::mutex> guard(cached->lock);
  // FreeType returns glyph index 0 for a code the face does not map.
  return FT_Get_Char_Index(cached->face, code) != 0;
}

} // namespace wgl
