#pragma once
// A top-level window of the program. Its activation handler runs when the application's
// record of the active form names another form (or none) and this form gets the focus.
#include <QWidget>

class QEventLoop;

namespace kv {

class TForm : public QWidget {
  Q_OBJECT
 public:
  explicit TForm(QWidget* parent = nullptr);

  // Shows the form and runs a nested loop until it is hidden again. Showing modally a form
  // that is already visible is refused with an error box.
  void ShowModal();
  // Shows without blocking and brings it to the front.
  void Show();
  // Hides a dialog; on the main form it runs the close handler and ends the program.
  void Close() { close(); }
  bool Modal() const { return inModal_; }

  // Handlers a form may bind.
  virtual void FormShow() {}
  virtual void FormActivate() {}

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  bool inModal_ = false;
  QEventLoop* loop_ = nullptr;
};

}  // namespace kv
