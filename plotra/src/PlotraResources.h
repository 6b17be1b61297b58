#pragma once
// The control's resources: its string table, the about box (dialog 1), the
// property page's dialog (200), and the toolbox picture and icon (1).
#include <com/DialogTemplate.h>

#include <cstdint>
#include <string>
#include <vector>

namespace plotra {

constexpr int32_t kIdsPlotra = 1;          // the type name
constexpr int32_t kIdsPlotraPpg = 2;       // the page's name
constexpr int32_t kIdsPlotraPpgCaption = 200;
constexpr int32_t kIddAboutBoxPlotra = 1;
constexpr int32_t kIddPropPagePlotra = 200;

// The string of a resource id; empty for an unknown one.
std::wstring LoadResourceString(int32_t id);
// Dialog 1 and dialog 200 as the host shows them.
com::DialogTemplate AboutBoxDialog();
com::DialogTemplate PropPageDialog();
// The control's picture: a trace on a dark screen, size x size, RGBA rows
// top-down (16 for the toolbox bitmap, 32 for the icon).
std::vector<uint8_t> PlotraPicture(int32_t size);

}  // namespace plotra
