/*
 * Runs the modeless spectrum window with a graph and a button per channel and a list of window
 * functions. The constructor builds the controls; texts, defaults and loaded settings follow in
 * OnInitDialog, once Show creates the window. For data, ResizeSpectrumBuffers comes first, then
 * UpdateFrequencyAxis, which takes its point count from the resized outputs, and then
 * UpdateSpectrum for each new record. A new window function, record length or axis restarts the
 * averaging, so that unlike spectra are not mixed.
 */
#include "analysis/FrequencyWindowDlg.h"

#include <cmath>

#include "acquisition/ScaleTables.h"
#include "analysis/FftWindows.h"
#include "ui/WindowMessages.h"

namespace velmora {

namespace {

// Layout fractions of the client area.
constexpr double kTopMargin = 0.02;
constexpr double kRowHeight = 0.075;
constexpr double kRowGap = 0.02;
constexpr double kBottomMargin = 0.02;
constexpr double kGraphGap = 0.02;
constexpr double kLeftMargin = 0.05;
constexpr double kButtonWidth = 0.15;
constexpr double kButtonGap = 0.05;
constexpr double kCaptionWidth = 0.15;
constexpr double kListWidth = 0.2;
constexpr double kGraphLeft = 0.02;
constexpr double kGraphWidth = 0.96;

int Floor(double x) {
  return static_cast<int>(std::floor(x));
}

// Rect wants the right and bottom edges, not a size.
ui::Rect At(int x, int y, int w, int h) {
  return ui::Rect{x, y, x + w, y + h};
}

void Put(ui::CGridgl& g, int id, ui::DispValue v) {
  g.SetProperty(id, v);
}

} // namespace

CSpectrDlg::CSpectrDlg(SpectrumTexts texts)
    : CDialog(nullptr, kSpectrumDialogResource),
      texts_(std::move(texts)),
      frequencyTable_(MakeFrequencyTable()),
      graph1_(std::make_unique<ui::CGridgl>(this, kIdSpectrumGraph1)),
      graph2_(std::make_unique<ui::CGridgl>(this, kIdSpectrumGraph2)),
      button1_(std::make_unique<ui::CKxbuttonctrl1>(this, kIdSpectrumChannel1)),
      button2_(std::make_unique<ui::CKxbuttonctrl1>(this, kIdSpectrumChannel2)),
      caption_(std::make_unique<ui::CTextdispctrl1>(this, kIdSpectrumWindowCaption)),
      list_(std::make_unique<ui::CKxregulatorctrl1>(this, kIdSpectrumWindowList)) {
  ShowWindow(false);
  MoveWindow(ui::Rect{0, 0, kInitialWidth, kInitialHeight});
  // The handlers capture this, which holds because the dialog owns the controls.
  button1_->SetOnClick([this] { OnChannelButton(kChannel1); });
  button2_->SetOnClick([this] { OnChannelButton(kChannel2); });
  list_->SetOnValueChanged([this](const std::string&) { OnWindowChanged(); });
  // An options change in one graph restarts the averages of both channels.
  for (ui::CGridgl* g : {graph1_.get(), graph2_.get()})
    g->SetOnOptionsChanged([this] { RestartAveraging(); });
  // The dialog and its static controls paint on solid black.
  OnMessage(ui::WM_CTLCOLORDLG,
            [](uintptr_t, intptr_t) { return ui::MakeColourAnswer(ui::MakeRgb(0, 0, 0)); });
  // Small enough to tuck away, large enough that both graphs keep an axis.
  OnMessage(ui::WM_GETMINMAXINFO, [](uintptr_t, intptr_t l) {
    if (auto* info = reinterpret_cast<ui::MinMaxInfo*>(l)) {
      info->minTrackWidth = kMinimumWidth;
      info->minTrackHeight = kMinimumHeight;
    }
    return intptr_t{0};
  });
  OnMessage(ui::WM_SIZE, [this](uintptr_t type, intptr_t l) {
    // A minimised or empty window keeps the last usable size. Before created_ is set the size is
    // only noted, because OnInitDialog does the first layout itself.
    if (type != ui::SIZE_MINIMIZED && ui::SizeParamWidth(l) > 0 && ui::SizeParamHeight(l) > 0) {
      clientWidth_ = ui::SizeParamWidth(l);
      clientHeight_ = ui::SizeParamHeight(l);
      if (created_)
        Layout();
    }
    return intptr_t{0};
  });
  ApplyColours(colours_);
}

CSpectrDlg::~CSpectrDlg() {
  // The window's views go before the controls they show.
  DestroyWindow();
}

// Any number but channel 2 gives the first graph, so this is for known channels; Graph returns
// null for others.
ui::CGridgl& CSpectrDlg::GraphRef(int channel) const {
  return channel == kChannel2 ? *graph2_ : *graph1_;
}

ui::CGridgl* CSpectrDlg::Graph(int channel) const {
  return channel == kChannel1 ? graph1_.get() : channel == kChannel2 ? graph2_.get() : nullptr;
}

ui::CKxbuttonctrl1* CSpectrDlg::ChannelButton(int channel) const {
  return channel == kChannel1 ? button1_.get() : channel == kChannel2 ? button2_.get() : nullptr;
}

bool CSpectrDlg::IsChannelShown(int channel) const {
  // The channel check comes first and guards the index.
  return IsInputChannel(channel) && shown_[static_cast<size_t>(channel)] != 0;
}

// Only the call that creates the window uses owner; later calls just show the existing window
// again. If creation fails, nothing is shown and a later call tries again.
bool CSpectrDlg::Show(ui::CWnd* owner) {
  if (!IsCreated()) {
    owner_ = owner;
    if (!CreateModeless(owner))
      return false;
  }
  ShowWindow(true);
  return true;
}

void CSpectrDlg::Hide() {
  if (IsCreated())
    ShowWindow(false);
}

// The order matters: loaded settings overwrite the defaults, and the layout needs the final choice
// of shown graphs. created_ comes last, which keeps size messages, axis updates and drawing away
// from a half-built window.
bool CSpectrDlg::OnInitDialog() {
  // 1. Texts.
  SetWindowText(texts_.title);
  for (int ch : {kChannel1, kChannel2}) {
    const std::string number = std::to_string(ch);
    ChannelButton(ch)->SetCaption(texts_.channelPrefix + number);
    ui::CGridgl& g = GraphRef(ch);
    Put(g, ui::CGridgl::kPropLevelUnit, texts_.levelUnit);
    Put(g, ui::CGridgl::kPropFrequencyUnit, texts_.frequencyUnit);
    Put(g, ui::CGridgl::kPropDecibelUnit, texts_.decibelUnit);
    g.Invoke(ui::CGridgl::kMethodFrequencyFormat,
             {texts_.frequencyLabel + "%8.1f" + texts_.frequencyUnit}, nullptr);
    g.Invoke(ui::CGridgl::kMethodLevelFormat,
             {texts_.channelPrefix + number + texts_.levelLabel + "%5.1f" + texts_.levelUnit}, nullptr);
  }
  caption_->SetText(texts_.windowLabel);
  list_->Clear();
  // The items stand in window index order, so the list position can serve as windowIndex_
  // directly.
  for (const std::string& item : SpectrumWindowItems(texts_.windowNames))
    list_->AddItem(item);
  list_->SetSelectedIndex(0);

  // 2. Defaults.
  shown_ = {0, 0, 0};
  shown_[kChannel1] = 1;
  button1_->SetState(1);
  button2_->SetState(0);
  for (ui::CGridgl* g : {graph1_.get(), graph2_.get()}) {
    Put(*g, ui::CGridgl::kPropReadoutShown, int64_t{1});
    Put(*g, ui::CGridgl::kPropGridLines, int64_t{1});
    Put(*g, ui::CGridgl::kPropPointMarks, int64_t{0});
    Put(*g, ui::CGridgl::kPropFixedLevel, int64_t{0});
    Put(*g, ui::CGridgl::kPropCurveFilled, int64_t{0});
    Put(*g, ui::CGridgl::kPropAutoLevel, int64_t{1});
  }

  // 3. The kept settings: each graph's state, then with no pointer on it.
  if (loaded_) {
    for (int ch : {kChannel1, kChannel2}) {
      ui::CGridgl& g = GraphRef(ch);
      g.RestoreState(kept_.graphStates[static_cast<size_t>(ch)]);
      g.ClearPointer();
      shown_[static_cast<size_t>(ch)] = kept_.shown[static_cast<size_t>(ch)] != 0;
      ChannelButton(ch)->SetState(shown_[static_cast<size_t>(ch)]);
    }
    windowIndex_ = kept_.windowIndex;
    // Settings with both graphs off would leave the window empty, so channel 1 is turned on.
    if (!shown_[kChannel1] && !shown_[kChannel2]) {
      shown_[kChannel1] = 1;
      button1_->SetState(1);
    }
    const int index = windowIndex_ >= 0 && windowIndex_ < kSpectrumWindowCount ? windowIndex_ : 0;
    list_->SetSelectedIndex(index);
    // The channel colours are those of the display, whatever a block held.
    ApplyColours(colours_);
  }

  // 4. Layout, then the window counts as made.
  Layout();
  created_ = true;
  return true;
}

void CSpectrDlg::LayoutTopRow() {
  const double W = clientWidth_, H = clientHeight_;
  const int y = Floor(kTopMargin * H), h = Floor(kRowHeight * H);
  const int x0 = Floor(kLeftMargin * W);
  const int w = Floor(kButtonWidth * W);
  const int s = w + Floor(kButtonGap * W);
  button1_->MoveWindow(At(x0, y, w, h));
  button2_->MoveWindow(At(x0 + s, y, w, h));
  // At a width of 1000 the buttons start at 50 and 250, the caption at 500 and the list at 650.
  const int captionX = x0 + 2 * s + Floor(kButtonGap * W);
  const int captionW = Floor(kCaptionWidth * W);
  caption_->MoveWindow(At(captionX, y, captionW, h));
  list_->MoveWindow(At(captionX + captionW, y, Floor(kListWidth * W), h));
}

// The shown graphs share the height under the top row. At a client height of 1000 a single graph
// gets about 865, while two get 422 each with a gap of 20 between them.
void CSpectrDlg::LayoutGraphs() {
  const double W = clientWidth_, H = clientHeight_;
  const double usable = 1.0 - kTopMargin - kRowHeight - kRowGap - kBottomMargin;
  const int k = (shown_[kChannel1] ? 1 : 0) + (shown_[kChannel2] ? 1 : 0);
  // Also keeps the division by k below from dividing by zero.
  if (k == 0)
    return;
  const int height = Floor((usable - (k - 1) * kGraphGap) * H) / k;
  const int top = Floor((kTopMargin + kRowHeight + kRowGap) * H);
  const int x = Floor(kGraphLeft * W), w = Floor(kGraphWidth * W);
  // Counts shown graphs, not channels, so channel 2 moves to the top when it is alone.
  int j = 0;
  for (int ch : {kChannel1, kChannel2}) {
    ui::CGridgl& g = GraphRef(ch);
    if (!shown_[static_cast<size_t>(ch)]) {
      g.ShowWindow(false);
      continue;
    }
    g.MoveWindow(At(x, (height + Floor(kGraphGap * H)) * j + top, w, height));
    g.ShowWindow(true);
    ++j;
  }
}

void CSpectrDlg::Layout() {
  LayoutGraphs();
  LayoutTopRow();
}

// Runs after the button has changed, so GetState is the state the user asked for. It is granted
// unless it would hide the only graph left.
void CSpectrDlg::OnChannelButton(int channel) {
  ui::CKxbuttonctrl1* b = ChannelButton(channel);
  const size_t c = static_cast<size_t>(channel);
  const int other = channel == kChannel1 ? kChannel2 : kChannel1;
  if (b->GetState()) {
    // ShowSpectra skips hidden channels, so the average of a graph that comes back is out of date
    // and starts afresh.
    if (!shown_[c])
      averagers_[c].Restart();
    shown_[c] = 1;
  } else if (shown_[static_cast<size_t>(other)]) {
    shown_[c] = 0;
  } else {
    // The last shown graph stays.
    shown_[c] = 1;
    b->SetState(1);
  }
  Layout();
}

void CSpectrDlg::OnWindowChanged() {
  const int index = list_->GetSelectedIndex();
  // Without a selection the previous window function stays in force.
  if (index >= 0)
    windowIndex_ = index;
  RestartAveraging();
}

// Goes through the control's own click, so shown_ changes in OnChannelButton and not here. False
// for a number that is no channel.
bool CSpectrDlg::ClickChannelButton(int channel) {
  ui::CKxbuttonctrl1* b = ChannelButton(channel);
  return b && b->Click();
}

bool CSpectrDlg::SelectWindow(int index) {
  return list_->UserSelect(index);
}

// Closing only hides the window and tells the owner. Graph states and settings stay alive for the
// next Show.
void CSpectrDlg::OnClose() {
  if (owner_)
    owner_->PostMessage(kMsgSpectrumWindowClosed);
  ShowWindow(false);
}

void CSpectrDlg::RestartAveraging() {
  for (auto& a : averagers_)
    a.Restart();
}

// The graphs keep their old point count until UpdateFrequencyAxis runs; in between, ShowSpectra
// passes over a graph that expects more points than there are.
void CSpectrDlg::ResizeSpectrumBuffers(int n) {
  calc_.ResizeOutputs(n);
  RestartAveraging();
}

void CSpectrDlg::UpdateFrequencyAxis(const SweepGeometry& geometry) {
  if (!created_)
    return;
  const int a = static_cast<int>(calc_.Output(kChannel1).size());
  const FrequencyAxis previous = axis_;
  // The bin spacing is right only if interpFrameLength is also the length of the records given to
  // ComputeSpectra.
  axis_ = MakeFrequencyAxis(a, geometry.interpFrameLength, DisplayPointSeconds(geometry),
                            frequencyTable_);
  // An axis without a unit falls back to the configured text.
  const std::string unit = axis_.unitLabel.empty() ? texts_.frequencyUnit : axis_.unitLabel;
  for (ui::CGridgl* g : {graph1_.get(), graph2_.get()}) {
    Put(*g, ui::CGridgl::kPropPointCount, int64_t{a});
    Put(*g, ui::CGridgl::kPropVisiblePointCount, int64_t{a});
    Put(*g, ui::CGridgl::kPropAxisMin, 0.0);
    Put(*g, ui::CGridgl::kPropAxisMax, axis_.maximum);
    Put(*g, ui::CGridgl::kPropVisibleMin, 0.0);
    Put(*g, ui::CGridgl::kPropVisibleMax, axis_.maximum);
    Put(*g, ui::CGridgl::kPropMinLevelSpan, 0.001);
    Put(*g, ui::CGridgl::kPropFrequencyUnit, unit);
    g->Invoke(ui::CGridgl::kMethodFrequencyFormat, {texts_.frequencyLabel + "%8.1f" + unit}, nullptr);
    // A curve of the old bins would read wrong on the new axis until the next
    // tick (or for good while acquisition is stopped).
    if (previous.binHz != axis_.binHz || previous.points != axis_.points)
      g->ClearPoints();
    g->Invoke(ui::CGridgl::kMethodRedraw, {}, nullptr);
  }
  RestartAveraging();
}

void CSpectrDlg::ComputeSpectra(const SampleBuffers& buffers,
                                const std::array<float, kChannelCount>& voltsPerDiv) {
  calc_.ComputeSpectra(buffers, voltsPerDiv, windowIndex_);
}

void CSpectrDlg::ShowSpectra() {
  for (int ch : {kChannel1, kChannel2}) {
    if (!shown_[static_cast<size_t>(ch)])
      continue;
    ui::CGridgl& g = GraphRef(ch);
    const std::vector<float>& out = calc_.Output(ch);
    const int m = static_cast<int>(out.size());
    // A graph whose axis was not yet set for this record would read past it.
    if (m == 0 || g.PointCount() > m)
      continue;
    // PutPoints receives no length; the check of PointCount above is what keeps it within the m
    // averaged values.
    const float* values = averagers_[static_cast<size_t>(ch)].Add(out.data(), m, g.AveragedFrames());
    g.PutPoints(values);
  }
}

void CSpectrDlg::UpdateSpectrum(const SampleBuffers& buffers,
                                const std::array<float, kChannelCount>& voltsPerDiv) {
  // Spectra are computed even while no window exists; only drawing has to wait for created_.
  ComputeSpectra(buffers, voltsPerDiv);
  if (created_)
    ShowSpectra();
}

void CSpectrDlg::ApplyColours(const SpectrumColours& colours) {
  // Kept because OnInitDialog applies the colours once more after restoring the graph states. It
  // passes colours_ itself, so this assignment has to cope with assigning to itself.
  colours_ = colours;
  for (ui::CKxbuttonctrl1* b : {button1_.get(), button2_.get()}) {
    b->SetColour(ui::CKxbuttonctrl1::kColourText, colours.buttonText);
    b->SetColour(ui::CKxbuttonctrl1::kColourBackground, colours.buttonBackground);
    b->SetColour(ui::CKxbuttonctrl1::kColourPressed, colours.buttonPressed);
  }
  list_->SetColour(ui::CKxregulatorctrl1::kColourText, colours.listText);
  list_->SetColour(ui::CKxregulatorctrl1::kColourBackground, colours.listBackground);
  caption_->SetColour(ui::CTextdispctrl1::kColourText, colours.labelText);
  caption_->SetColour(ui::CTextdispctrl1::kColourBackground, colours.labelBackground);
  for (int ch : {kChannel1, kChannel2}) {
    ui::CGridgl& g = GraphRef(ch);
    g.SetColour(ui::CGridgl::kColourCurve, colours.curves[static_cast<size_t>(ch)]);
    g.SetColour(ui::CGridgl::kColourGrid, colours.grid);
    g.SetColour(ui::CGridgl::kColourText, colours.text);
    g.SetColour(ui::CGridgl::kColourBackground, ui::MakeRgb(0, 0, 0));
  }
}

// Only stores the settings. They reach the controls in OnInitDialog, so a call after that does not
// change an open window.
void CSpectrDlg::LoadSaves(const CSpectrSaves& saves) {
  kept_ = saves;
  loaded_ = true;
}

CSpectrSaves CSpectrDlg::TakeSaves() const {
  CSpectrSaves s = kept_;
  // If the window was not created, the loaded settings go back unchanged and are not replaced by
  // defaults.
  if (!created_)
    return s;
  s.shown = {0, shown_[kChannel1], shown_[kChannel2]};
  s.windowIndex = windowIndex_;
  for (int ch : {kChannel1, kChannel2})
    GraphRef(ch).ReadState(s.graphStates[static_cast<size_t>(ch)]);
  return s;
}

} // namespace velmora
