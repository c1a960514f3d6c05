// The four kinds of text do not mix: a Windows path, a host path, UTF-8 text and the logic's
// cp1250 text (the plain string) are passed where another is meant only by an explicit
// conversion. The checks are compile-time: this file does not build when a mix compiles.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "platform/desktop/shell.h"
#include "platform/files/atomic_file.h"
#include "platform/files/files.h"
#include "platform/folders.h"
#include "platform/log.h"
#include "platform/net/http_download.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace kv {
namespace {

template <class From, class To>
constexpr bool kConverts = std::is_convertible_v<From, To>;

// No kind turns into another by itself.
static_assert(!kConverts<AnsiString, WinPath> && !kConverts<AnsiString, HostPath> &&
              !kConverts<AnsiString, Utf8String>);
static_assert(!kConverts<WinPath, AnsiString> && !kConverts<WinPath, HostPath> &&
              !kConverts<WinPath, Utf8String>);
static_assert(!kConverts<HostPath, std::string> && !kConverts<HostPath, WinPath> &&
              !kConverts<HostPath, Utf8String>);
static_assert(!kConverts<Utf8String, std::string> && !kConverts<Utf8String, std::string_view> &&
              !kConverts<Utf8String, WinPath> && !kConverts<Utf8String, HostPath>);
// A literal of the source is UTF-8.
static_assert(kConverts<const char*, Utf8String>);

// A download names its URL first and the Windows path of its file second.
template <class... Args>
constexpr bool kDownloads = requires(const Args&... args) {
  DownloadFile(args...);
};
static_assert(kDownloads<std::string, WinPath>);
static_assert(!kDownloads<WinPath, std::string>);  // arguments swapped
static_assert(!kDownloads<std::string, AnsiString>);
static_assert(!kDownloads<std::string, HostPath>);

// The logic's file operations take Windows paths, never host paths.
template <class Path>
constexpr bool kReachesAFile = requires(const Path& p) {
  FileExists(p);
  ShellOpen(p);
  WriteWholeFile(p, "bytes");
};
static_assert(kReachesAFile<WinPath>);
static_assert(!kReachesAFile<HostPath>);
static_assert(!kReachesAFile<AnsiString>);
static_assert(std::is_constructible_v<InFile, WinPath> &&
              !std::is_constructible_v<InFile, HostPath>);

// The host's file operations take host paths, never Windows paths.
template <class Path>
constexpr bool kWritesOnTheHost = requires(const Path& p) {
  ReplaceFileAtomically(p, "bytes");
  CreateFolders(p);
};
static_assert(kWritesOnTheHost<HostPath>);
static_assert(!kWritesOnTheHost<WinPath>);
static_assert(!kWritesOnTheHost<std::string>);
static_assert(std::is_constructible_v<AtomicFileWriter, HostPath> &&
              !std::is_constructible_v<AtomicFileWriter, WinPath>);

// The mapping goes one way each.
template <class Path>
constexpr bool kMapsToHost = requires(const Path& p) {
  ToHostPath(p);
};
template <class Path>
constexpr bool kMapsToWindows = requires(const Path& p) {
  ToWinPath(p);
};
static_assert(kMapsToHost<WinPath> && !kMapsToHost<HostPath> && !kMapsToHost<AnsiString>);
static_assert(kMapsToWindows<HostPath> && !kMapsToWindows<WinPath> && !kMapsToWindows<std::string>);

// Joining stays within a kind.
template <class Folder, class Name>
constexpr bool kJoins = requires(const Folder& f, const Name& n) {
  f / n;
};
static_assert(kJoins<WinPath, AnsiString> && kJoins<HostPath, std::string>);
static_assert(!kJoins<WinPath, HostPath> && !kJoins<HostPath, WinPath> &&
              !kJoins<WinPath, Utf8String>);

// cp1250 and UTF-8 meet only through the conversions.
template <class Text>
constexpr bool kConvertsFromUtf8 = requires(const Text& t) {
  FromUtf8(t);
};
static_assert(kConvertsFromUtf8<Utf8String> && !kConvertsFromUtf8<AnsiString>);
template <class Text>
constexpr bool kLogs = requires(const Text& t) {
  log::Error("area", t);
};
static_assert(kLogs<Utf8String> && kLogs<const char*> && !kLogs<AnsiString>);
template <class Text>
constexpr bool kUpperCases = requires(const Text& t) {
  UpperCase1250(t);
};
static_assert(kUpperCases<AnsiString> && !kUpperCases<Utf8String>);

TEST(TextKinds, ConcatenationKeepsTheBytesAsWritten) {
  struct Case {
    WinPath joined;
    const char* text;
  };
  const Case cases[] = {
      // No separator is added or taken away: the callers' text says where one goes.
      {WinPath("C:\\Games\\WoW") + "Interface\\AddOns\\" + "KvR.txt",
       "C:\\Games\\WoWInterface\\AddOns\\KvR.txt"},
      {WinPath("C:\\Games\\WoW\\\\") + "Interface", "C:\\Games\\WoW\\\\Interface"},
      {WinPath("Z:\\tmp\\aktualizace.exe") + ".minisig", "Z:\\tmp\\aktualizace.exe.minisig"},
      {WinPath() + "aktualizace.exe", "aktualizace.exe"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.joined.text(), c.text) << c.text;
}

TEST(TextKinds, HostJoinPutsOneSlashBetween) {
  EXPECT_EQ((HostPath("/home/kv") / ".config").str(), "/home/kv/.config");
  // As the folders were always joined: a root or a trailing slash gets its slash too.
  EXPECT_EQ((HostPath("/") / ".wine").str(), "//.wine");
}

TEST(TextKinds, Utf8TextJoinsWithLiterals) {
  const Utf8String line = "cannot open " + ToUtf8(A("C:\\Hry\\čti mě.txt")) + ": gone";
  EXPECT_EQ(line.str(), "cannot open C:\\Hry\\čti mě.txt: gone");
}

}  // namespace
}  // namespace kv
