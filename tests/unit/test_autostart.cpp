// The autostart entry's content: the command, the folder login starts it in, and the
// launcher's real file when its stored path cannot hold the folder's name; its change and
// the undo of that change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/desktop/autostart.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "tests/support/test_env.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// The value of `key` in an entry, or "<none>".
std::string Key(const std::string& entry, const std::string& key) {
  const std::string start = "\n" + key + "=";
  const std::size_t at = entry.find(start);
  if (at == std::string::npos) return "<none>";
  const std::size_t from = at + start.size();
  return entry.substr(from, entry.find('\n', from) - from);
}

// Whether desktop-file-validate accepts the entry.
bool Validates(const std::string& entry, const fs::path& folder) {
  const fs::path file = folder / "ClientKvR.desktop";
  test::WriteFile(file, entry);
  const std::string command = "desktop-file-validate '" + file.string() + "' >&2";
  return std::system(command.c_str()) == 0;
}

TEST(AutostartEntry, NamesTheRealFileWhenTheStoredPathIsTheRunningLauncher) {
  test::TempHome home;
  const std::string cyrillic = "/home/hráč/Игры/Kelvarra";
  const struct {
    const char* what;
    AnsiString command;
    AutostartContext context;
    std::string exec;
    std::string path;
  } cases[] = {
      // A folder outside code page 1250: the stored path has lost its letters.
      {"cyrillic folder",
       FromUtf8(Utf8String(cyrillic + "/kelvarra-client")),
       {HostPath(cyrillic), WinPath(FromUtf8(Utf8String(cyrillic + "/kelvarra-client"))),
        HostPath(cyrillic + "/kelvarra-client")},
       cyrillic + "/kelvarra-client",
       cyrillic},
      // Spaces: the stored value keeps its quotes, the entry its own quoting.
      {"quoted self with an argument",
       "\"/opt/Kelvarra client/kelvarra-client\" -x",
       {HostPath("/opt/Kelvarra client"), WinPath("/opt/Kelvarra client/kelvarra-client"),
        HostPath("/opt/Kelvarra client/kelvarra-client")},
       "\"/opt/Kelvarra client/kelvarra-client\" -x",
       "/opt/Kelvarra client"},
      // Another program stays as the command says, mapped through the prefix.
      {"another program",
       FromUtf8("C:\\Jiný\\kv.exe"),
       {HostPath("/srv/kv"), WinPath("/usr/games/kelvarra-client"),
        HostPath("/usr/games/kelvarra-client")},
       home.DriveC().string() + "/Jiný/kv.exe",
       "/srv/kv"},
      // A start folder the launcher could not tell leaves Path= out.
      {"no folder",
       "/usr/games/kelvarra-client",
       {HostPath(), WinPath("/usr/games/kelvarra-client"), HostPath("/usr/games/kelvarra-client")},
       "/usr/games/kelvarra-client",
       "<none>"},
  };
  for (const auto& c : cases) {
    const std::string entry = AutostartEntry(c.command, c.context);
    EXPECT_EQ(Key(entry, "Exec"), c.exec) << c.what;
    EXPECT_EQ(Key(entry, "Path"), c.path) << c.what;
    EXPECT_EQ(Key(entry, "Icon"), "kelvarra-client") << c.what;
    EXPECT_TRUE(Validates(entry, home.Root())) << c.what << "\n" << entry;
  }
  // The stored form of the name really is lost, so only the real file can be started.
  EXPECT_NE(ToUtf8(FromUtf8(Utf8String(cyrillic))).str(), cyrillic);
}

TEST(AutostartEntry, ContextIsTheRunningProgramAndItsCurrentFolder) {
  test::TempHome home;
  const AutostartContext context = CurrentAutostartContext();
  EXPECT_EQ(context.folder.str(), home.Cwd().string());
  EXPECT_EQ(context.programFile.str(), fs::read_symlink("/proc/self/exe").string());
  EXPECT_EQ(context.programPath.text(), ProgramPath().text());
  EXPECT_EQ(Key(AutostartEntry(ProgramPath().text(), context), "Exec"),
            DesktopExec({context.programFile.str()}));
}

// The entry a start-up command gets, written by the change that the settings make with
// their store; its undo puts the former entry back.
TEST(AutostartChange, WritesTheCommandsEntryAndItsUndoPutsTheFormerBack) {
  test::TempHome home;
  const fs::path entry = home.ConfigHome() / "autostart" / "ClientKvR.desktop";
  const std::string driveC = home.DriveC().string();

  const auto undoFirst = ChangeAutostart(AnsiString("C:\\Kelvarra\\kelvarra-client"));
  // Login starts it in the folder the launcher was started from, where its documents are.
  const std::string first = test::ReadFile(entry);
  EXPECT_EQ(first,
            "[Desktop Entry]\nType=Application\nName=Kelvarra client\nIcon=kelvarra-client\n"
            "Exec=" +
                driveC + "/Kelvarra/kelvarra-client\nTryExec=" + driveC +
                "/Kelvarra/kelvarra-client\nPath=" + home.Cwd().string() + "\n");

  // A path with spaces is one quoted argument; a host path passes as it is.
  const auto undoQuoted =
      ChangeAutostart(AnsiString("\"C:\\Program Files\\Kelvarra\\kelvarra-client\" -x"));
  EXPECT_EQ(Key(test::ReadFile(entry), "Exec"),
            "\"" + driveC + "/Program Files/Kelvarra/kelvarra-client\" -x");
  // TryExec= names the program alone, unquoted: a removed launcher is skipped at login.
  EXPECT_EQ(Key(test::ReadFile(entry), "TryExec"),
            driveC + "/Program Files/Kelvarra/kelvarra-client");
  undoQuoted();
  EXPECT_EQ(test::ReadFile(entry), first);
  ChangeAutostart(AnsiString("/opt/kv/kelvarra-client"));
  EXPECT_EQ(Key(test::ReadFile(entry), "Exec"), "/opt/kv/kelvarra-client");

  const auto undoRemoval = ChangeAutostart(std::nullopt);
  EXPECT_FALSE(fs::exists(entry));
  ChangeAutostart(std::nullopt);  // a missing entry is no error
  undoRemoval();
  EXPECT_EQ(Key(test::ReadFile(entry), "Exec"), "/opt/kv/kelvarra-client");
  undoFirst();  // there was none before the first
  EXPECT_FALSE(fs::exists(entry));
}

TEST(DesktopExec, QuotesAndEscapesAsTheEntryFormatWants) {
  const struct {
    std::string arg;
    std::string exec;
  } cases[] = {
      {"/usr/bin/kv", "/usr/bin/kv"}, {"/a b/kv", "\"/a b/kv\""},
      {"/x/a$b", "\"/x/a\\\\$b\""},   {"/x/a\\b", "\"/x/a\\\\\\\\b\""},
      {"/x/q\"t", "\"/x/q\\\\\"t\""}, {"/x/`id`", "\"/x/\\\\`id\\\\`\""},
      {"/x/100%", "/x/100%%"},        {"/x/it's", "\"/x/it's\""},
  };
  for (const auto& c : cases) EXPECT_EQ(DesktopExec({c.arg}), c.exec) << c.arg;
  EXPECT_EQ(DesktopExec({"/bin/kv", "-a", "b c"}), "/bin/kv -a \"b c\"");
}

}  // namespace
}  // namespace kv
