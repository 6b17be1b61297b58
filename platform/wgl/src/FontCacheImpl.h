#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "wgl/FontCache.h"

namespace wgl {

// One opened face. FreeType faces are not safe for concurrent use, so whoever
// sizes and renders with it holds its lock for the whole job.
struct CachedFace {
  FT_Face face = nullptr;
  std::mutex lock;
};

class FontCache::Impl {
 public:
  Impl();
  ~Impl();

  FontStatus match(const std::string& faceName, int weight, bool italic, FontMatch* out);
  // The opened face of a match; stays valid as long as the cache lives.
  FontStatus face(const FontMatch& match, CachedFace** out);

 private:
  FontStatus ensureInitialised();

  std::mutex lock_;
  FcConfig* config_ = nullptr;
  FT_Library library_ = nullptr;
  bool initialised_ = false;
  FontStatus initStatus_ = FontStatus::Ok;
  std::map<std::string, FontMatch> matches_;
  std::map<std::string, std::unique_ptr<CachedFace>> faces_;
};

} // namespace wgl
