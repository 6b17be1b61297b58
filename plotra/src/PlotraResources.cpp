/*
 * Builds the control's strings, dialogs and picture in code, without reading a file. Each call
 * returns a fresh value owned by the caller, and the about box embeds the 32-pixel picture as its
 * icon.
 */
#include "PlotraResources.h"

#include <cmath>

namespace plotra {

std::wstring LoadResourceString(int32_t id) {
  switch (id) {
    case kIdsPlotra: return L"Plotra Control";
    case kIdsPlotraPpg: return L"Plotra Property Page";
    case kIdsPlotraPpgCaption: return L"General";
    default: return std::wstring();
  }
}

com::DialogTemplate AboutBoxDialog() {
  using Kind = com::DialogItem::Kind;
  com::DialogTemplate d;
  d.resourceId = kIddAboutBoxPlotra;
  d.caption = L"About Plotra Control";
  d.x = 34;
  d.y = 22;
  d.cx = 293;
  d.cy = 47;
  d.fontFace = L"MS Sans Serif";
  d.fontPoints = 8;
  // The icon resource shown by a static without an identifier.
  com::DialogItem icon{Kind::Icon, -1, L"", 10, 10, 20, 20, 32, PlotraPicture(32)};
  d.items.push_back(icon);
  d.items.push_back({Kind::Static, -1, L"Plotra Control, Version 1.0", 40, 10, 170, 8, 0, {}});
  d.items.push_back({Kind::Static, -1, L"Display control of the velmora oscilloscope", 39, 24, 247, 16, 0, {}});
  d.items.push_back({Kind::DefPushButton, com::kDialogOk, L"OK", 254, 7, 32, 16, 0, {}});
  return d;
}

com::DialogTemplate PropPageDialog() {
  com::DialogTemplate d;
  d.resourceId = kIddPropPagePlotra;
  d.cx = 250;
  d.cy = 62;
  // A child dialog without caption or buttons of its own, to sit inside a frame supplied by the
  // host.
  d.child = true;
  d.fontFace = L"MS Sans Serif";
  d.fontPoints = 8;
  d.items.push_back({com::DialogItem::Kind::Static, -1,
                     L"TODO: Place controls to manipulate properties of Plotra Control on this dialog.", 7, 25, 229,
                     16, 0, {}});
  return d;
}

std::vector<uint8_t> PlotraPicture(int32_t size) {
  // Also keeps a negative size from becoming a huge unsigned one below.
  if (size <= 0) return {};
  const size_t n = static_cast<size_t>(size);
  std::vector<uint8_t> px(n * n * 4, 0);
  auto put = [&](int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b) {
    if (x < 0 || y < 0 || x >= size || y >= size) return;
    uint8_t* p = &px[(static_cast<size_t>(y) * n + static_cast<size_t>(x)) * 4];
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = 255;
  };
  // Grey frame, black screen, a centre cross and one period of a sine.
  for (int32_t y = 0; y < size; ++y)
    for (int32_t x = 0; x < size; ++x) {
      // The frame is tested first, so the centre cross ends one pixel short of the border.
      const bool edge = x == 0 || y == 0 || x == size - 1 || y == size - 1;
      if (edge) put(x, y, 160, 160, 160);
      else if (x == size / 2 || y == size / 2) put(x, y, 70, 70, 70);
      else put(x, y, 0, 0, 0);
    }
  const double pi = std::acos(-1.0);
  // Leaves out the frame's columns. For sizes 1 and 2 the body does not run, so the division by
  // size - 2 never meets zero.
  for (int32_t x = 1; x < size - 1; ++x) {
    const double phase = 2.0 * pi * (x - 1) / (size - 2);
    // Rows count downwards, hence the subtracted sine. At size 32 the middle is 15.5 and the
    // amplitude 28 / 3, about 9.3, so the curve runs between rows 6 and 25, clear of the frame.
    const int32_t y = static_cast<int32_t>(std::lround((size - 1) / 2.0 - std::sin(phase) * (size - 4) / 3.0));
    put(x, y, 0, 255, 0);
  }
  return px;
}

}  // namespace plotra
