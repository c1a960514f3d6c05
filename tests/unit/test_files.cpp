#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"
#include "tests/support/test_env.h"

namespace fs = std::filesystem;
using namespace kv;

namespace {

// The ErrorCode of the IoError the call raises, or 0 when it raises none.
int CodeOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const IoError& e) {
    return e.ErrorCode();
  }
  return 0;
}

std::vector<std::string> Lines(const AnsiString& path) {
  std::vector<std::string> lines;
  TextReader reader(path);
  while (!reader.AtEnd()) lines.push_back(reader.ReadLine());
  return lines;
}

std::vector<std::string> FolderEntries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  return names;
}

}  // namespace

TEST(IoErrors, MessagesAndCodes) {
  const std::pair<int, const char*> messages[] = {
      {2, "File not found"},  {3, "Invalid filename"},        {4, "Too many open files"},
      {5, "File access denied"}, {100, "Read beyond end of file"}, {101, "Disk full"},
      {106, "Invalid numeric input"}, {103, "I/O error 103"},    {112, "I/O error 112"}};
  for (const auto& [code, text] : messages) {
    const IoError e(code);
    EXPECT_EQ(e.ErrorCode(), code);
    EXPECT_EQ(e.Message(), text);
    EXPECT_STREQ(e.what(), text);
  }
  const std::pair<int, int> errnos[] = {{ENOTDIR, 3}, {ENAMETOOLONG, 3}, {EACCES, 5},
                                        {EPERM, 5},   {EROFS, 5},        {EISDIR, 5},
                                        {EMFILE, 4},  {ENFILE, 4},       {ENOSPC, 112}};
  for (const auto& [err, code] : errnos) EXPECT_EQ(IoError::CodeFromErrno(err), code) << err;
  EXPECT_EQ(IoError::CodeFromErrno(ENOENT), 2);
  EXPECT_EQ(IoError::CodeFromErrno(ENOENT, true), 3);
}

TEST(Files, MissingFileAndFolderCodes) {
  test::TempHome home;
  fs::create_directories(home.DriveC() / "Games");
  EXPECT_EQ(CodeOf([] { InFile f("C:\\Games\\none.txt"); }), 2);
  EXPECT_EQ(CodeOf([] { TextReader r("none.txt"); }), 2);
  EXPECT_EQ(CodeOf([] { InFile f("C:\\Nowhere\\none.txt"); }), 3);
  EXPECT_EQ(CodeOf([] { WriteWholeFile("C:\\Nowhere\\realmlist.wtf", "x"); }), 3);
  EXPECT_EQ(CodeOf([] { OutFile f("nowhere\\x.bin"); }), 3);
  EXPECT_EQ(CodeOf([] { WriteWholeFile("Q:\\x.txt", "x"); }), 3);
  EXPECT_EQ(CodeOf([] { InFile f("C:\\Games"); }), 5);  // a folder
  EXPECT_EQ(CodeOf([] { WriteWholeFile("C:\\Games", "x"); }), 5);
  EXPECT_FALSE(fs::exists(home.DriveC() / "Nowhere"));
}

TEST(Files, ExistsAndDelete) {
  test::TempHome home;
  test::WriteFile(home.DriveC() / "A.txt", "a");
  EXPECT_TRUE(FileExists("C:\\a.TXT"));
  EXPECT_FALSE(FileExists("C:\\b.txt"));
  EXPECT_FALSE(FileExists("C:\\"));
  EXPECT_FALSE(FileExists("Q:\\a.txt"));
  EXPECT_TRUE(DeleteFile("c:\\A.txt"));
  EXPECT_FALSE(fs::exists(home.DriveC() / "A.txt"));
  EXPECT_FALSE(DeleteFile("C:\\A.txt"));
}

TEST(Files, WriteWholeFileReplacesAndKeepsPermissions) {
  test::TempHome home;
  WriteWholeFile("C:\\realmlist.wtf", "set realmlist old");
  EXPECT_EQ(test::ReadFile(home.DriveC() / "realmlist.wtf"), "set realmlist old");
  fs::permissions(home.DriveC() / "realmlist.wtf", fs::perms(0640));
  WriteWholeFile("C:\\REALMLIST.WTF", "set realmlist kelvarra.cz");  // the existing file
  EXPECT_EQ(test::ReadFile(home.DriveC() / "realmlist.wtf"), "set realmlist kelvarra.cz");
  EXPECT_EQ(fs::status(home.DriveC() / "realmlist.wtf").permissions(), fs::perms(0640));
  EXPECT_EQ(FolderEntries(home.DriveC()), std::vector<std::string>{"realmlist.wtf"});
}

TEST(Files, FailedWriteLeavesTheFormerContent) {
  test::TempHome home;
  WriteWholeFile("C:\\realmlist.wtf", "old");
  // The file size limit makes the write stop short, as a full disk would.
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old);
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 4;
  setrlimit(RLIMIT_FSIZE, &small);
  const int code = CodeOf([] { WriteWholeFile("C:\\realmlist.wtf", "set realmlist new"); });
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &old, nullptr);
  EXPECT_EQ(code, 101);
  EXPECT_EQ(test::ReadFile(home.DriveC() / "realmlist.wtf"), "old");
  EXPECT_EQ(FolderEntries(home.DriveC()), std::vector<std::string>{"realmlist.wtf"});
}

TEST(Files, ReadOnlyDestinationIsRefused) {
  test::TempHome home;
  test::WriteFile(home.DriveC() / "realmlist.wtf", "old");
  fs::permissions(home.DriveC() / "realmlist.wtf", fs::perms(0444));
  EXPECT_EQ(CodeOf([] { WriteWholeFile("C:\\realmlist.wtf", "new"); }), 5);
  EXPECT_EQ(CodeOf([] { OutFile f("C:\\realmlist.wtf"); }), 5);
  EXPECT_EQ(test::ReadFile(home.DriveC() / "realmlist.wtf"), "old");
  EXPECT_EQ(FolderEntries(home.DriveC()), std::vector<std::string>{"realmlist.wtf"});
}

TEST(Files, OutFileReplacesOnlyOnCommit) {
  test::TempHome home;
  test::WriteFile(home.DriveC() / "copy.wtf", "old");
  {
    OutFile out("C:\\copy.wtf");
    out.Write("new", 3);
    OutFile fresh("C:\\fresh.wtf");
    fresh.Write("x", 1);
  }  // neither committed
  EXPECT_EQ(test::ReadFile(home.DriveC() / "copy.wtf"), "old");
  EXPECT_EQ(FolderEntries(home.DriveC()), std::vector<std::string>{"copy.wtf"});
  {
    OutFile out("C:\\copy.wtf");
    out.Write("new ", 4);
    out.Write("content", 7);
    EXPECT_EQ(test::ReadFile(home.DriveC() / "copy.wtf"), "old");
    out.Commit();
    EXPECT_EQ(CodeOf([&] { out.Write("more", 4); }), 103);
  }
  EXPECT_EQ(test::ReadFile(home.DriveC() / "copy.wtf"), "new content");
  EXPECT_EQ(FolderEntries(home.DriveC()), std::vector<std::string>{"copy.wtf"});
}

TEST(Files, InFileReadsInBlocks) {
  test::TempHome home;
  test::WriteFile(home.Cwd() / "data.bin", std::string("ab\0cd", 5));
  InFile in("data.bin");
  EXPECT_EQ(in.Size(), 5u);
  char buffer[4];
  EXPECT_EQ(in.Read(buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), std::string("ab\0c", 4));
  EXPECT_EQ(in.Read(buffer, 4), 1u);
  EXPECT_EQ(in.Read(buffer, 4), 0u);
}

TEST(TextReaderLines, LineRules) {
  test::TempHome home;
  struct Case { std::string bytes; std::vector<std::string> lines; };
  const Case cases[] = {
      {"", {}},
      {"2.3", {"2.3"}},
      {"2.3\n", {"2.3"}},
      {"2.3\r\n", {"2.3"}},
      {"2.3\r\n\r\n", {"2.3", ""}},
      {"2.1\n2.3", {"2.1", "2.3"}},
      {"2.3\r4", {"2.34"}},
      {"2.3\r\r\n", {"2.3"}},
      {"2.3\r", {"2.3"}},
      {"2.3\x1A" "abc\n2.4", {"2.3", "2.4"}},
      {"2.3\x1A" "ab\x1A" "c\n2.4", {"2.3"}},       // a further Ctrl-Z while skipping
      {"\x1A" "2.3\n", {}},                       // Ctrl-Z where the text begins
      {"2.3\n\x1A\n2.4", {"2.3"}},                // ... or where a line begins
      {"2.3\x1A", {"2.3"}},
      {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
  };
  for (const Case& c : cases) {
    test::WriteFile(home.Cwd() / "verze.txt", c.bytes);
    EXPECT_EQ(Lines("verze.txt"), c.lines) << testing::PrintToString(c.bytes);
  }
}

TEST(TextReaderLines, LinesLongerThanAnyBuffer) {
  test::TempHome home;
  const std::string longLine(200000, 'x');
  // A CR LF split across any buffer boundary still ends the line.
  std::string bytes = longLine + "\r\n" + "2.3\r";
  for (int i = 0; i < 70000; ++i) bytes += "\r\n";
  test::WriteFile(home.Cwd() / "long.txt", bytes);
  const std::vector<std::string> lines = Lines("long.txt");
  ASSERT_EQ(lines.size(), 70001u);
  EXPECT_EQ(lines[0], longLine);
  EXPECT_EQ(lines[1], "2.3");
  EXPECT_EQ(lines.back(), "");
}

TEST(TextReaderLines, ReadLineAtTheEndGivesEmptyText) {
  test::TempHome home;
  test::WriteFile(home.Cwd() / "v.txt", "1\n");
  TextReader r("v.txt");
  EXPECT_EQ(r.ReadLine(), "1");
  EXPECT_TRUE(r.AtEnd());
  EXPECT_EQ(r.ReadLine(), "");
}
