#pragma once
// A top-level window of the program. Its activation handler runs when the application's
// record of the active form names another form (or none) and this form gets the focus; the
// record's rules are in active_form_record.h.
#include <QMargins>
#include <QRect>
#include <QWidget>
#include <optional>

class QAccessibleInterface;
class QEventLoop;
class QPushButton;

namespace kv {

class TForm : public QWidget {
  Q_OBJECT
 public:
  explicit TForm(QWidget* parent = nullptr);

  // Shows the form and runs a nested loop until it is hidden again. Showing modally a form
  // that is already visible is refused with an error box. The focus then goes back to the
  // window that had it before.
  void ShowModal();
  // Shows without blocking and brings it to the front.
  void Show();
  // Hides a dialog; on the main form it runs the close handler and ends the program.
  void Close() { close(); }
  bool Modal() const { return inModal_; }

  // The form's Left, Top, Width and Height: the top-left corner of the window manager's
  // frame and the outer size, decorations included, in logical pixels (as the form's own
  // geometry, also on a scaled screen). An empty size keeps the client size (a dialog of fixed
  // size). A placement with no part of the title bar on any screen is moved onto the screen.
  // It holds from the first showing on, however the form is shown.
  void SetFramePlacement(const QRect& outer);
  // The outer placement of the normal (not maximised) state, as a form reports its own, in
  // the same unit: a placement set and read back unchanged is the same.
  QRect NormalFramePlacement() const;

  // Handlers a form may bind.
  virtual void FormShow() {}
  virtual void FormActivate() {}

  // The button that Escape clicks; without one, Escape closes a dialog. (Enter clicks the
  // focused button on every form.)
  void SetCancelButton(QPushButton* button) { cancelButton_ = button; }

  void setVisible(bool visible) override;

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  void ApplyFramePlacement();
  // The window manager's frame, in device pixels.
  QMargins Decorations();

  bool inModal_ = false;
  QEventLoop* loop_ = nullptr;
  QRect outer_;
  // Where ApplyFramePlacement put the frame: the placement until the form is first shown.
  QRect placedOuter_;
  bool placed_ = false;
  bool shownOnce_ = false;
  std::optional<QMargins> decorations_;
  bool decorationsAsked_ = false;
  QPushButton* cancelButton_ = nullptr;
};

// For QAccessible::installFactory: a form is a frame, or a dialog when it is one, named by its
// caption also while minimised.
// Gives each control of `form` that has no font of its own the one it inherits, as its own. A
// style sheet (a skin) then keeps it and with it the fixed layout: under a sheet Qt gives
// such controls the application's font, and gives a control polished before its form that
// font back each time a sheet is set or removed. Run when a form is polished and after each
// change of the sheet.
void PinInheritedFonts(QWidget* form);

QAccessibleInterface* FormAccessible(const QString& className, QObject* object);

}  // namespace kv
