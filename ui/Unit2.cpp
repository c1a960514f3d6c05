/*
 * Builds the About dialog, a read-only memo above a row of four buttons, and wires it completely
 * in the constructor. A focus gain of the memo passes through an event filter, which decides
 * whether it counts as an entry; an entry appends the version and contact lines. The buttons do no
 * work themselves: each click handler emits a signal, so a command runs only when something is
 * connected to that signal.
 */
#include "ui/Unit2.h"

#include <QFocusEvent>
#include <functional>

#include "core/constants.h"
#include "platform/gui/application.h"
#include "ui/form_font.h"

namespace kv {

TForm2* Form2 = nullptr;

namespace {

QPushButton* PanelButton(QWidget* panel, int left, int width, const char* caption,
                         const char* hint) {
  auto* button = new QPushButton(QString::fromUtf8(caption), panel);
  // The row is centred in the 41-pixel panel: 8 above, 25 high, 8 below.
  button->setGeometry(left, 8, width, 25);
  if (hint) button->setToolTip(QString::fromUtf8(hint));
  return button;
}

// Runs Memo1Enter when the memo gains the focus, but not when its window merely becomes
// active again with the memo still holding the focus it had.
class EnterWatcher : public QObject {
 public:
  EnterWatcher(QObject* parent, std::function<void()> enter)
      : QObject(parent), enter_(std::move(enter)) {}

 protected:
  // Tells the two cases apart by the focus reason. Switching to another window sets keptFocus_ on
  // the way out, so the activation that brings the focus back is skipped. Tabbing to a button and
  // back has other reasons and counts as an entry, as does the first activation, when keptFocus_
  // is still false.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusOut) {
      keptFocus_ = static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason;
    } else if (event->type() == QEvent::FocusIn) {
      const bool back =
          static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason && keptFocus_;
      keptFocus_ = false;
      if (!back) enter_();
    }
    // The event is passed on, so the memo still handles its own focus change.
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> enter_;
  bool keptFocus_ = false;
};

}  // namespace

TForm2::TForm2(QWidget* parent) : TForm(parent) {
  Form2 = this;
  setObjectName("Form2");
  setWindowTitle("About");
  // CustomizeWindowHint drops the default title bar buttons, so the close button has to be asked
  // for by name.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setFont(FormFont());
  setFixedSize(332, 182);
  SetFramePlacement(QRect(357, 185, 0, 0));  // the frame's corner; the client size is fixed

  // First in the tab order: created first.
  Memo1 = new QPlainTextEdit(this);
  Memo1->setGeometry(0, 0, 332, 141);
  Memo1->setReadOnly(true);
  // Must follow setReadOnly, which replaces the interaction flags with its own.
  Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  Memo1->setFocusPolicy(Qt::StrongFocus);
  Memo1->setTabChangesFocus(true);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setPlainText("Client - Kelvarra");
  Memo1->setAccessibleName("O programu");
  // installEventFilter takes no ownership; the dialog, as parent, deletes the watcher.
  Memo1->installEventFilter(new EnterWatcher(this, Guarded(this, &TForm2::Memo1Enter)));

  // 141 + 41 fills the fixed client height of 182.
  Panel1 = new QWidget(this);
  Panel1->setGeometry(0, 141, 332, 41);
  Button1 = PanelButton(Panel1, 8, 41, "Verze", "Verze Programu");
  Button2 = PanelButton(Panel1, 56, 105, "Domovská stránka", "Domovská stránka programu");
  Button3 = PanelButton(Panel1, 168, 75, "Aktualizace", "Aktualizovat program");
  Button4 = PanelButton(Panel1, 248, 75, "Nápověda", nullptr);
  connect(Button1, &QPushButton::clicked, this, Guarded(this, &TForm2::Button1Click));
  connect(Button2, &QPushButton::clicked, this, Guarded(this, &TForm2::Button2Click));
  connect(Button3, &QPushButton::clicked, this, Guarded(this, &TForm2::Button3Click));
  connect(Button4, &QPushButton::clicked, this, Guarded(this, &TForm2::Button4Click));
}

// Deliberate: each focus gain appends the lines once more, pinned by
// AboutDialog.ContactLinesAtFirstOpeningAgainOnlyWhenTheUserEntersTheMemo
void TForm2::Memo1Enter() {
  // Deliberate: 2.3, not ClientVersion (2.2), pinned by
  // AboutDialog.ContactLinesAtFirstOpeningAgainOnlyWhenTheUserEntersTheMemo
  Memo1->appendPlainText("Verze: 2.3");
  Memo1->appendPlainText("Author: tolvane");
  Memo1->appendPlainText(QString("e-mail: ") + AuthorEmail);
  Memo1->appendPlainText(QString::fromStdString("Web: " + ProjectUrl("/Client/")));
}

void TForm2::Button1Click() { emit VersionsRequested(); }
void TForm2::Button2Click() { emit HomePageRequested(); }
void TForm2::Button3Click() { emit UpdateRequested(); }
void TForm2::Button4Click() { emit HelpRequested(); }

}  // namespace kv
