#pragma once
// The record of the active form: it decides when a form's activation handler (FormActivate)
// runs. Its rules:
//  1. The record names the form of the program that last had the focus, or none.
//  2. When the focus comes to a form the record does not name, the record names it from then
//     on and that form's activation is due. Focus coming to the form it names is nothing.
//  3. Focus leaving for another program, or going to a window that is no form (a message
//     box, a menu), leaves the record as it is: coming back from there is no activation.
//  4. A modal loop (a form shown modally, a message box) saves the record when it starts and
//     puts it back when it ends, however deeply nested. So the form that had the focus
//     before is not activated again when the focus returns to it after the loop.
//  5. A form that is removed (destroyed) is no longer found; while the record or a saved
//     record names it, they name none.
// The application object owns it, feeds it the focus changes and runs a due handler once the
// focus change is over (nothing runs once the program is ending); modal loops hold the
// ModalLoop that Application::EnterModalLoop() gives them.
#include <QPointer>
#include <vector>

class QWindow;

namespace kv {

class TForm;

class ActiveFormRecord {
 public:
  void AddForm(TForm* form);
  void RemoveForm(TForm* form);

  // The focus went to `window` (null: to another program). Returns the form whose
  // activation handler is now due, or null.
  TForm* FocusMovedTo(const QWindow* window);

  // The form the record names, or null.
  TForm* Current() const;

  // How many modal loops are running now.
  int ModalLevel() const { return int(saved_.size()); }

  // Saves the record for the length of a modal loop and gives it back at its end.
  class ModalLoop {
   public:
    explicit ModalLoop(ActiveFormRecord& record);
    ~ModalLoop();
    ModalLoop(const ModalLoop&) = delete;
    ModalLoop& operator=(const ModalLoop&) = delete;

   private:
    ActiveFormRecord& record_;
  };

 private:
  std::vector<TForm*> forms_;
  QPointer<TForm> current_;
  std::vector<QPointer<TForm>> saved_;
};

}  // namespace kv
