#pragma once
// Message and question boxes, and the hook through which tests answer every dialog
// (file_dialogs.h has the choosers). Outside text is always shown as plain text.
#include <QString>

#include "platform/text.h"

class QWidget;

namespace kv {

// One OK button, no icon.
void ShowMessageBox(const AnsiString& text);
// Confirmation box with Yes and No; true only for Yes. Answers No at once while the program
// is ending.
bool ConfirmBox(const AnsiString& text);
// The default error box.
void ErrorBox(const QString& text);

// Tests answer dialogs through this hook instead of a person: when set, every question, box
// and chooser asks it. kind: "message", "confirm", "error", "folder", "file".
struct DialogAnswerer {
  virtual ~DialogAnswerer() = default;
  virtual bool Answer(const char* kind, const QString& text, QString& result) = 0;
};
void SetDialogAnswerer(DialogAnswerer* answerer);
// The hook set now, or null; the folder and file choosers ask it first.
DialogAnswerer* GetDialogAnswerer();

}  // namespace kv
