// The folder browser and the file-open dialog on QFileDialog. The logic speaks Windows
// paths; the dialogs show host folders, mapped through the Wine prefix both ways.
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

#include "platform/errors.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/dialogs_test_hook.h"
#include "platform/gui/qt_text.h"
#include "platform/paths.h"

namespace kv {

namespace {

QString HostOf(const AnsiString& windowsPath) { return Q(ToHostPath(WinPath(windowsPath))); }

// A folder as the logic wants it: no trailing backslash, except the root of a drive.
AnsiString TrimFolder(AnsiString path) {
  while (path.size() > 1 && path.back() == '\\') path.pop_back();
  if (path.size() == 2 && path[1] == ':') path += '\\';
  return path;
}

// An answer or a chosen path: a host path is mapped back to the Windows form, when a drive
// covers it.
AnsiString FromChosen(const QString& chosen) {
  if (!chosen.startsWith('/')) return FromQ(chosen);
  const WinPath windows = ToWinPath(HostPathOf(QFileInfo(chosen).absoluteFilePath()));
  return windows.empty() ? FromQ(chosen) : windows.text();
}

// Whether `folder` lies in `root` or is the root itself (Windows paths, case-insensitive).
bool InsideRoot(const AnsiString& folder, const AnsiString& root) {
  AnsiString r = TrimFolder(root);
  if (r.empty()) return true;
  if (r.back() != '\\') r += '\\';
  AnsiString f = TrimFolder(folder);
  if (f.back() != '\\') f += '\\';
  return f.size() >= r.size() && SameText1250(f.substr(0, r.size()), r);
}

// Folders only, and none outside the root: leaving it brings the view back, choosing
// outside it is refused.
class RootedFolderDialog : public QFileDialog {
 public:
  RootedFolderDialog(const QString& title, const AnsiString& root, const QString& hostRoot)
      : QFileDialog(nullptr, title), root_(root), hostRoot_(hostRoot) {
    setFileMode(QFileDialog::Directory);
    setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog |
               QFileDialog::DontResolveSymlinks);
    setSidebarUrls({QUrl::fromLocalFile(hostRoot_)});
    connect(this, &QFileDialog::directoryEntered, this, [this](const QString& dir) {
      if (!Accepts(dir)) setDirectory(hostRoot_);
    });
  }

  bool Accepts(const QString& hostFolder) const {
    const WinPath windows = ToWinPath(HostPathOf(QFileInfo(hostFolder).absoluteFilePath()));
    return !windows.empty() && InsideRoot(windows.text(), root_);
  }

  void accept() override {
    const QStringList chosen = selectedFiles();
    if (chosen.isEmpty() || !QFileInfo(chosen.front()).isDir() || !Accepts(chosen.front())) {
      setDirectory(hostRoot_);
      return;
    }
    QFileDialog::accept();
  }

 private:
  AnsiString root_;
  QString hostRoot_;
};

// "Name|*.exe|Name|*.*" becomes "Name (*.exe);;Name (*.*)".
QString QtFilter(const AnsiString& filter) {
  const QStringList parts = Q(filter).split('|');
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    out << parts[i] + " (" + patterns + ")";
  }
  return out.join(";;");
}

}  // namespace

bool SelectDirectory(const AnsiString& title, const WinPath& rootPath, const WinPath& startPath,
                     WinPath& chosen) {
  const AnsiString& root = rootPath.text();
  const AnsiString& start = startPath.text();
  // The start folder counts only when it exists (and lies in the root).
  AnsiString first = root;
  try {
    if (!start.empty() && InsideRoot(start, root) && QFileInfo(HostOf(start)).isDir())
      first = start;
  } catch (const IoError&) {
    // a start on an unmapped drive: begin at the root
  }

  if (DialogAnswerer* answerer = GetDialogAnswerer()) {
    QString result = Q(TrimFolder(first));
    if (!answerer->Answer("folder", Q(title), result)) return false;
    AnsiString folder = TrimFolder(FromChosen(result));
    if (folder.empty() || !InsideRoot(folder, root)) return false;
    chosen = WinPath(folder);
    return true;
  }

  const QString hostRoot = HostOf(root);
  RootedFolderDialog dialog(Q(title), root, hostRoot);
  dialog.setDirectory(HostOf(first));
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return false;
  const WinPath folder = ToWinPath(HostPathOf(QFileInfo(files.front()).absoluteFilePath()));
  if (folder.empty()) return false;
  chosen = WinPath(TrimFolder(folder.text()));
  return true;
}

bool TOpenDialog::Execute(QWidget* parent) {
  if (DialogAnswerer* answerer = GetDialogAnswerer()) {
    QString result = Q(FileName);
    if (!answerer->Answer("file", Q(Filter), result)) return false;
    FileName = FromChosen(result);
    return true;
  }

  QFileDialog dialog(parent);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilters(QtFilter(Filter).split(";;"));
  // The last name chosen stays: open in its folder and preselect it.
  if (!FileName.empty()) {
    try {
      QFileInfo last(HostOf(FileName));
      if (last.dir().exists()) dialog.setDirectory(last.absolutePath());
      dialog.selectFile(last.fileName());
    } catch (const IoError&) {
      // an unmapped drive in the former name: open in the current folder
    }
  }
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return false;
  FileName = FromChosen(files.front());
  return true;
}

}  // namespace kv
