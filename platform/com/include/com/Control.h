#pragma once
// Hosting of an embedded control's window: the host creates the window and
// tells the control through IControlWindow; the control asks the host for
// redraws and messages through IControlSite. Painting, input and timers are
// added to this pair by the rendering layer.
#include <com/DialogTemplate.h>
#include <com/Unknown.h>

#include <string>

namespace com {

// Implemented by the host; it outlives every control that holds it.
class IControlSite {
public:
  // The control's picture is out of date: paint it soon.
  virtual void InvalidateControl() = 0;
  // A property changed: the host should save the control's properties.
  virtual void ControlModified() = 0;
  // Shows a modal message (the about box) and returns when it is closed.
  virtual void ShowModalMessage(const std::wstring& caption, const std::wstring& text) = 0;
  // Runs one of the control's dialogs modally and returns the identifier of
  // the button that closed it. A host without dialogs shows its caption and
  // texts as a message.
  virtual int32_t RunModalDialog(const DialogTemplate& dialog) {
    std::wstring text;
    for (const DialogItem& item : dialog.items) {
      if (item.kind != DialogItem::Kind::Static) continue;
      if (!text.empty()) text += L"\n";
      text += item.text;
    }
    ShowModalMessage(dialog.caption, text);
    return kDialogOk;
  }

protected:
  ~IControlSite() = default;
};

// {c1f0a7b2-5d44-4a8b-9e3c-7a2b1d0e6f35}
constexpr IID IID_IControlWindow = {0xc1f0a7b2, 0x5d44, 0x4a8b, {0x9e, 0x3c, 0x7a, 0x2b, 0x1d, 0x0e, 0x6f, 0x35}};

class IControlWindow : public IUnknown {
public:
  // site may be null (no host); the control never owns it.
  virtual HRESULT SetSite(IControlSite* site) = 0;
  // The host has created the control's window (properties are loaded).
  virtual HRESULT OnCreate() = 0;
  // The window is going away (the object may live on).
  virtual HRESULT OnDestroy() = 0;

protected:
  ~IControlWindow() = default;
};

}  // namespace com
