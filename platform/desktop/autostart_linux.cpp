/*
 * Keeps the desktop entry that starts the launcher at login. A start-up command is split into
 * program and arguments, the program is resolved to a host path, and the parts are quoted for
 * Exec= and then escaped for the file. A change first reads the present entry, then writes or
 * removes the file, and hands back a function that restores what was read. The launcher's folder
 * and real file come in through a context, so the entry's text is built without asking the system
 * for them.
 */
#include "platform/desktop/autostart.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "platform/files/atomic_file.h"
#include "platform/folders.h"
#include "platform/log.h"
#include "platform/paths.h"

namespace kv {

namespace fs = std::filesystem;

namespace {

// A start-up command split as Windows reads it: a program in double quotes followed by
// arguments, or a bare program path (spaces included).
std::vector<AnsiString> SplitCommand(const AnsiString& command) {
  std::vector<AnsiString> parts;
  if (command.empty() || command[0] != '"') {
    parts.push_back(command);
    return parts;
  }
  const std::size_t close = command.find('"', 1);
  // The text starts at 1, so its length is close - 1: in "ab" -c the closing quote is at 3 and 2
  // characters are taken. Without a closing quote all the rest is the program.
  parts.push_back(command.substr(1, close == AnsiString::npos ? AnsiString::npos : close - 1));
  if (close == AnsiString::npos) return parts;
  std::size_t i = close + 1;
  while (i < command.size()) {
    while (i < command.size() && (command[i] == ' ' || command[i] == '\t')) ++i;
    std::size_t j = i;
    while (j < command.size() && command[j] != ' ' && command[j] != '\t') ++j;
    if (j > i) parts.push_back(command.substr(i, j - i));
    i = j;
  }
  return parts;
}

// One argument as the Exec key's own quoting wants it.
std::string ExecArgument(const std::string& arg) {
  static constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  std::string out;
  // An empty argument needs its quotes, or it would vanish from the line.
  const bool quote = arg.empty() || arg.find_first_of(kReserved) != std::string::npos;
  if (quote) out += '"';
  for (char c : arg) {
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    out += c;
    // A percent sign starts a field code in Exec=, so a literal one is doubled, quoted or not: 50%
    // becomes 50%%.
    if (c == '%') out += '%';
  }
  if (quote) out += '"';
  return out;
}

// The desktop file's string escaping, undone by its reader before the Exec quoting is.
std::string DesktopString(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

HostPath AutostartFile() { return XdgConfigHome() / "autostart/ClientKvR.desktop"; }

std::string DesktopExec(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& arg : args) {
    if (!line.empty()) line += ' ';
    line += ExecArgument(arg);
  }
  // Escaping comes last because the reader undoes it first: the argument a\b is quoted as "a\\b"
  // and stored as "a\\\\b".
  return DesktopString(line);
}

AutostartContext CurrentAutostartContext() {
  AutostartContext context;
  std::error_code ec;
  // With ec, a current directory that cannot be read gives an empty path instead of an exception,
  // and the entry then has no Path= line.
  context.folder = HostPath(fs::current_path(ec).string());
  context.programFile = ProgramFile();
  context.programPath = ProgramPath();
  return context;
}

std::string AutostartEntry(const AnsiString& command, const AutostartContext& context) {
  const std::vector<AnsiString> parts = SplitCommand(command);
  // parts[0] exists even for an empty command, as SplitCommand returns at least one part. An
  // unknown program file leaves self false, so the command's own path is used.
  const bool self = !context.programFile.empty() && WinPath(parts[0]) == context.programPath;
  std::vector<std::string> args;
  args.push_back((self ? context.programFile : ToHostPath(WinPath(parts[0]))).str());
  for (std::size_t i = 1; i < parts.size(); ++i) args.push_back(ToUtf8(parts[i]).str());
  std::string entry =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Kelvarra client\n"
      "Icon=kelvarra-client\n"
      "Exec=" +
      DesktopExec(args) +
      "\n"
      // A program removed since is skipped at login rather than failed.
      "TryExec=" +
      DesktopString(args[0]) + "\n";
  if (!context.folder.empty()) entry += "Path=" + DesktopString(context.folder.str()) + "\n";
  return entry;
}

namespace {

void WriteAutostart(const AnsiString& command) {
  const std::string entry = AutostartEntry(command, CurrentAutostartContext());
  CreateFolders(XdgConfigHome() / "autostart");
  ReplaceFileAtomically(AutostartFile(), entry);
}

// A missing entry is no error.
void RemoveAutostart() {
  const HostPath file = AutostartFile();
  if (unlink(file.c_str()) != 0 && errno != ENOENT)
    throw std::system_error(errno, std::generic_category(), "cannot remove " + file.str());
}

}  // namespace

std::function<void()> ChangeAutostart(const std::optional<AnsiString>& command) {
  // Read before the change, which would destroy it; no value means that there was no entry to
  // read.
  std::optional<std::string> former;
  {
    std::ifstream in(AutostartFile().str(), std::ios::binary);
    if (in) former.emplace(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  try {
    if (command)
      WriteAutostart(*command);
    else
      RemoveAutostart();
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("the autostart entry could not be changed: ") + e.what());
  }
  // The function owns the former bytes, so it can run long after this call. It logs a failure
  // instead of throwing, and with no former entry it undoes the change by removing the file.
  return [former = std::move(former)] {
    try {
      if (former)
        ReplaceFileAtomically(AutostartFile(), *former);
      else
        RemoveAutostart();
    } catch (const std::exception& e) {
      log::Error("store",
                 Utf8String(std::string("cannot restore the autostart entry: ") + e.what()));
    }
  };
}

}  // namespace kv
