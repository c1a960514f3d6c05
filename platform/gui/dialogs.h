#pragma once
// Message, question, folder and file dialogs. Outside text is always shown as plain text.
#include <string>

#include <QString>

#include "platform/path_types.h"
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

// Folder browser: `title`, only folders under the Windows path `root` can be chosen, starting
// at `start` when it exists. Returns the chosen folder as a Windows path (no trailing
// backslash, except a drive root which keeps its own), or false when cancelled.
bool SelectDirectory(const AnsiString& title, const WinPath& root, const WinPath& start,
                     WinPath& chosen);

// The file-open dialog: filter "Name|*.ext|Name|*.*", the file name kept between uses.
class TOpenDialog {
 public:
  AnsiString Filter;
  AnsiString FileName;  // Windows path
  // True when the user confirmed a file; FileName then holds its full Windows path.
  bool Execute(QWidget* parent = nullptr);
};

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
