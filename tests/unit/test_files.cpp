/*
 * Tests the file access layer through real files: error codes, block and line reading, deletion,
 * and writing that either replaces a file whole or leaves it alone. Tests that touch the disk work
 * in their own temporary home, name files mostly by Windows paths, and check the outcome through
 * the host file system. Failures come back through a helper as plain numbers, so a case can
 * compare a code instead of catching an exception. Write tests also compare the folder listing,
 * since a forgotten temporary file would show up there. Some tests change process-wide state such
 * as signals, limits or flush failures and must put it back before they go on.
 */
#include <gtest/gtest.h>

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/files/atomic_file.h"
#include "platform/files/files.h"
#include "tests/support/fsync_spy.h"
#include "tests/support/test_env.h"

namespace fs = std::filesystem;
using namespace kv;

namespace {

// The ErrorCode of the IoError the call raises, or 0 when it raises none.
int CodeOf(const std::function<void()>& call) {
  // Only IoError becomes a number. Any other exception passes through to the caller, so 0 means
  // that the call ran to its end.
  try {
    call();
  } catch (const IoError& e) {
    return e.ErrorCode();
  }
  return 0;
}

// Every line is taken by asking AtEnd first, so an empty file gives an empty list while a blank
// line gives an empty string in it.
std::vector<std::string> Lines(const AnsiString& path) {
  std::vector<std::string> lines;
  TextReader reader{WinPath(path)};
  while (!reader.AtEnd()) lines.push_back(reader.ReadLine());
  return lines;
}

// Sorted because the order of directory iteration is unspecified. Temporary files are listed like
// any other, which lets an exact comparison prove that none is left.
std::vector<std::string> FolderEntries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The inode number tells a file rewritten in place (same number) from one replaced by a rename
// (new number). stat follows links, and the zeroed struct gives 0 when it fails.
ino_t Inode(const fs::path& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_ino;
}

// Runs `body` as a user without privileges and returns what it returned (its exit code).
// Root passes every permission check, so as root the body runs in a child process that
// has given up root for the unprivileged account 65534 ("nobody"); as any other user it
// runs here. The paths it uses must be reachable for that account.
int AsUnprivilegedUser(const std::function<int()>& body) {
  if (geteuid() != 0) return body();
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // The order matters: groups and gid have to go while the process is still root, because after
    // setuid it may no longer change them. Exit code 250 marks a failed switch, so the body never
    // runs with root's rights by mistake.
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(250);
    // Stays 251 when the body throws, which keeps an exception apart from the codes the body
    // returns itself.
    int code = 251;
    try {
      code = body();
    } catch (...) {
    }
    // _exit ends the child here without exit handlers or flushing copied stdio buffers; returning
    // instead would run the remaining tests a second time in the child. Only the low 8 bits reach
    // the parent, enough for the codes 0 and 5 expected here.
    _exit(code);
  }
  int status = 0;
  // A child ended by a signal has no exit code and gives -1, a value no exit status of 0 to 255
  // can equal.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace

TEST(IoErrors, MessagesAndCodes) {
  // 103 and 112 stand for codes without a text of their own, which fall back to "I/O error" and
  // the number.
  const std::pair<int, const char*> messages[] = {
      {2, "File not found"},          {3, "Invalid filename"},          {4, "Too many open files"},
      {5, "File access denied"},      {100, "Read beyond end of file"}, {101, "Disk full"},
      {106, "Invalid numeric input"}, {103, "I/O error 103"},           {112, "I/O error 112"}};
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
  // ENOENT alone does not say whether the file or its folder is missing. The flag selects the
  // folder reading, 3 instead of 2.
  EXPECT_EQ(IoError::CodeFromErrno(ENOENT, true), 3);
}

TEST(Files, MissingFileAndFolderCodes) {
  test::TempHome home;
  fs::create_directories(home.DriveC() / "Games");
  // Code 2 needs an existing folder that lacks the file. A missing folder or an unmapped drive
  // such as Q: gives 3, for reading and writing alike.
  EXPECT_EQ(CodeOf([] { InFile f(WinPath("C:\\Games\\none.txt")); }), 2);
  EXPECT_EQ(CodeOf([] { TextReader r(WinPath("none.txt")); }), 2);
  EXPECT_EQ(CodeOf([] { InFile f(WinPath("C:\\Nowhere\\none.txt")); }), 3);
  EXPECT_EQ(CodeOf([] { WriteWholeFile(WinPath("C:\\Nowhere\\realmlist.wtf"), "x"); }), 3);
  EXPECT_EQ(CodeOf([] { OutFile f(WinPath("nowhere\\x.bin")); }), 3);
  EXPECT_EQ(CodeOf([] { WriteWholeFile(WinPath("Q:\\x.txt"), "x"); }), 3);
  EXPECT_EQ(CodeOf([] { InFile f(WinPath("C:\\Games")); }), 5);  // a folder
  EXPECT_EQ(CodeOf([] { WriteWholeFile(WinPath("C:\\Games"), "x"); }), 5);
  // The refused write must not have created the missing folder on its way.
  EXPECT_FALSE(fs::exists(home.DriveC() / "Nowhere"));
}

TEST(Files, ExistsAndDelete) {
  test::TempHome home;
  test::WriteFile(home.DriveC() / "A.txt", "a");
  // The file on disk is A.txt, so this passes only if names are matched without regard to case, as
  // Windows does.
  EXPECT_TRUE(FileExists(WinPath("C:\\a.TXT")));
  EXPECT_FALSE(FileExists(WinPath("C:\\b.txt")));
  EXPECT_FALSE(FileExists(WinPath("C:\\")));
  EXPECT_FALSE(FileExists(WinPath("Q:\\a.txt")));
  EXPECT_TRUE(DeleteFile(WinPath("c:\\A.txt")));
  EXPECT_FALSE(fs::exists(home.DriveC() / "A.txt"));
  // Deleting what is already gone is reported by false, not by an exception.
  EXPECT_FALSE(DeleteFile(WinPath("C:\\A.txt")));
}

TEST(Files, WriteWholeFileReplacesAndKeepsPermissions) {
  test::TempHome home;
  WriteWholeFile(WinPath("C:\\realmlist.wtf"), "set realmlist old");
  EXPECT_EQ(test::ReadFile(home.DriveC() / "realmlist.wtf"), "set realmlist old");
  // A file put in place by a rename brings its own mode along, so the writer has to carry 0640
  // over from the file it replaces.
  fs::permissions(home.DriveC() / "realmlist.wtf", fs::perms(0640));
  WriteWholeFile(WinPath("C:\\REALMLIST.WTF"), "set realmlist kelvarra.cz");  // the existing file
  EXPECT_EQ(test::ReadFile(home.DriveC() / "realmlist.wtf"), "set realmlist kelvarra.cz");
  EXPECT_EQ(fs::status(home.DriveC() / "realmlist.wtf").permissions(), fs::perms(0640));
  // A single entry shows both that the upper-case name did not create a second file and that no
  // temporary was left.
  EXPECT_EQ(FolderEntries(home.DriveC()), std::vector<std::string>{"realmlist.wtf"});
}

TEST(Files, FailedWriteLeavesTheFormerContent) {
  test::TempHome home;
  WriteWholeFile(WinPath("C:\\realmlist.wtf"), "old");
  // The file size limit makes the write stop short, as a full disk would.
  struct sigaction ignore {
  }, old{};
  // By default SIGXFSZ kills the process when a write passes the limit. Ignored, it lets the write
  // fail with an error the code can report.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old);
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // Four bytes leave room for the start of the 17-byte text but not for the rest. Only the soft
  // limit is lowered, so it can be raised again without privileges.
  small.rlim_cur = 4;
  setrlimit(RLIMIT_FSIZE, &small);
  const int code =
      CodeOf([] { WriteWholeFile(WinPath("C:\\realmlist.wtf"), "set realmlist new"); });
  // Restored before the first expectation, since the limit binds every file this process writes,
  // including any test report.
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
  // A rename needs write access to the folder only and would replace a read-only file without
  // complaint, so the refusal has to come from a check of the file itself.
  EXPECT_EQ(CodeOf([] { WriteWholeFile(WinPath("C:\\realmlist.wtf"), "new"); }), 5);
  // Nothing is written or committed here: the constructor already has to refuse.
  EXPECT_EQ(CodeOf([] { OutFile f(WinPath("C:\\realmlist.wtf")); }), 5);
  // The platform's own files (the store) are refused the same way, never replaced.
  try {
    // This function reports a std::system_error carrying the errno value, not an IoError with a
    // translated code, hence the separate catch.
    ReplaceFileAtomically(HostPath((home.DriveC() / "realmlist.wtf").string()), "new");
    ADD_FAILURE() << "a read-only file was replaced";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code().value(), EACCES);
  }
  EXPECT_EQ(test::ReadFile(home.DriveC() / "realmlist.wtf"), "old");
  EXPECT_EQ(FolderEntries(home.DriveC()), std::vector<std::string>{"realmlist.wtf"});
  // Something that is no plain file is never replaced.
  EXPECT_THROW(AtomicFileWriter w(HostPath("/dev/null")), std::system_error);
}

TEST(Files, OutFileReplacesOnlyOnCommit) {
  test::TempHome home;
  test::WriteFile(home.DriveC() / "copy.wtf", "old");
  {
    OutFile out(WinPath("C:\\copy.wtf"));
    out.Write("new", 3);
    OutFile fresh(WinPath("C:\\fresh.wtf"));
    fresh.Write("x", 1);
  }  // neither committed
  EXPECT_EQ(test::ReadFile(home.DriveC() / "copy.wtf"), "old");
  EXPECT_EQ(FolderEntries(home.DriveC()), std::vector<std::string>{"copy.wtf"});
  {
    OutFile out(WinPath("C:\\copy.wtf"));
    out.Write("new ", 4);
    out.Write("content", 7);
    EXPECT_EQ(test::ReadFile(home.DriveC() / "copy.wtf"), "old");
    out.Commit();
    // Commit closes the writer for good; a later Write raises 103 and leaves the committed content
    // alone.
    EXPECT_EQ(CodeOf([&] { out.Write("more", 4); }), 103);
  }
  EXPECT_EQ(test::ReadFile(home.DriveC() / "copy.wtf"), "new content");
  EXPECT_EQ(FolderEntries(home.DriveC()), std::vector<std::string>{"copy.wtf"});
}

TEST(Files, InFileReadsInBlocks) {
  test::TempHome home;
  // The explicit length keeps the zero byte; without it the string would end after "ab".
  test::WriteFile(home.Cwd() / "data.bin", std::string("ab\0cd", 5));
  InFile in(WinPath("data.bin"));
  EXPECT_EQ(in.Size(), 5u);
  char buffer[4];
  // Five bytes through a four-byte buffer come as 4, then 1, then 0. A short count is no error,
  // and 0 marks the end.
  EXPECT_EQ(in.Read(buffer, 4), 4u);
  EXPECT_EQ(std::string(buffer, 4), std::string("ab\0c", 4));
  EXPECT_EQ(in.Read(buffer, 4), 1u);
  EXPECT_EQ(in.Read(buffer, 4), 0u);
}

TEST(TextReaderLines, LineRules) {
  test::TempHome home;
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  // LF ends a line, and a final LF opens no further one. CR is dropped wherever it stands, so
  // "2.3\r4" reads as "2.34". Ctrl-Z (0x1A) within a line skips to the next LF and reading goes
  // on, but at the start of a line, or met again while skipping, it ends the text. The literals
  // are split after \x1A because a hex escape would swallow following hex digits such as "abc".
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
      {"2.3\x1A"
       "abc\n2.4",
       {"2.3", "2.4"}},
      {"2.3\x1A"
       "ab\x1A"
       "c\n2.4",
       {"2.3"}},  // a further Ctrl-Z while skipping
      {"\x1A"
       "2.3\n",
       {}},                         // Ctrl-Z where the text begins
      {"2.3\n\x1A\n2.4", {"2.3"}},  // ... or where a line begins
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
  // The first of the 70000 CR LF pairs ends the "2.3" line and the other 69999 give blank lines: 1
  // + 1 + 69999 = 70001.
  ASSERT_EQ(lines.size(), 70001u);
  EXPECT_EQ(lines[0], longLine);
  EXPECT_EQ(lines[1], "2.3");
  EXPECT_EQ(lines.back(), "");
}

TEST(TextReaderLines, ReadLineAtTheEndGivesEmptyText) {
  test::TempHome home;
  test::WriteFile(home.Cwd() / "v.txt", "1\n");
  TextReader r(WinPath("v.txt"));
  EXPECT_EQ(r.ReadLine(), "1");
  EXPECT_TRUE(r.AtEnd());
  // Reading past the end neither throws nor repeats the last line, so only AtEnd tells this empty
  // text from a blank line.
  EXPECT_EQ(r.ReadLine(), "");
}

TEST(AtomicFile, LinksAreWrittenThroughAndStay) {
  test::TempHome home;
  const fs::path game = home.DriveC() / "Games" / "WoW";
  const fs::path shared = home.Root() / "shared";
  test::WriteFile(shared / "realmlist.wtf", "set realmlist old");
  fs::create_directories(game);
  struct Case {
    const char* name;
    std::function<void()> makeLink;  // realmlist.wtf in the game folder
    fs::path finalTarget;
  } cases[] = {
      {"relative link",
       [&] { fs::create_symlink("../../../../shared/realmlist.wtf", game / "realmlist.wtf"); },
       shared / "realmlist.wtf"},
      {"absolute link to a link",
       [&] {
         fs::create_symlink(shared / "realmlist.wtf", shared / "current.wtf");
         fs::create_symlink(shared / "current.wtf", game / "realmlist.wtf");
       },
       shared / "realmlist.wtf"},
      {"dangling link",
       [&] { fs::create_symlink("../../../../shared/new.wtf", game / "realmlist.wtf"); },
       shared / "new.wtf"},
  };
  for (const Case& c : cases) {
    // fs::remove takes away the link, not its target, and merely returns false when nothing is
    // there, as in the first round. Each case thus starts from the same files.
    fs::remove(game / "realmlist.wtf");
    fs::remove(shared / "current.wtf");
    fs::remove(shared / "new.wtf");
    test::WriteFile(shared / "realmlist.wtf", "set realmlist old");
    c.makeLink();
    // The count expected after the write. A dangling link gets its target created, which adds one:
    // the third case starts with realmlist.wtf alone and expects 1 + 1 = 2, while the second
    // already has 2 and keeps them.
    const auto sharedBefore = FolderEntries(shared).size() + (fs::exists(c.finalTarget) ? 0 : 1);

    WriteWholeFile(WinPath("C:\\Games\\WoW\\realmlist.wtf"), "set realmlist kelvarra.cz");
    EXPECT_TRUE(fs::is_symlink(game / "realmlist.wtf")) << c.name;
    EXPECT_EQ(test::ReadFile(c.finalTarget), "set realmlist kelvarra.cz") << c.name;
    EXPECT_EQ(FolderEntries(game), std::vector<std::string>{"realmlist.wtf"}) << c.name;
    EXPECT_EQ(FolderEntries(shared).size(), sharedBefore) << c.name;  // no temporary left

    // The block copy and the platform's own files take the same way.
    {
      OutFile out(WinPath("C:\\Games\\WoW\\realmlist.wtf"));
      out.Write("copy", 4);
      out.Commit();
    }
    EXPECT_EQ(test::ReadFile(c.finalTarget), "copy") << c.name;
    ReplaceFileAtomically(HostPath((game / "realmlist.wtf").string()), "store");
    EXPECT_TRUE(fs::is_symlink(game / "realmlist.wtf")) << c.name;
    EXPECT_EQ(test::ReadFile(c.finalTarget), "store") << c.name;
  }

  // A read-only file behind a link is refused like any read-only file.
  fs::permissions(shared / "new.wtf", fs::perms(0444));
  // The game folder still holds the link of the last case, which now leads to the read-only
  // new.wtf.
  EXPECT_EQ(CodeOf([] { WriteWholeFile(WinPath("C:\\Games\\WoW\\realmlist.wtf"), "x"); }), 5);
  EXPECT_EQ(test::ReadFile(shared / "new.wtf"), "store");
  // A loop of links ends as an error, not a hang.
  fs::create_symlink("loop-b", game / "loop-a");
  fs::create_symlink("loop-a", game / "loop-b");
  EXPECT_NE(CodeOf([] { WriteWholeFile(WinPath("C:\\Games\\WoW\\loop-a"), "x"); }), 0);
}

TEST(AtomicFile, SharedGameFolderRewritesWritableFilesInPlace) {
  test::TempHome home;
  // A game folder the player may not add files to, with its realmlist files opened to
  // everyone, as some shared installs are set up; one file of it stays read-only.
  const fs::path game = home.Root() / "shared-game";
  // One byte longer than the 25-byte text that replaces it. A rewrite in place that did not cut
  // the file would leave the final "g" behind.
  test::WriteFile(game / "realmlist.wtf", "set realmlist old and long");
  test::WriteFile(game / "WoW473519.wtf", "set realmlist old");
  test::WriteFile(game / "Config.wtf", "locked");
  fs::permissions(game / "realmlist.wtf", fs::perms(0666));
  fs::permissions(game / "WoW473519.wtf", fs::perms(0666));
  fs::permissions(game / "Config.wtf", fs::perms(0444));
  // Without write permission on the folder no temporary can be created or renamed there, which
  // leaves rewriting the file itself as the only way.
  fs::permissions(game, fs::perms(0555));
  // The unprivileged account has to pass through this folder to reach the game files.
  fs::permissions(home.Root(), fs::perms(0755));
  const ino_t before = Inode(game / "realmlist.wtf");
  const std::string folder = game.string() + "/";

  // As root each body runs in a child process, so only its exit code comes back; variables it
  // changed would keep their old values here.
  const int realmlist = AsUnprivilegedUser([&] {
    return CodeOf(
        [&] { WriteWholeFile(WinPath(folder + "realmlist.wtf"), "set realmlist kelvarra.cz"); });
  });
  const int copy = AsUnprivilegedUser([&] {
    return CodeOf([&] {
      OutFile out(WinPath(folder + "WoW473519.wtf"));
      out.Write("set realmlist ", 14);
      out.Write("kelvarra.cz", 11);
      out.Commit();
    });
  });
  // With no temporary beside the file, the bytes still have to wait for Commit. If "half" went
  // straight into the file, the content check below would fail.
  const int abandoned = AsUnprivilegedUser([&] {
    return CodeOf([&] {
      OutFile out(WinPath(folder + "WoW473519.wtf"));
      out.Write("half", 4);
    });  // never committed
  });
  const int readOnly = AsUnprivilegedUser(
      [&] { return CodeOf([&] { WriteWholeFile(WinPath(folder + "Config.wtf"), "x"); }); });
  const int created = AsUnprivilegedUser(
      [&] { return CodeOf([&] { WriteWholeFile(WinPath(folder + "new.wtf"), "x"); }); });

  EXPECT_EQ(realmlist, 0);
  EXPECT_EQ(copy, 0);
  EXPECT_EQ(abandoned, 0);
  EXPECT_EQ(readOnly, 5);
  // Rewriting in place helps only files that exist. A new one needs the folder, whose refusal
  // gives access denied.
  EXPECT_EQ(created, 5);
  EXPECT_EQ(test::ReadFile(game / "realmlist.wtf"), "set realmlist kelvarra.cz");
  EXPECT_EQ(test::ReadFile(game / "WoW473519.wtf"), "set realmlist kelvarra.cz");
  EXPECT_EQ(test::ReadFile(game / "Config.wtf"), "locked");
  EXPECT_EQ(Inode(game / "realmlist.wtf"), before);  // the same file, rewritten
  EXPECT_EQ(FolderEntries(game),
            (std::vector<std::string>{"Config.wtf", "WoW473519.wtf", "realmlist.wtf"}));
  fs::permissions(game, fs::perms(0755));  // so that the home can be removed
}

TEST(AtomicFile, BytesAndTheRenameAreFlushed) {
  test::TempHome home;
  auto& spy = test::FsyncSpy::Get();
  const fs::path file = home.DriveC() / "realmlist.wtf";
  test::WriteFile(file, "old");
  const ino_t before = Inode(file);

  spy.Clear();
  WriteWholeFile(WinPath("C:\\realmlist.wtf"), "new");
  EXPECT_NE(Inode(file), before);  // replaced by a rename
  EXPECT_TRUE(spy.WasSynced(file.c_str()));
  // A rename changes the folder, not the file, so the folder needs its own flush for the new entry
  // to outlast a crash.
  EXPECT_TRUE(spy.WasSynced(home.DriveC().c_str()));

  // A flush that fails is a failed write: the old content stays, nothing is left over.
  spy.FailWith(EIO);
  const int code = CodeOf([] { WriteWholeFile(WinPath("C:\\realmlist.wtf"), "newer"); });
  EXPECT_THROW(ReplaceFileAtomically(HostPath(file.string()), "newer"), std::system_error);
  // The failure stays on for both writes above and the spy is shared, so it is switched off before
  // the checks and before other tests flush anything.
  spy.FailWith(0);
  EXPECT_EQ(code, IoError::CodeFromErrno(EIO));
  EXPECT_EQ(test::ReadFile(file), "new");
  EXPECT_EQ(FolderEntries(home.DriveC()), std::vector<std::string>{"realmlist.wtf"});
}
