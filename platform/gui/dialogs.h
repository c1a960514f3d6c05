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

}  // namespace kv
