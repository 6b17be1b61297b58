// The panel's text table: every text the main window shows, filled once when the
// window is created. Captions keep their leading and trailing spaces, which
// centre them.
#ifndef PANEL_PANELTEXTS_H
#define PANEL_PANELTEXTS_H

#include <map>
#include <string>
#include <vector>

namespace velmora {

struct PanelTextTable {
  std::string windowTitle;
  std::map<int, std::string> captions;       // text displays by id
  std::map<int, std::string> buttonCaptions; // buttons by id

  // Display caption parts.
  std::string channelPrefix, horizontal, trigger, delay, verticalPosition, divisions, mathName;
  // Unit labels.
  std::vector<std::string> frequencyUnits, angleUnits, timeUnits, voltageUnits;

  // Texts of the dialogs and files that later parts of the program build.
  std::vector<std::string> measurementNames;
  std::vector<std::string> timeCursorReadouts, levelCursorReadouts, cursorChannels;
  std::vector<std::string> measureDialog;
  std::vector<std::string> recording;
  std::vector<std::string> spectrum;
  std::vector<std::string> spectrumWindows;
};

PanelTextTable MakePanelTextTable();

// String resources.
inline constexpr const char* kStrAboutMenu = "&About Velmora...";
inline constexpr const char* kStrDialogFailed =
    "Не удалось создать диалог. Перезапустите программу и попробуйте снова.";
inline constexpr const char* kStrSocketsFailed = "Windows sockets initialization failed.";
inline constexpr const char* kStrMemoryFailed =
    "Ошибка работы с памятью.\nВозможно, не хватает оперативной памяти.\nЗакройте лишние "
    "приложения и перезапустите программу.";
inline constexpr const char* kStrVersionFormat = "Velmora версия %d.%d.%d.%d";

} // namespace velmora

#endif
