// One page of a property sheet: a window whose children are its controls,
// created with the page, and the notifications the sheet gives it.
#ifndef UI_CPROPERTYPAGE_H
#define UI_CPROPERTYPAGE_H

#include <string>

#include "ui/CWnd.h"

namespace ui {

class CPropertySheet;

class CPropertyPage : public CWnd {
 public:
  // The title is the page's tab text.
  CPropertyPage(CWnd* parent, int templateId, const std::string& title);

  int TemplateId() const { return GetDlgCtrlID(); }
  const std::string& Title() const { return GetWindowText(); }
  CPropertySheet* Sheet() const { return sheet_; }
  // Whether the page has been shown in the current run of its sheet.
  bool IsOpened() const { return opened_; }

  // The first time the page is shown in a run.
  virtual void OnInitDialog() {}
  // Every time the page becomes the active one (after OnInitDialog).
  virtual void OnSetActive() {}
  // Before another page takes its place, and before OK; false keeps it active.
  virtual bool OnKillActive() { return true; }
  // The sheet ended with OK or Cancel; only pages that were opened are told.
  virtual void OnOK() {}
  virtual void OnCancel() {}

 private:
  friend class CPropertySheet;
  CPropertySheet* sheet_ = nullptr;
  bool opened_ = false;
};

} // namespace ui

#endif
