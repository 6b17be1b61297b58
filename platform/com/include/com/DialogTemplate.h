#pragma once
// A dialog resource as a component hands it to its host: caption, size and
// items in dialog units, and the font the units are measured in. The host
// turns it into a real window (a modal dialog, or a property page's child).
#include <cstdint>
#include <string>
#include <vector>

namespace com {

struct DialogItem {
  enum class Kind { Icon, Static, DefPushButton, PushButton };
  Kind kind = Kind::Static;
  int32_t id = -1;  // -1 for statics without an identifier
  std::wstring text;
  int32_t x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  // Icons: square RGBA picture, top-down rows (iconSize x iconSize x 4 bytes).
  int32_t iconSize = 0;
  std::vector<uint8_t> iconPixels;
};

struct DialogTemplate {
  int32_t resourceId = 0;
  std::wstring caption;                  // empty for a child page
  int32_t x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  bool child = false;                    // a page inside a sheet rather than a popup
  std::wstring fontFace;
  int32_t fontPoints = 8;
  std::vector<DialogItem> items;

  const DialogItem* Find(int32_t itemId) const {
    for (const DialogItem& item : items)
      if (item.id == itemId) return &item;
    return nullptr;
  }
};

// Results of a modal run: the identifier of the button that closed it.
constexpr int32_t kDialogOk = 1;
constexpr int32_t kDialogCancel = 2;

}  // namespace com
