// The property sheet on Qt: a dialog with one tab per page and OK and Cancel.
// Each control of a page gets a Qt widget that follows its model window and
// hands the user's actions back to the model; the sheet's rules stay there.
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <functional>

#include "ui/CColourSwatch.h"
#include "ui/CComboBox.h"
#include "ui/CPropertySheet.h"
#include "ui/CPushButton.h"
#include "ui/CStatic.h"
#include "ui_qt/QtModelView.h"
#include "ui_qt/QtUiBackend.h"

namespace ui {

namespace {

// Holds the Qt widget of one page control: geometry, visibility and enabled
// state from the model (as every model view), then the content's own refresh.
class ControlHost : public QtModelView {
 public:
  ControlHost(CWnd& model, QWidget* parent) : QtModelView(model, parent) {
    setAttribute(Qt::WA_OpaquePaintEvent, false); // the content paints, not the host
    model.SetChangeObserver([this](CWnd&) { Sync(); });
  }

  void SetContent(QWidget* content, std::function<void()> refresh) {
    content_ = content;
    content_->setParent(this);
    refresh_ = std::move(refresh);
    Sync();
  }

 private:
  void Sync() {
    SyncFromModel();
    if (content_)
      content_->setGeometry(0, 0, width(), height());
    if (refresh_)
      refresh_();
  }

  QWidget* content_ = nullptr;
  std::function<void()> refresh_;
};

// A swatch: its colour with a sunken edge, the hexadecimal value as tool tip.
class SwatchWidget : public QWidget {
 public:
  explicit SwatchWidget(CColourSwatch& model) : model_(model) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    p.fillRect(r, ToQColor(model_.Colour()));
    p.setPen(hasFocus() ? palette().highlight().color() : QColor(64, 64, 64));
    p.drawRect(r);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
      model_.Click();
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Space)
      model_.Click();
    else
      QWidget::keyPressEvent(e);
  }

 private:
  CColourSwatch& model_;
};

QWidget* MakeControl(CWnd& child, QWidget* page) {
  auto* host = new ControlHost(child, page);
  if (auto* swatch = dynamic_cast<CColourSwatch*>(&child)) {
    auto* w = new SwatchWidget(*swatch);
    host->SetContent(w, [w, swatch] {
      w->setToolTip(QString::fromStdString(swatch->ToolTip()));
      w->update();
    });
  } else if (auto* list = dynamic_cast<CComboBox*>(&child)) {
    auto* w = new QComboBox;
    QObject::connect(w, QOverload<int>::of(&QComboBox::activated), w, [list](int i) { list->UserSelect(i); });
    host->SetContent(w, [w, list] {
      QStringList items;
      for (const std::string& s : list->Items())
        items << QString::fromStdString(s);
      QStringList shown;
      for (int i = 0; i < w->count(); ++i)
        shown << w->itemText(i);
      const QSignalBlocker quiet(w);
      if (shown != items) {
        w->clear();
        w->addItems(items);
      }
      w->setCurrentIndex(list->GetCurSel());
    });
  } else if (auto* button = dynamic_cast<CPushButton*>(&child)) {
    auto* w = new QPushButton;
    w->setAutoDefault(false);
    QObject::connect(w, &QPushButton::clicked, w, [button] { button->Click(); });
    host->SetContent(w, [w, button] { w->setText(QString::fromStdString(button->GetWindowText())); });
  } else if (auto* text = dynamic_cast<CStatic*>(&child)) {
    if (text->GetKind() == CStatic::Kind::GroupBox) {
      auto* w = new QGroupBox;
      host->SetContent(w, [w, text] { w->setTitle(QString::fromStdString(text->GetWindowText())); });
      host->lower(); // frames lie beneath the controls they gather
    } else {
      auto* w = new QLabel;
      host->SetContent(w, [w, text] { w->setText(QString::fromStdString(text->GetWindowText())); });
    }
  } else {
    delete host;
    return nullptr;
  }
  return host;
}

// Escape and the close box cancel through the sheet.
class SheetDialog : public QDialog {
 public:
  SheetDialog(CPropertySheet& sheet, QWidget* parent) : QDialog(parent), sheet_(sheet) {}
  void reject() override {
    sheet_.PressCancel();
    QDialog::reject();
  }

 private:
  CPropertySheet& sheet_;
};

} // namespace

void QtUiBackend::RunPropertySheet(CPropertySheet& sheet) {
  SheetDialog dialog(sheet, TopWindow());
  dialog.setWindowTitle(QString::fromStdString(sheet.GetWindowText()));
  auto* layout = new QVBoxLayout(&dialog);
  auto* tabs = new QTabWidget;
  for (int i = 0; i < sheet.PageCount(); ++i) {
    CPropertyPage& page = sheet.Page(i);
    auto* pageWidget = new QWidget;
    const Rect r = page.GetWindowRect();
    pageWidget->setFixedSize(std::max(1, r.Width()), std::max(1, r.Height()));
    for (CWnd* child : page.Children())
      MakeControl(*child, pageWidget);
    tabs->addTab(pageWidget, QString::fromStdString(page.Title()));
  }
  tabs->setCurrentIndex(sheet.ActiveIndex());
  QObject::connect(tabs, &QTabWidget::currentChanged, tabs, [&sheet, tabs](int index) {
    // A page that refuses to be left keeps its tab.
    if (index != sheet.ActiveIndex() && !sheet.SetActivePage(index)) {
      const QSignalBlocker quiet(tabs);
      tabs->setCurrentIndex(sheet.ActiveIndex());
    }
  });
  layout->addWidget(tabs);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8("Отмена"));
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    if (sheet.PressOK())
      dialog.accept();
  });
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, [&] { dialog.reject(); });
  layout->addWidget(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Message boxes and the colour chooser opened from the sheet belong to it.
  modal_.push_back(Modal{nullptr, nullptr, &dialog});
  dialog.exec();
  modal_.pop_back();
}

} // namespace ui
