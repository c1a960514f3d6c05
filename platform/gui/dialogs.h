#pragma once
// Message and question boxes (file_dialogs.h has the choosers; tests answer both through
// dialogs_test_hook.h). Outside text is always shown as plain text.
#include <string>

#include <QString>

#include "platform/text.h"

class QWidget;

namespace kv {

// One OK button, no icon.
void ShowMessageBox(const AnsiString& text);
// Confirmation box with Yes and No; true only for Yes. Answers No at once while the program
// is ending.
bool ConfirmBox(const AnsiString& text);
// The default error box; its text and `cause` (UTF-8, what failed and why) go to the log.
void ErrorBox(const QString& text, const std::string& cause = {});

}  // namespace kv
