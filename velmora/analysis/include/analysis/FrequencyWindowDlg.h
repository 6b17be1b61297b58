// The spectrum window: a modeless tool window of the main window with one
// grid graph per input channel, a button per channel that shows or hides its
// graph (the last shown one stays), and the weighting-window selector.
//
// Created on the first show and then only hidden and shown again. Closing it
// posts kMsgSpectrumWindowClosed to its owner, which hides it and releases its
// panel button. It computes the spectra of the display buffers on each tick it
// is handed (CSpectrumCalc) and shows those of the shown channels.
//
// Public surface for the program and for remote control: Show/Hide,
// ClickChannelButton, SelectWindow, the settings (LoadSaves/TakeSaves) and the
// per-tick and per-geometry calls.
#ifndef ANALYSIS_FREQUENCYWINDOWDLG_H
#define ANALYSIS_FREQUENCYWINDOWDLG_H

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/CScaleTable.h"
#include "acquisition/ChannelIndex.h"
#include "acquisition/SampleBuffers.h"
#include "acquisition/SweepGeometry.h"
#include "analysis/FrequencyWindowSaves.h"
#include "analysis/PowerAverager.h"
#include "analysis/FrequencyAnalysis.h"
#include "analysis/FrequencyAxis.h"
#include "ui/CDialog.h"
#include "ui/CGridgl.h"
#include "ui/CKxbuttonctrl1.h"
#include "ui/CKxregulatorctrl1.h"
#include "ui/CTextdispctrl1.h"

namespace velmora {

// Posted to the owner when the user closes the window.
constexpr uint32_t kMsgSpectrumWindowClosed = 0x432;

constexpr int kSpectrumDialogResource = 142;
constexpr int kIdSpectrumGraph1 = 1185;
constexpr int kIdSpectrumGraph2 = 1184;
constexpr int kIdSpectrumChannel1 = 1187;
constexpr int kIdSpectrumChannel2 = 1188;
constexpr int kIdSpectrumWindowCaption = 1193;
constexpr int kIdSpectrumWindowList = 1166;

// The window's texts, from the panel's text table.
struct SpectrumTexts {
  std::string title = "Спектр";
  std::string channelPrefix = "Канал";
  std::string levelLabel = " уровень(СКЗ) ";
  std::string frequencyLabel = "Частота ";
  std::string decibelUnit = "дБ";
  std::string windowLabel = "Весовое окно";
  // In the text table's order; the selector swaps the last two.
  std::vector<std::string> windowNames = {"Прямоугольное", "Хана",         "Хэмминга",
                                          "Блэкмана",      "Блэкмана стд", "Барлета"};
  std::string levelUnit = "мВ";
  std::string frequencyUnit = "Гц";
};

struct SpectrumColours {
  ui::OleColor buttonText = ui::MakeRgb(255, 255, 255);
  ui::OleColor buttonBackground = ui::MakeRgb(96, 96, 96);
  ui::OleColor buttonPressed = ui::MakeRgb(0, 128, 0);
  ui::OleColor listText = ui::MakeRgb(255, 255, 255);
  ui::OleColor listBackground = ui::MakeRgb(64, 64, 64);
  ui::OleColor labelText = ui::MakeRgb(255, 255, 255);
  ui::OleColor labelBackground = ui::MakeRgb(0, 0, 0);
  // The curve of each channel graph, as the channel's trace on the display.
  std::array<ui::OleColor, kChannelCount> curves = {ui::MakeRgb(255, 0, 255), ui::MakeRgb(255, 255, 0),
                                                    ui::MakeRgb(0, 255, 255)};
  ui::OleColor grid = ui::MakeRgb(70, 70, 70);
  ui::OleColor text = ui::MakeRgb(220, 220, 220);
};

class CSpectrDlg : public ui::CDialog {
 public:
  explicit CSpectrDlg(SpectrumTexts texts = {});
  ~CSpectrDlg() override;

  // Shows the window, creating it the first time as a tool window of owner;
  // false when it cannot be created.
  bool Show(ui::CWnd* owner);
  void Hide();
  bool IsCreatedWindow() const { return created_; }

  // The user's controls, as a click or a choice on them.
  bool ClickChannelButton(int channel);
  bool SelectWindow(int index);

  bool IsChannelShown(int channel) const;
  int WindowIndex() const { return windowIndex_; }
  ui::CGridgl* Graph(int channel) const;
  ui::CKxbuttonctrl1* ChannelButton(int channel) const;
  ui::CKxregulatorctrl1* WindowList() const { return list_.get(); }
  ui::CTextdispctrl1* WindowCaption() const { return caption_.get(); }
  const SpectrumTexts& Texts() const { return texts_; }
  // Texts used when the window is made; later calls do not change a made one.
  void SetTexts(SpectrumTexts texts) {
    if (!created_)
      texts_ = std::move(texts);
  }

  // The display buffers are n points long now.
  void ResizeSpectrumBuffers(int n);
  // The frequency axis of both graphs for this geometry; only once the window
  // exists.
  void UpdateFrequencyAxis(const SweepGeometry& geometry);
  const FrequencyAxis& Axis() const { return axis_; }
  // One tick: both spectra, then, with the window made, the shown ones into
  // their graphs.
  void UpdateSpectrum(const SampleBuffers& buffers, const std::array<float, kChannelCount>& voltsPerDiv);
  void ComputeSpectra(const SampleBuffers& buffers, const std::array<float, kChannelCount>& voltsPerDiv);
  void ShowSpectra();
  CSpectrumCalc& Calc() { return calc_; }
  const CSpectrumCalc& Calc() const { return calc_; }

  void ApplyColours(const SpectrumColours& colours);

  // Settings kept from the file at start, and what goes into it at exit: the
  // live state if the window was made in this run, else the kept copy.
  void LoadSaves(const CSpectrSaves& saves);
  bool SavesLoaded() const { return loaded_; }
  CSpectrSaves TakeSaves() const;

  // ui::CDialog.
  bool OnInitDialog() override;
  void OnOK() override {} // Enter does not close a tool window
  void OnCancel() override { OnClose(); }
  void OnClose() override;

  // Client size the window opens with.
  static constexpr int kInitialWidth = 760;
  static constexpr int kInitialHeight = 560;
  static constexpr int kMinimumWidth = 360;
  static constexpr int kMinimumHeight = 300;

 private:
  void OnChannelButton(int channel);
  void OnWindowChanged();
  void LayoutGraphs();
  void LayoutTopRow();
  void Layout();
  void RestartAveraging();
  ui::CGridgl& GraphRef(int channel) const;

  SpectrumTexts texts_;
  SpectrumColours colours_;
  CScaleTable frequencyTable_;
  ui::CWnd* owner_ = nullptr;
  std::unique_ptr<ui::CGridgl> graph1_, graph2_;
  std::unique_ptr<ui::CKxbuttonctrl1> button1_, button2_;
  std::unique_ptr<ui::CTextdispctrl1> caption_;
  std::unique_ptr<ui::CKxregulatorctrl1> list_;
  std::array<int32_t, kChannelCount> shown_ = {0, 1, 0};
  int32_t windowIndex_ = 0;
  int clientWidth_ = kInitialWidth;
  int clientHeight_ = kInitialHeight;
  bool created_ = false;
  bool loaded_ = false;
  CSpectrSaves kept_;
  CSpectrumCalc calc_;
  FrequencyAxis axis_;
  std::array<CSpectrumAverager, kChannelCount> averagers_;
};

} // namespace velmora

#endif
