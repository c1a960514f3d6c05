#pragma once
// The folder browser and the file-open dialog of the logic, and the choosers of host paths
// (the Wine setup). They reach every folder of the machine and open also when the Wine
// prefix is missing. Tests answer them through the DialogAnswerer (dialogs.h): "folder" and
// "file", the result a path as a person would type it.
#include <QString>

#include "platform/path_types.h"
#include "platform/text.h"

class QWidget;

namespace kv {

// Folder browser: `title`, starting at `start` when it exists, else at `root` (a Windows
// path), else in the home folder. Returns the chosen folder as a Windows path (no trailing
// backslash, except a drive root which keeps its own); a folder that no drive of the
// launcher's prefix maps, or that lies in a Wine prefix of its own, as its host path.
// False when cancelled.
bool SelectDirectory(const AnsiString& title, const WinPath& root, const WinPath& start,
                     WinPath& chosen);

// The file-open dialog: filter "Name|*.ext|Name|*.*", the file name kept between uses.
class TOpenDialog {
 public:
  AnsiString Filter;
  AnsiString FileName;  // Windows path, or a host path as SelectDirectory gives it
  // True when the user confirmed a file; FileName then holds its full path.
  bool Execute(QWidget* parent = nullptr);
};

// A folder, or (with a filter) an existing file, as a host path; `start` is where the
// chooser opens (its folder, when it names a file), else the home folder. False when cancelled.
bool ChooseHostFolder(QWidget* parent, const QString& title, const HostPath& start,
                      HostPath& chosen);
bool ChooseHostFile(QWidget* parent, const QString& title, const AnsiString& filter,
                    const HostPath& start, HostPath& chosen);

}  // namespace kv
