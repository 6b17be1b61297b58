/*
 * Creates a page hidden, leaving its sheet to show it on activation.
 */
#include "ui/CPropertyPage.h"

namespace ui {

CPropertyPage::CPropertyPage(CWnd* parent, int templateId, const std::string& title)
    : CWnd(parent, templateId) {
  SetWindowText(title);
  ShowWindow(false);
}

} // namespace ui
