// The folder browser and the file-open dialog on QFileDialog. The logic speaks Windows
// paths; the dialogs show host folders, mapped through the Wine prefix both ways. Every
// folder of the machine can be chosen: one that no drive maps, or that lies in a Wine prefix
// of its own (a game that Lutris, Bottles or Heroic installed), is given as its host path.
#include "platform/gui/file_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>
#include <filesystem>
#include <system_error>

#include "platform/errors.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/dialogs_test_hook.h"
#include "platform/gui/qt_text.h"
#include "platform/paths.h"
#include "platform/user_dirs.h"

namespace kv {

namespace {

// The host folder or file a path of the logic names, or empty when no drive maps it.
QString HostOf(const AnsiString& path) {
  try {
    return Q(ToHostPath(WinPath(path)));
  } catch (const IoError&) {
    return {};
  }
}

// A folder as the logic wants it: no trailing separator, except the root of a drive (or "/").
AnsiString TrimFolder(AnsiString path) {
  const bool host = WinPath(path).IsHost();
  while (path.size() > 1 && (path.back() == '\\' || (host && path.back() == '/'))) path.pop_back();
  if (path.size() == 2 && path[1] == ':') path += '\\';
  return path;
}

std::string Canonical(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
  return ec ? path : p.string();
}

// An answer or a chosen path: a host path is mapped back to the Windows form when a drive of
// the launcher's prefix covers it and it lies in no other prefix, which starts the game there.
AnsiString FromChosen(const QString& chosen) {
  if (!chosen.startsWith('/')) return FromQ(chosen);
  const HostPath host = HostPathOf(QFileInfo(chosen).absoluteFilePath());
  const HostPath own = PrefixHolding(host);
  if (!own.empty() && own.str() != Canonical(WinePrefix().str())) return FromQ(Q(host));
  const WinPath windows = ToWinPath(host);
  return windows.empty() ? FromQ(Q(host)) : windows.text();
}

// "Name|*.exe|Name|*.*" becomes "Name (*.exe)", "Name (*.*)".
QStringList QtFilters(const AnsiString& filter) {
  const QStringList parts = Q(filter).split('|');
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    out << parts[i] + " (" + patterns + ")";
  }
  return out;
}

// Drive C of the launcher's prefix when there is one, the home folder and the root.
QList<QUrl> Places() {
  QList<QUrl> places;
  if (const QString c = HostOf("C:\\"); !c.isEmpty() && QFileInfo(c).isDir())
    places << QUrl::fromLocalFile(c);
  places << QUrl::fromLocalFile(Q(HomeFolder())) << QUrl::fromLocalFile("/");
  return places;
}

// Qt's own dialog (Czech, the same on every desktop), showing the places above.
void Prepare(QFileDialog& dialog, const QString& title, const QString& folder) {
  dialog.setWindowTitle(title);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setSidebarUrls(Places());
  dialog.setDirectory(!folder.isEmpty() && QFileInfo(folder).isDir() ? folder : Q(HomeFolder()));
}

// The folder chooser; the chosen folder's absolute host path, or empty when cancelled.
QString RunFolderDialog(QWidget* parent, const QString& title, const QString& start) {
  QFileDialog dialog(parent);
  Prepare(dialog, title, start);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setOption(QFileDialog::DontResolveSymlinks);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return QFileInfo(dialog.selectedFiles().front()).absoluteFilePath();
}

// The file chooser, opened in the folder of `last` with it preselected.
QString RunFileDialog(QWidget* parent, const QString& title, const AnsiString& filter,
                      const QString& last) {
  QFileDialog dialog(parent);
  const QFileInfo former(last);
  Prepare(dialog, title, last.isEmpty() ? QString() : former.absolutePath());
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setNameFilters(QtFilters(filter));
  if (!last.isEmpty()) dialog.selectFile(former.fileName());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return QFileInfo(dialog.selectedFiles().front()).absoluteFilePath();
}

}  // namespace

bool SelectDirectory(const AnsiString& title, const WinPath& rootPath, const WinPath& startPath,
                     WinPath& chosen) {
  // The start folder counts only when it exists; then the root; then the home folder.
  AnsiString first = FromQ(Q(HomeFolder()));
  for (const WinPath& candidate : {startPath, rootPath}) {
    const QString host = candidate.empty() ? QString() : HostOf(candidate.text());
    if (!host.isEmpty() && QFileInfo(host).isDir()) {
      first = candidate.text();
      break;
    }
  }

  QString result;
  if (DialogAnswerer* answerer = GetDialogAnswerer()) {
    result = Q(TrimFolder(first));
    if (!answerer->Answer("folder", Q(title), result)) return false;
  } else {
    result = RunFolderDialog(nullptr, Q(title), HostOf(first));
  }
  const AnsiString folder = TrimFolder(FromChosen(result));
  if (folder.empty()) return false;
  chosen = WinPath(folder);
  return true;
}

bool TOpenDialog::Execute(QWidget* parent) {
  QString result;
  if (DialogAnswerer* answerer = GetDialogAnswerer()) {
    result = Q(FileName);
    if (!answerer->Answer("file", Q(Filter), result)) return false;
  } else {
    // The last name chosen stays: open in its folder and preselect it.
    result = RunFileDialog(parent, QString(), Filter, FileName.empty() ? QString() : HostOf(FileName));
  }
  if (result.isEmpty()) return false;
  FileName = FromChosen(result);
  return true;
}

bool ChooseHostFolder(QWidget* parent, const QString& title, const HostPath& start,
                      HostPath& chosen) {
  QString result = Q(start);
  if (DialogAnswerer* answerer = GetDialogAnswerer()) {
    if (!answerer->Answer("folder", title, result)) return false;
  } else {
    result = RunFolderDialog(parent, title, result);
  }
  if (result.isEmpty()) return false;
  chosen = HostPathOf(QDir::cleanPath(QFileInfo(result).absoluteFilePath()));
  return true;
}

bool ChooseHostFile(QWidget* parent, const QString& title, const AnsiString& filter,
                    const HostPath& start, HostPath& chosen) {
  QString result = Q(start);
  if (DialogAnswerer* answerer = GetDialogAnswerer()) {
    if (!answerer->Answer("file", title, result)) return false;
  } else {
    result = RunFileDialog(parent, title, filter, result);
  }
  if (result.isEmpty()) return false;
  chosen = HostPathOf(QDir::cleanPath(QFileInfo(result).absoluteFilePath()));
  return true;
}

}  // namespace kv
