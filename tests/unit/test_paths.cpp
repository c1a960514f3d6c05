/*
 * Checks the two-way mapping between Windows paths and host paths, and the private temp folder
 * whose path comes out of that mapping. Each test builds its own TempHome, and the mapping reads
 * the drive links in that home's dosdevices folder, so a link added or removed in a test counts
 * for the next call. Small helpers reduce both directions to plain text, which lets most tests be
 * tables of input and expected output. The temp folder tests then follow one folder through a
 * changed mode, changed drives and a blocked cache.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/errors.h"
#include "platform/files/temp_folder.h"
#include "platform/paths.h"
#include "tests/support/env_var.h"
#include "tests/support/test_env.h"

namespace fs = std::filesystem;
using namespace kv;

namespace {

// Both directions of the mapping on plain texts, as the tables state them.
std::string Host(const AnsiString& windows) { return ToHostPath(WinPath(windows)).str(); }
AnsiString Windows(const std::string& host) { return ToWinPath(HostPath(host)).text(); }

// Gives the code of the IoError that mapping the path raises, or 0 when it maps without one. Other
// exceptions pass through and fail the test.
int ErrorCodeOf(const AnsiString& path) {
  try {
    Host(path);
  } catch (const IoError& e) {
    return e.ErrorCode();
  }
  return 0;
}

}  // namespace

// TempHome has WINEPREFIX set, so the first answer comes from the variable; with it unset the
// prefix is .wine under the home.
TEST(Paths, PrefixFromEnvironmentOrHome) {
  test::TempHome home;
  EXPECT_EQ(WinePrefix().str(), home.Prefix().string());
  const test::EnvVar prefix("WINEPREFIX", std::nullopt);
  EXPECT_EQ(WinePrefix().str(), (home.Root() / ".wine").string());
}

TEST(Paths, DriveLettersMapThroughDosdevices) {
  test::TempHome home;
  // Mapped paths begin with the drive's folder after its links are resolved, so the expected texts
  // must start from the canonical form too.
  const std::string c = fs::canonical(home.DriveC()).string();
  fs::create_directories(home.DriveC() / "Games" / "WoW");
  test::WriteFile(home.DriveC() / "Games" / "WoW" / "Wow.exe", "x");

  struct Case {
    AnsiString windows;
    std::string host;
  };
  // Dots are worked out on the text, part by part. In the row with New, the first ".." leaves
  // Games for the root, the second stays at the root, then Games and New are entered and ".."
  // drops New again, although no such folder exists. A separator at the end is kept.
  const Case cases[] = {
      {"C:\\Games\\WoW\\Wow.exe", c + "/Games/WoW/Wow.exe"},
      {"c:\\games\\wow\\WOW.EXE", c + "/Games/WoW/Wow.exe"},  // existing: found
      {"C:\\GAMES\\New Folder\\Sub\\A.txt",
       c + "/Games/New Folder/Sub/A.txt"},  // missing keep case
      {"C:\\Games\\", c + "/Games/"},
      {"C:", c + "/"},
      {"C:/Games/wow", c + "/Games/WoW"},
      {"Z:\\etc", "/etc"},
      {"z:", "/"},
      // ".." above a drive's root stays at that root, as Windows and Wine resolve it.
      {"C:\\..\\..\\etc\\x", c + "/etc/x"},
      {"C:\\..", c + "/"},
      {"C:..\\Games\\WoW\\.\\wow.exe", c + "/Games/WoW/Wow.exe"},
      {"C:\\Games\\..\\..\\Games\\New\\..\\WoW\\", c + "/Games/WoW/"},
      {"Z:\\..\\etc", "/etc"},
      {"\\..\\..\\etc\\.\\hostname", "/etc/hostname"},
  };
  for (const Case& k : cases) EXPECT_EQ(Host(k.windows), k.host) << k.windows;
  // Once a resolved path exists, the file is really reached through it.
  EXPECT_TRUE(fs::exists(Host("c:\\GAMES\\wow\\wow.exe")));
}

// The two names differ in case alone, so a search that ignores case could return either file. The
// exact spelling has to be tried first.
TEST(Paths, ExactNameWinsOverCaseInsensitiveMatch) {
  test::TempHome home;
  test::WriteFile(home.DriveC() / "readme", "lower");
  test::WriteFile(home.DriveC() / "README", "upper");
  const fs::path c = fs::canonical(home.DriveC());
  EXPECT_EQ(Host("C:\\README"), (c / "README").string());
  EXPECT_EQ(Host("C:\\readme"), (c / "readme").string());
}

TEST(Paths, CzechNamesAreUtf8OnTheHost) {
  test::TempHome home;
  fs::create_directories(home.DriveC() / "Hry" / "Účty");
  // Case is ignored for accented letters as well: ÚČTY finds Účty. The file nový.txt does not
  // exist, so its name is kept as given.
  const AnsiString windows = A("C:\\hry\\ÚČTY\\nový.txt");
  EXPECT_EQ(Host(windows), (fs::canonical(home.DriveC()) / "Hry" / "Účty" / "nový.txt").string());
}

TEST(Paths, UnmappedDriveIsInvalidFilename) {
  test::TempHome home;
  EXPECT_EQ(ErrorCodeOf("Q:\\x.txt"), 3);
  // A drive whose target is gone is no mapping either.
  fs::create_directory_symlink("../gone", home.Prefix() / "dosdevices" / "d:");
  // The link is relative to dosdevices, so it points at a folder "gone" in the prefix, which is
  // never made.
  EXPECT_EQ(ErrorCodeOf("D:\\x.txt"), 3);
}

TEST(Paths, HostAndRelativePaths) {
  test::TempHome home;
  fs::create_directories(home.Cwd() / "Realmlist");
  test::WriteFile(home.Cwd() / "Realmlist" / "realmlist-Kelvarra.wtf", "x");
  const std::string root = home.Root().string();
  fs::create_directories(home.Root() / "games" / "WoW");

  struct Case {
    AnsiString given;
    std::string host;
  };
  // A relative path stays relative, and its existing parts are still matched without regard to
  // case, against the current folder.
  const Case cases[] = {
      {"realmlist\\realmlist-kelvarra.wtf", "Realmlist/realmlist-Kelvarra.wtf"},
      {"verze.txt", "verze.txt"},
      {root + "/games/WoW", root + "/games/WoW"},
      {root + "/games/WoW\\wow.exe", root + "/games/WoW/wow.exe"},  // joined by the logic
      {"\\etc\\hostname", "/etc/hostname"},
  };
  for (const Case& k : cases) EXPECT_EQ(Host(k.given), k.host) << k.given;
  // A leading slash marks a host path. A slash further in does not, nor does a leading backslash,
  // even though "\etc\hostname" maps to the host's root.
  EXPECT_TRUE(WinPath(root + "/games").IsHost());
  EXPECT_FALSE(WinPath("C:\\games").IsHost());
  EXPECT_FALSE(WinPath("\\games").IsHost());
  EXPECT_FALSE(WinPath("games/wow").IsHost());
}

// Drives overlap, as z: covers the whole host. The file under data/Hry lies below both e: and z:,
// and e: wins because its folder is the deeper one.
TEST(Paths, ReverseMappingPicksTheDeepestDrive) {
  test::TempHome home;
  fs::create_directories(home.DriveC() / "Games" / "WoW");
  fs::create_directories(home.Root() / "data" / "Hry");
  fs::create_directory_symlink(home.Root() / "data", home.Prefix() / "dosdevices" / "e:");
  const std::string root = fs::canonical(home.Root()).string();
  // Under z: a host path keeps all its parts, so the expected text is the root with its slashes
  // turned round.
  std::string rootWindows = root;
  for (char& ch : rootWindows)
    if (ch == '/') ch = '\\';

  struct Case {
    std::string host;
    AnsiString windows;
  };
  const Case cases[] = {
      {(home.DriveC() / "Games" / "WoW").string(), "C:\\Games\\WoW"},
      {home.DriveC().string(), "C:\\"},
      {home.DriveC().string() + "/Games/", "C:\\Games\\"},
      {(home.Root() / "data" / "Hry" / "nový").string(), A("E:\\Hry\\nový")},
      {(home.Root() / "elsewhere").string(), "Z:" + rootWindows + "\\elsewhere"},
      {"/", "Z:\\"},
      {"sub/x.txt", "Z:" + rootWindows + "\\cwd\\sub\\x.txt"},
  };
  for (const Case& k : cases) EXPECT_EQ(Windows(k.host), k.windows) << k.host;

  // Round trip through both directions reaches the same file.
  test::WriteFile(home.DriveC() / "Games" / "WoW" / "Wow.exe", "x");
  EXPECT_EQ(fs::canonical(Host(Windows((home.DriveC() / "Games/WoW/Wow.exe").string()))),
            fs::canonical(home.DriveC() / "Games/WoW/Wow.exe"));

  // Without z: nothing covers a path outside the drives.
  fs::remove(home.Prefix() / "dosdevices" / "z:");
  // A host path that no drive covers gives an empty text, while an unmapped drive in the other
  // direction raises IoError.
  EXPECT_EQ(Windows("/usr"), "");
}

TEST(Paths, ProgramPathIsTheRunningExecutable) {
  test::TempHome home;
  const std::string exe = fs::read_symlink("/proc/self/exe").string();
  EXPECT_EQ(fs::canonical(ToHostPath(ProgramPath()).str()), fs::canonical(exe));
  fs::remove(home.Prefix() / "dosdevices" / "z:");
  // With z: gone the program's path is given in host form, so a user of ProgramPath has to accept
  // both forms.
  EXPECT_EQ(ProgramPath().text(), FromUtf8(Utf8String(exe)));
}

TEST(TempFolder, PrivateFolderInTheCacheAsWindowsPath) {
  test::TempHome home;
  const fs::path cache = home.Root() / "cache";
  const fs::path temp = cache / "kelvarra-client" / "Temp";
  const AnsiString windows = GetTempFolder().text();
  ASSERT_FALSE(windows.empty());
  // The separator at the end belongs to the result: callers append a bare file name to it.
  EXPECT_EQ(windows.back(), '\\');
  EXPECT_EQ(windows.substr(0, 3), "Z:\\");
  EXPECT_EQ(fs::canonical(Host(windows)), fs::canonical(temp));
  EXPECT_EQ(fs::status(temp).permissions(), fs::perms::owner_all);

  // An existing folder is tightened to the owner alone.
  fs::permissions(temp, fs::perms(0777));
  EXPECT_EQ(GetTempFolder().text(), windows);
  EXPECT_EQ(fs::status(temp).permissions(), fs::perms::owner_all);

  // A drive deeper than z: names it.
  fs::create_directory_symlink(cache, home.Prefix() / "dosdevices" / "k:");
  // The link makes the cache folder the root of k:, so the path begins at kelvarra-client.
  EXPECT_EQ(GetTempFolder().text(), "K:\\kelvarra-client\\Temp\\");

  // With no drive mapping it (no z:), the private folder is still used, by its host path.
  fs::remove(home.Prefix() / "dosdevices" / "k:");
  fs::remove(home.Prefix() / "dosdevices" / "z:");
  const AnsiString host = GetTempFolder().text();
  EXPECT_EQ(host, temp.string() + "/");
  EXPECT_EQ(Host(host + "aktualizace.txt"), temp.string() + "/aktualizace.txt");
}

TEST(TempFolder, HomeCacheWithoutXdgAndNothingWhenItCannotBeHad) {
  test::TempHome home;
  const test::EnvVar cacheHome("XDG_CACHE_HOME", std::nullopt);
  // This call also creates the folder that the next line looks for.
  ASSERT_FALSE(GetTempFolder().text().empty());
  EXPECT_TRUE(fs::is_directory(home.Root() / ".cache" / "kelvarra-client" / "Temp"));

  // A file where the folder should be.
  cacheHome.Set((home.Root() / "blocked").string());
  test::WriteFile(home.Root() / "blocked" / "kelvarra-client", "not a folder");
  // Failure is an empty text and not an exception, so a caller has to test for it before appending
  // a name.
  EXPECT_EQ(GetTempFolder().text(), "");
}
