/*
 * Runs the modal dialog that chooses what the measurement fields show and displays their running
 * statistics. Sources and types are edited in working copies with one row per mode, loaded from
 * the field table before opening and copied back only when the dialog ends with IDOK. The mode
 * itself changes as soon as a cursor button is clicked, and End puts the old one back on any other
 * result. The lists write each selection into the row of the current mode, so the mode has to be
 * set before the lists are refilled. While the dialog is open, a timer keeps the statistics cells
 * current.
 */
#include "analysis/CMeasureDlg.h"

#include <string>

#include "analysis/CursorReadoutTexts.h"
#include "analysis/MeasureDialogTexts.h"
#include "analysis/MeasureType.h"
#include "ui/DialogUnits.h"

namespace velmora {

namespace {

// Places in dialog units: the fields' block as the dialog was drawn
// (304 × 119), the statistics block to its right.
constexpr int kRowTop = 24;
// The heads occupy units 6 to 24, so the first row starts right below them, and step and height
// are equal to leave no gap between rows.
constexpr int kRowStep = 18;
constexpr int kRowHeight = 18;
constexpr int kStatisticsLeft = 306;
constexpr int kStatisticsStep = 46;
constexpr int kStatisticsWidth = 44;
// The last column ends 2 units short of a full step, so the extra 4 leave a right margin of 6, the
// same as on the left.
constexpr int kDialogWidth = kStatisticsLeft + kStatisticsColumns * kStatisticsStep + 4;
constexpr int kDialogHeight = 138;

struct Place {
  int id, x, y, w, h;
};

// Lists every control that gets a place, in dialog units. The id arithmetic must match
// CreateControls: source and type ids advance by 2 per row, and statistics cells run row by row.
std::vector<Place> Layout() {
  std::vector<Place> p = {
      {kIdMeasureCorner, 6, 6, 66, 18},     {kIdMeasureSourceHead, 72, 6, 78, 18},
      {kIdMeasureTypeHead, 150, 6, 78, 18}, {kIdVertCursors, 234, 6, 66, 18},
      {kIdHorzCursors, 234, 24, 66, 18},    {kIdMeasureApply, 234, 78, 66, 18},
      {kIdMeasureCancel, 234, 97, 66, 18},
      {kIdStatisticsReset, kDialogWidth - 70, kRowTop + kMeasureFieldCount * kRowStep + 3, 66, 18},
  };
  for (int k = 0; k < kMeasureFieldCount; ++k) {
    const int y = kRowTop + k * kRowStep;
    p.push_back({kIdMeasureRowLabel + k, 6, y, 66, kRowHeight});
    p.push_back({kIdMeasureSource + 2 * k, 72, y, 78, kRowHeight});
    p.push_back({kIdMeasureType + 2 * k, 150, y, 78, kRowHeight});
    for (int c = 0; c < kStatisticsColumns; ++c)
      p.push_back({kIdStatisticsCell + kStatisticsColumns * k + c,
                   kStatisticsLeft + c * kStatisticsStep, y, kStatisticsWidth, kRowHeight});
  }
  for (int c = 0; c < kStatisticsColumns; ++c)
    p.push_back({kIdStatisticsHead + c, kStatisticsLeft + c * kStatisticsStep, 6,
                 kStatisticsWidth, 18});
  return p;
}

// The timer calls this for every cell, so SetText is skipped where the text is the same. A null
// control is passed over.
void SetTextIfChanged(ui::CTextdispctrl1* t, const std::string& text) {
  if (t && t->GetText() != text) t->SetText(text);
}

// Items are added in array order because the selected index is stored directly as the source or
// type: entry 5 of kMeasureTypeTexts is MeasureMinimum.
template <size_t N>
void FillList(ui::CKxregulatorctrl1& list, const std::array<const char*, N>& items) {
  list.Clear();
  for (const char* item : items) list.AddItem(item);
}

}  // namespace

CMeasureDlg::CMeasureDlg(MeasureFieldTable& fields, int32_t& mode, CMeasureReader& reader,
                         plotra::_DPlotra& display, ui::CWnd* owner)
    : fields_(fields), mode_(mode), reader_(reader), display_(display), owner_(owner) {
  // Controls come first, since colouring and layout both work on the ones that already exist.
  CreateControls();
  SetColours(MeasureDialogColours());
  LayOut();
}

CMeasureDlg::~CMeasureDlg() {
  // The children go first, while the dialog they belong to is still whole.
  controls_.clear();
}

// Creates the controls once; they are kept between openings. Ownership goes to controls_, and the
// raw pointers that the list callbacks capture stay valid until the destructor clears it.
void CMeasureDlg::CreateControls() {
  auto add = [this](std::unique_ptr<ui::CWnd> w) {
    ui::CWnd* raw = w.get();
    controls_.push_back(std::move(w));
    return raw;
  };
  // The default OK and Cancel buttons exist but are never shown.
  for (int id : {ui::IDOK, ui::IDCANCEL}) add(std::make_unique<ui::CWnd>(this, id))->ShowWindow(false);
  for (int id : {kIdMeasureCorner, kIdMeasureSourceHead, kIdMeasureTypeHead})
    add(std::make_unique<ui::CTextdispctrl1>(this, id));
  for (int id : {kIdVertCursors, kIdHorzCursors, kIdMeasureApply, kIdMeasureCancel,
                 kIdStatisticsReset})
    add(std::make_unique<ui::CKxbuttonctrl1>(this, id));
  for (int k = 0; k < kMeasureFieldCount; ++k) {
    add(std::make_unique<ui::CTextdispctrl1>(this, kIdMeasureRowLabel + k));
    auto* source = static_cast<ui::CKxregulatorctrl1*>(
        add(std::make_unique<ui::CKxregulatorctrl1>(this, kIdMeasureSource + 2 * k)));
    auto* type = static_cast<ui::CKxregulatorctrl1*>(
        add(std::make_unique<ui::CKxregulatorctrl1>(this, kIdMeasureType + 2 * k)));
    // A selection goes to the working row of the mode in force at that moment, not to the field
    // table. With the mode off there is no row and the selection is not stored.
    source->SetOnValueChanged([this, k, source](const std::string&) {
      if (Row() >= 0) sources_[Row()][k] = source->GetSelectedIndex();
    });
    type->SetOnValueChanged([this, k, type](const std::string&) {
      if (Row() >= 0) types_[Row()][k] = type->GetSelectedIndex();
    });
    for (int c = 0; c < kStatisticsColumns; ++c)
      add(std::make_unique<ui::CTextdispctrl1>(this, kIdStatisticsCell + kStatisticsColumns * k + c));
  }
  for (int c = 0; c < kStatisticsColumns; ++c)
    add(std::make_unique<ui::CTextdispctrl1>(this, kIdStatisticsHead + c));

  Button(kIdVertCursors)->SetOnClick([this] { OnVertCursors(); });
  Button(kIdHorzCursors)->SetOnClick([this] { OnHorzCursors(); });
  Button(kIdMeasureApply)->SetOnClick([this] { End(ui::IDOK); });
  Button(kIdMeasureCancel)->SetOnClick([this] { End(ui::IDCANCEL); });
  Button(kIdStatisticsReset)->SetOnClick([this] { OnStatisticsReset(); });
}

// Colours each control by its actual class. The hidden OK and Cancel windows are plain CWnd
// objects, match no branch and keep their own colours.
void CMeasureDlg::SetColours(const MeasureDialogColours& c) {
  for (const auto& w : controls_) {
    if (auto* b = dynamic_cast<ui::CKxbuttonctrl1*>(w.get())) {
      b->SetColour(ui::CKxbuttonctrl1::kColourText, c.buttonText);
      b->SetColour(ui::CKxbuttonctrl1::kColourBackground, c.buttonBackground);
      b->SetColour(ui::CKxbuttonctrl1::kColourPressed, c.buttonPressed);
    } else if (auto* l = dynamic_cast<ui::CKxregulatorctrl1*>(w.get())) {
      l->SetColour(ui::CKxregulatorctrl1::kColourText, c.listText);
      l->SetColour(ui::CKxregulatorctrl1::kColourBackground, c.listBackground);
    } else if (auto* t = dynamic_cast<ui::CTextdispctrl1*>(w.get())) {
      t->SetColour(ui::CTextdispctrl1::kColourText, c.labelText);
      t->SetColour(ui::CTextdispctrl1::kColourBackground, c.labelBackground);
    }
  }
}

// Called again before each opening, because the pixel size of a dialog unit can differ from the
// last time.
void CMeasureDlg::LayOut() {
  // In pixels of the current back end's dialog font.
  const ui::DialogBaseUnits base = ui::CurrentDialogBaseUnits();
  for (const Place& p : Layout())
    if (ui::CWnd* w = GetDlgItem(p.id)) w->MoveWindow(ui::DialogRectToPixels(p.x, p.y, p.w, p.h, base));
  MoveWindow(ui::DialogRectToPixels(0, 0, kDialogWidth, kDialogHeight, base));
}

// This and the two lookups below give null for an id of another control class. Most callers
// dereference the result at once, so they must pass an id that CreateControls made with the
// matching class.
ui::CKxbuttonctrl1* CMeasureDlg::Button(int id) const {
  return dynamic_cast<ui::CKxbuttonctrl1*>(GetDlgItem(id));
}
ui::CKxregulatorctrl1* CMeasureDlg::List(int id) const {
  return dynamic_cast<ui::CKxregulatorctrl1*>(GetDlgItem(id));
}
ui::CTextdispctrl1* CMeasureDlg::Label(int id) const {
  return dynamic_cast<ui::CTextdispctrl1*>(GetDlgItem(id));
}

// Row of sources_ and types_ for the current mode: 0 for MeasureAuto, 1 for MeasureVertCursors, 2
// for MeasureHorzCursors. MeasureOff and out-of-range values give -1.
int CMeasureDlg::Row() const {
  return mode_ >= MeasureAuto && mode_ <= MeasureHorzCursors ? mode_ - MeasureAuto : -1;
}

// Reads the working copy, so while the dialog is open this is the pending choice and not the
// applied one. A bad mode or field gives -1.
int32_t CMeasureDlg::Source(int mode, int field) const {
  if (mode < MeasureAuto || mode > MeasureHorzCursors || field < 0 || field >= kMeasureFieldCount)
    return -1;
  return sources_[mode - MeasureAuto][field];
}

int32_t CMeasureDlg::Type(int mode, int field) const {
  if (mode < MeasureAuto || mode > MeasureHorzCursors || field < 0 || field >= kMeasureFieldCount)
    return -1;
  return types_[mode - MeasureAuto][field];
}

// Returns false only when DoModal reports a negative result; a cancelled dialog still returns
// true. Loading comes before DoModal because OnInitDialog fills the lists from the working copies.
bool CMeasureDlg::RunMeasureDialog() {
  LoadMeasureDialog();
  LayOut();
  const int result = DoModal();
  if (result < 0) return false;
  if (result == ui::IDOK) ApplyMeasureDialog();
  return true;
}

void CMeasureDlg::LoadMeasureDialog() {
  for (int k = 0; k < kMeasureFieldCount; ++k) {
    const CHMeasureField& f = fields_[k];
    sources_[0][k] = f.autoSource;
    sources_[1][k] = f.vertSource;
    sources_[2][k] = f.horzSource;
    types_[0][k] = f.autoType;
    types_[1][k] = f.vertType;
    types_[2][k] = f.horzType;
  }
}

// Copies back the rows of all three modes, including those edited before the user switched to
// another mode. The table is written first so that the labels and the refresh that follow work
// with the new choices.
void CMeasureDlg::ApplyMeasureDialog() {
  for (int k = 0; k < kMeasureFieldCount; ++k) {
    CHMeasureField& f = fields_[k];
    f.autoSource = sources_[0][k];
    f.vertSource = sources_[1][k];
    f.horzSource = sources_[2][k];
    f.autoType = types_[0][k];
    f.vertType = types_[1][k];
    f.horzType = types_[2][k];
  }
  ShowCursorMarkers();
  LabelMeasureFields();
  reader_.RefreshMeasureFields();
}

void CMeasureDlg::ShowCursorMarkers() {
  // At most one pair of markers is visible; MeasureAuto hides both.
  display_.put_VisibleMarkerX(mode_ == MeasureVertCursors ? 1 : 0);
  display_.put_VisibleMarkerY(mode_ == MeasureHorzCursors ? 1 : 0);
}

void CMeasureDlg::LabelMeasureFields() {
  reader_.LabelMeasureFields();
}

// Refills every row's lists for mode m. mode_ must already equal m: the selections made here write
// back through Row(), which follows mode_, and would otherwise overwrite another mode's choices.
void CMeasureDlg::FillMeasureLists(int m) {
  if (m < MeasureAuto || m > MeasureHorzCursors) return;
  const int row = m - MeasureAuto;
  for (int k = 0; k < kMeasureFieldCount; ++k) {
    ui::CKxregulatorctrl1& source = *List(kIdMeasureSource + 2 * k);
    ui::CKxregulatorctrl1& type = *List(kIdMeasureType + 2 * k);
    // Taken before filling: selecting an item writes the choice back.
    const int32_t chosenSource = sources_[row][k];
    const int32_t chosenType = types_[row][k];
    FillList(source, kMeasureSourceTexts);
    source.SetSelectedIndex(chosenSource);
    // Sources are the same in every mode, but type indices are not: each mode numbers its own
    // list, which is why the types are kept per mode.
    switch (m) {
      case MeasureAuto: FillList(type, kMeasureTypeTexts); break;
      case MeasureVertCursors: FillList(type, kCursorReadoutTexts); break;
      default: FillList(type, kLevelReadoutTexts); break;
    }
    type.SetSelectedIndex(chosenType);
  }
}

bool CMeasureDlg::OnInitDialog() {
  SetWindowText(kMeasureDialogCaption);
  Label(kIdMeasureSourceHead)->SetText(kMeasureSourceHead);
  Label(kIdMeasureTypeHead)->SetText(kMeasureTypeHead);
  for (int k = 0; k < kMeasureFieldCount; ++k)
    Label(kIdMeasureRowLabel + k)
        ->SetText(std::string(kMeasureRowPrefix) + std::to_string(k + 1) + kMeasureRowSuffix);
  Button(kIdMeasureApply)->SetCaption(kMeasureApplyCaption);
  Button(kIdMeasureCancel)->SetCaption(kMeasureCancelCaption);
  Button(kIdVertCursors)->SetCaption(kVertCursorsCaption);
  Button(kIdHorzCursors)->SetCaption(kHorzCursorsCaption);
  Button(kIdStatisticsReset)->SetCaption(kStatisticsResetCaption);
  for (int c = 0; c < kStatisticsColumns; ++c)
    Label(kIdStatisticsHead + c)->SetText(kStatisticsHeads[static_cast<size_t>(c)]);

  // Measurements that were off come on: the dialog edits what is shown. A
  // mode no dialog could have set (a damaged settings file) is taken as off.
  if (Row() < 0) mode_ = MeasureAuto;
  // Taken after the correction above, so cancelling a dialog that was opened with measurements off
  // leaves them in MeasureAuto.
  modeAtOpening_ = mode_;
  FillMeasureLists(mode_);
  // The buttons live on between openings: every one starts as the mode says.
  Button(kIdVertCursors)->SetState(mode_ == MeasureVertCursors);
  Button(kIdHorzCursors)->SetState(mode_ == MeasureHorzCursors);
  for (int id : {kIdMeasureApply, kIdMeasureCancel, kIdStatisticsReset}) Button(id)->SetState(0);

  // Fills the cells at once instead of leaving them stale until the first timer tick. End stops
  // the timer.
  RefreshStatistics();
  SetTimer(kStatisticsTimerId, kStatisticsPeriodMs);
  return true;
}

// Works from the state the button has after the click. Pressing it releases the other cursor
// button, as only one mode can hold, and releasing it returns to MeasureAuto. Choices made in the
// mode being left stay in their row and reappear when it is selected again.
void CMeasureDlg::OnVertCursors() {
  if (Button(kIdVertCursors)->GetState()) {
    if (Button(kIdHorzCursors)->GetState()) Button(kIdHorzCursors)->SetState(0);
    mode_ = MeasureVertCursors;
  } else {
    mode_ = MeasureAuto;
  }
  FillMeasureLists(mode_);
}

void CMeasureDlg::OnHorzCursors() {
  if (Button(kIdHorzCursors)->GetState()) {
    mode_ = MeasureHorzCursors;
    if (Button(kIdVertCursors)->GetState()) Button(kIdVertCursors)->SetState(0);
  } else {
    mode_ = MeasureAuto;
  }
  FillMeasureLists(mode_);
}

// Takes effect immediately and is not undone by cancelling. The button is released by hand so that
// it does not stay pressed.
void CMeasureDlg::OnStatisticsReset() {
  reader_.Statistics().Reset();
  Button(kIdStatisticsReset)->SetState(0);
  RefreshStatistics();
}

void CMeasureDlg::OnOK() { End(ui::IDOK); }

void CMeasureDlg::OnCancel() { End(ui::IDCANCEL); }

void CMeasureDlg::Close(bool accept) { End(accept ? ui::IDOK : ui::IDCANCEL); }

// Single exit for the buttons, OnOK, OnCancel and Close. The IsOpen check makes a repeated request
// do nothing, so the mode is not restored a second time and the owner gets one message per
// closing.
void CMeasureDlg::End(int result) {
  if (!IsOpen()) return;
  if (result != ui::IDOK) mode_ = modeAtOpening_;
  KillTimer(kStatisticsTimerId);
  EndDialog(result);
  if (owner_) owner_->PostMessage(kMeasureDialogClosedMessage);
}

// Selects through the list control, whose callback stores the choice as a user's selection would.
// The index is left to the list to judge, and its answer is returned.
bool CMeasureDlg::SelectSource(int field, int index) {
  if (!IsOpen() || field < 0 || field >= kMeasureFieldCount) return false;
  return List(kIdMeasureSource + 2 * field)->SetSelectedIndex(index);
}

bool CMeasureDlg::SelectType(int field, int index) {
  if (!IsOpen() || field < 0 || field >= kMeasureFieldCount) return false;
  return List(kIdMeasureType + 2 * field)->SetSelectedIndex(index);
}

// Sets the button state and then calls the click handler directly, because the handler derives the
// mode from that state. MeasureOff and unknown values return false and change nothing.
bool CMeasureDlg::SelectMode(int mode) {
  if (!IsOpen()) return false;
  ui::CKxbuttonctrl1& vert = *Button(kIdVertCursors);
  ui::CKxbuttonctrl1& horz = *Button(kIdHorzCursors);
  switch (mode) {
    case MeasureAuto:
      // Only a pressed button needs releasing; with both up the mode is already MeasureAuto.
      if (vert.GetState()) {
        vert.SetState(0);
        OnVertCursors();
      }
      if (horz.GetState()) {
        horz.SetState(0);
        OnHorzCursors();
      }
      return true;
    case MeasureVertCursors:
      vert.SetState(1);
      OnVertCursors();
      return true;
    case MeasureHorzCursors:
      horz.SetState(1);
      OnHorzCursors();
      return true;
    default: return false;
  }
}

// Values are formatted with the source and type stored beside the statistics, not with the choice
// pending in the lists, so the units fit the readings that were collected.
void CMeasureDlg::RefreshStatistics() {
  const CMeasureStatistics& all = reader_.Statistics();
  for (int k = 0; k < kMeasureFieldCount; ++k) {
    const FieldStatistics& f = all.Field(k);
    const RunningStatistics& s = f.values;
    const int source = f.key.source, type = f.key.type;
    auto cell = [&](int c) { return Label(kIdStatisticsCell + kStatisticsColumns * k + c); };
    // Without readings the accumulators hold zeros, which would look like measured values, so the
    // cells are blanked. The loop stops before the last column, where the count is shown even when
    // it is 0.
    if (s.Count() == 0) {
      for (int c = 0; c + 1 < kStatisticsColumns; ++c) SetTextIfChanged(cell(c), " ");
    } else {
      SetTextIfChanged(cell(0), reader_.FormatAutoValue(source, type, s.Current()));
      SetTextIfChanged(cell(1), reader_.FormatAutoValue(source, type, s.Mean()));
      SetTextIfChanged(cell(2), reader_.FormatAutoValue(source, type, s.Minimum()));
      SetTextIfChanged(cell(3), reader_.FormatAutoValue(source, type, s.Maximum()));
      SetTextIfChanged(cell(4), reader_.FormatAutoValue(source, type, s.Sigma(), true));
    }
    SetTextIfChanged(cell(5), std::to_string(s.Count()));
  }
}

void CMeasureDlg::OnTimer(uintptr_t id) {
  if (id == kStatisticsTimerId) RefreshStatistics();
}

}  // namespace velmora
