// The registry class on its real store files: the per-user file, the prefix's system.reg
// and the steps a batch makes beside them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/desktop/autostart.h"
#include "platform/store/registry.h"
#include "platform/store/registry_batch.h"
#include "platform/store/wine_registry_format.h"
#include "tests/support/store_seed.h"
#include "tests/support/test_env.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::RegistryErrorOf;
using test::WriteFile;

// Drives TRegistry against store files under a temporary home and checks both what it returns and
// the text it leaves on disk. A test either writes through one TRegistry and reads back through
// another, or lays down Wine registry text by hand and opens it, so the file is the state the
// objects share. Refusals show up as a false result or as an error whose message is compared word
// for word. The last test wraps writes in RegistryBatch and follows the order of its steps through
// a log vector.
const std::string kHeader = "WINE REGISTRY Version 2\n";

class Registry : public ::testing::Test {
 protected:
  // gtest builds a new fixture, and with it a new home, for each test; checks that a store file
  // does not exist yet depend on that.
  test::TempHome home;
};

TEST_F(Registry, ValuesOfEachTypeRoundTripThroughTheFile) {
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Test\\", true));
    reg.WriteString("s", A("Příliš žluťoučký kůň"));
    reg.WriteInteger("i", -5);
    reg.WriteBool("b", true);
    reg.WriteString("s", "replaced");
  }
  const reg::File file = reg::Parse(ReadFile(home.UserReg()));
  // The key was opened with a leading and a trailing backslash, but is stored once without either,
  // and its parent "Software" gets no entry of its own.
  ASSERT_EQ(file.keys.size(), 1u);
  EXPECT_EQ(file.keys[0].path, "Software\\Test");
  // Four writes give three values, because the second write of "s" replaces the first instead of
  // adding a duplicate.
  EXPECT_EQ(file.keys[0].values.size(), 3u);

  TRegistry reg(KEY_READ);
  ASSERT_TRUE(reg.OpenKey("\\Software\\Test", false));
  EXPECT_EQ(reg.ReadString("s"), "replaced");
  EXPECT_EQ(reg.ReadInteger("i"), -5);
  EXPECT_TRUE(reg.ReadBool("b"));
  EXPECT_TRUE(reg.ValueExists("i"));
  EXPECT_FALSE(reg.ValueExists("none"));
  // A missing string reads as empty, whereas ReadInteger and ReadBool raise an error for a missing
  // value.
  EXPECT_EQ(reg.ReadString("none"), "");
}

// A store path that names a pipe, a device or a socket is refused with the read error at
// once: a pipe nobody writes to would otherwise block the read for good.
TEST_F(Registry, AStoreThatIsNoPlainFileIsRefusedAtOnce) {
  const std::string path = home.UserReg().string();
  // The calls that make the pipe, link and socket do not create parent directories.
  fs::create_directories(home.UserReg().parent_path());
  const struct {
    const char* kind;
    std::function<void()> make;
  } cases[] = {
      {"pipe", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
      {"device", [&] { fs::create_symlink("/dev/zero", path); }},
      {"socket",
       [&] {
         const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         // sun_path is a small fixed array; the size must be strictly less so that strcpy's
         // terminating zero fits too.
         ASSERT_LT(path.size(), sizeof address.sun_path);
         std::strcpy(address.sun_path, path.c_str());
         ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
         // Closing the descriptor does not remove the name that bind created, so the path still
         // names a socket for the read.
         close(fd);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // Each way of making the node fails if the path already exists. For the device case this
    // removes the link, not /dev/zero itself.
    fs::remove(path);
    c.make();
    // The read runs on its own thread so the test can give up on it. The future's destructor waits
    // for the task, so a stuck read has to be released before the test may return.
    auto read = std::async(std::launch::async, [] {
      return RegistryErrorOf([] {
        TRegistry reg(KEY_READ);
        reg.OpenKey("\\Software\\quillbyte\\Kelvarra client pack\\wow", false);
      });
    });
    const bool ended = read.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // A read stuck in the pipe ends once a writer comes and goes.
    if (!ended) close(open(path.c_str(), O_WRONLY | O_NONBLOCK));
    ASSERT_TRUE(ended) << "the read did not end";
    EXPECT_EQ(read.get(), "Cannot read the registry file '" + path + "': not a regular file");
  }
  fs::remove(path);
}

TEST_F(Registry, CzechTextIsUnicodeInTheFile) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(A("\\Software\\quillbyte\\Kelvarra client pack\\umístění"), true));
  reg.WriteString(A("umístění"), A("C:\\Hry\\Čeština"));
  const std::string text = ReadFile(home.UserReg());
  // Letters outside ASCII become \x and four hex digits: í is U+00ED and ě is U+011B. Backslashes
  // between the key's parts are doubled.
  EXPECT_NE(
      text.find("[Software\\\\quillbyte\\\\Kelvarra client pack\\\\um\\x00edst\\x011bn\\x00ed] "),
      std::string::npos)
      << text;
  // The fixed width of four digits matters here: Č is written \x010c, and the e after it, itself a
  // hex digit, is the next letter of the word.
  EXPECT_NE(text.find("\"um\\x00edst\\x011bn\\x00ed\"=\"C:\\\\Hry\\\\\\x010ce\\x0161tina\"\n"),
            std::string::npos)
      << text;
}

TEST_F(Registry, KeyAndValueNamesIgnoreCaseIncludingCzechLetters) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(A("\\Software\\Kvr\\umístění"), true));
  reg.WriteString(A("umístění"), "a");
  reg.WriteInteger("Boolean", 1);

  TRegistry other;
  ASSERT_TRUE(other.OpenKey(A("\\SOFTWARE\\KVR\\UMÍSTĚNÍ\\"), false));
  EXPECT_EQ(other.ReadString(A("UMÍSTĚNÍ")), "a");
  EXPECT_TRUE(other.ValueExists("boolean"));
  EXPECT_TRUE(other.ReadBool("BOOLEAN"));
  other.WriteString(A("UMÍSTĚNÍ"), "b");  // replaces, keeps the first spelling
  // reg was opened before the other object wrote, yet must see "b", so an open key may not serve
  // an old copy of its values.
  EXPECT_EQ(reg.ReadString(A("umístění")), "b");
  const std::string text = ReadFile(home.UserReg());
  // \x00cd is the capital Í, which could be in the file only if the later spelling had been
  // stored.
  EXPECT_EQ(text.find("UM\\x00cd"), std::string::npos) << text;
  EXPECT_TRUE(other.DeleteValue("BOOLEAN"));
  EXPECT_FALSE(reg.ValueExists("Boolean"));
  // Deleting a value that is already gone returns false and raises nothing.
  EXPECT_FALSE(reg.DeleteValue("Boolean"));
}

TEST_F(Registry, KeysOpenFromTheRootAndACreatedKeyPersistsAtOnce) {
  TRegistry reg;
  // Opening without the create flag must not bring the store file into being either.
  EXPECT_FALSE(reg.OpenKey("\\Software\\A\\B", false));
  EXPECT_FALSE(fs::exists(home.UserReg()));
  ASSERT_TRUE(reg.OpenKey("\\Software\\A\\B", true));
  EXPECT_TRUE(fs::exists(home.UserReg()));
  EXPECT_NE(ReadFile(home.UserReg()).find("[Software\\\\A\\\\B] "), std::string::npos);

  TRegistry other(KEY_READ);
  EXPECT_TRUE(other.OpenKey("\\Software\\A", false));  // an ancestor exists implicitly
  EXPECT_TRUE(other.OpenKey("\\software\\a\\b\\", false));
  // A failed open leaves the former key current.
  reg.WriteString("v", "in B");
  EXPECT_FALSE(reg.OpenKey("\\Software\\A\\Missing", false));
  EXPECT_EQ(reg.ReadString("v"), "in B");
}

TEST_F(Registry, StringTypesAndErrorsByValueType) {
  WriteFile(home.UserReg(), kHeader +
                                "\n[Software\\\\T]\n"
                                "\"S\"=\"text\"\n"
                                "\"E\"=str(2):\"%WINDIR%\\\\x\"\n"
                                "\"H\"=hex(2):41,00,42,00,00,00\n"
                                "\"D\"=dword:00000002\n"
                                "\"B\"=hex:01,00,00,00\n"
                                "\"M\"=str(7):\"a\\000b\\000\"\n");
  TRegistry reg(KEY_READ);
  ASSERT_TRUE(reg.OpenKey("\\Software\\T", false));
  EXPECT_EQ(reg.ReadString("E"), "%WINDIR%\\x");  // unexpanded
  // The bytes are UTF-16 with the low byte first: 41,00 is A, 42,00 is B, and the closing 00,00 is
  // not part of the result.
  EXPECT_EQ(reg.ReadString("H"), "AB");
  EXPECT_TRUE(reg.ReadBool("D"));  // any non-zero value is true
  EXPECT_EQ(reg.ReadInteger("D"), 2);

  // The stored type decides, not the content: "B" holds four bytes like an integer would, but is
  // binary, so reading it as a flag is refused. A missing value gives a different message from one
  // of the wrong type.
  const struct {
    std::function<void()> read;
    std::string message;
  } cases[] = {
      {[&] { reg.ReadString("D"); }, "Invalid data type for 'D'"},
      {[&] { reg.ReadString("B"); }, "Invalid data type for 'B'"},
      {[&] { reg.ReadString("M"); }, "Invalid data type for 'M'"},
      {[&] { reg.ReadInteger("S"); }, "Invalid data type for 'S'"},
      {[&] { reg.ReadBool("B"); }, "Invalid data type for 'B'"},
      {[&] { reg.ReadInteger("Missing"); }, "Failed to get data for 'Missing'"},
      {[&] { reg.ReadBool(A("Počet")); }, A("Failed to get data for 'Počet'")},
  };
  for (const auto& c : cases) EXPECT_EQ(RegistryErrorOf(c.read), c.message);
}

TEST_F(Registry, AccessMasksAndTheMachineRootRefuseWrites) {
  {
    TRegistry full;
    ASSERT_TRUE(full.OpenKey("\\Software\\T", true));
    full.WriteString("v", "kept");
  }
  const std::string before = ReadFile(home.UserReg());

  TRegistry readOnly(KEY_READ);
  ASSERT_TRUE(readOnly.OpenKey("\\Software\\T", false));
  TRegistry writeOnly(KEY_WRITE);
  ASSERT_TRUE(writeOnly.OpenKey("\\Software\\T", false));
  TRegistry machine;
  machine.SetRootKey(RootKey::LocalMachine);

  EXPECT_EQ(RegistryErrorOf([&] { readOnly.WriteString("v", "x"); }), "Failed to set data for 'v'");
  EXPECT_EQ(RegistryErrorOf([&] { readOnly.WriteBool("n", true); }), "Failed to set data for 'n'");
  // A refused delete returns false, while a refused write raises an error.
  EXPECT_FALSE(readOnly.DeleteValue("v"));
  // Without read access an existing value looks the same as a missing one, here and in the error
  // of the read below.
  EXPECT_FALSE(writeOnly.ValueExists("v"));
  EXPECT_EQ(RegistryErrorOf([&] { writeOnly.ReadString("v"); }), "Failed to get data for 'v'");
  EXPECT_FALSE(machine.OpenKey("\\Software\\New", true));
  EXPECT_EQ(RegistryErrorOf([&] { machine.WriteInteger("i", 1); }), "Failed to set data for 'i'");
  EXPECT_EQ(ReadFile(home.UserReg()), before);
  // The refused machine writes must not leave an empty system.reg behind.
  EXPECT_FALSE(fs::exists(home.Prefix() / "system.reg"));
}

TEST_F(Registry, MachineKeysComeFromThePrefixIn32BitView) {
  const std::string wow = "\\SOFTWARE\\Blizzard Entertainment\\World of Warcraft";
  // The names are in the file's escaped form: four backslashes in the source are two in the file
  // and one in the key path.
  const struct {
    std::string arch;
    std::string keyInFile;
  } cases[] = {
      {"win64", "Software\\\\Wow6432Node\\\\Blizzard Entertainment\\\\World of Warcraft"},
      {"win32", "Software\\\\Blizzard Entertainment\\\\World of Warcraft"},
  };
  for (const auto& c : cases) {
    // The other view holds a decoy that a 32-bit program must not see.
    const std::string decoy =
        c.arch == "win64"
            ? "Software\\\\Blizzard Entertainment\\\\World of Warcraft"
            : "Software\\\\Wow6432Node\\\\Blizzard Entertainment\\\\World of Warcraft";
    // Both keys are present in both cases, so the #arch line must settle which one is opened:
    // win64 sends the path to Wow6432Node, win32 takes it as it stands.
    WriteFile(home.Prefix() / "system.reg",
              kHeader + ";; All keys relative to \\\\Machine\n\n#arch=" + c.arch + "\n\n[" +
                  c.keyInFile +
                  "] 1700000000\n#time=1\n\"InstallPath\"=\"C:\\\\Hry\\\\WoW\\\\\"\n\n[" + decoy +
                  "] 1700000000\n\"InstallPath\"=\"decoy\"\n");
    TRegistry reg(KEY_READ);
    reg.SetRootKey(RootKey::LocalMachine);
    ASSERT_TRUE(reg.OpenKey(wow, false)) << c.arch;
    EXPECT_EQ(reg.ReadString("InstallPath"), "C:\\Hry\\WoW\\") << c.arch;
    // The same object is switched to the user's root, where this path must not be found.
    reg.SetRootKey(RootKey::CurrentUser);
    EXPECT_FALSE(reg.OpenKey(wow, false));
  }
  fs::remove(home.Prefix() / "system.reg");
  TRegistry reg(KEY_READ);
  reg.SetRootKey(RootKey::LocalMachine);
  EXPECT_FALSE(reg.OpenKey(wow, false));
}

// Steps outside the store (the desktop's autostart entry) go with the batch's commit: made by
// the outermost commit, dropped with a batch that ends without one, and a failing step stops
// the commit, undoes the steps before it and is named. The registry itself has no side
// effects: the start-up value written through it alone leaves the desktop's entry alone.
TEST_F(Registry, BatchStepsAreMadeWithTheCommitOrNotAtAll) {
  std::vector<std::string> made;
  // Builds a step that logs its name when run and returns an undo that logs "undo" and the name.
  // The name and flag are captured by copy because the step runs after this call has returned; a
  // failing step throws before it logs.
  const auto step = [&made](const std::string& what, bool fails = false) {
    return [&made, what, fails]() -> RegistryBatch::Undo {
      if (fails) throw std::runtime_error(what + " failed");
      made.push_back(what);
      return [&made, what] { made.push_back("undo " + what); };
    };
  };
  {
    RegistryBatch dropped;
    dropped.Also("a", step("a"));
  }
  {
    RegistryBatch outer;
    {
      RegistryBatch inner;
      inner.Also("b", step("b"));
    }  // ends without Commit: its step goes
    RegistryBatch inner;
    inner.Also("c", step("c"));
    inner.Commit();
    // The inner commit only hands "c" to the outer batch, which runs it before its own "d".
    EXPECT_TRUE(made.empty());  // the outer batch alone stores
    outer.Also("d", step("d"));
    outer.Commit();
  }
  EXPECT_EQ(made, (std::vector<std::string>{"c", "d"}));

  made.clear();
  const char* key = "\\Software\\Steps";
  // "first" runs, "second" throws, and "first" is undone. The error carries the name given to
  // Also, not the exception's own text.
  EXPECT_EQ(RegistryErrorOf([&] {
              RegistryBatch batch;
              TRegistry reg;
              ASSERT_TRUE(reg.OpenKey(key, true));
              reg.WriteString("v", "x");
              batch.Also("first", step("first"));
              batch.Also("second", step("second", true));
              batch.Commit();
            }),
            "Failed to set data for 'second'");
  EXPECT_EQ(made, (std::vector<std::string>{"first", "undo first"}));
  TRegistry reg;
  // The key was created inside the failed batch, so it must be gone along with its value.
  EXPECT_FALSE(reg.OpenKey(key, false));

  ASSERT_TRUE(reg.OpenKey("\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", true));
  reg.WriteString("ClientKvR", "C:\\Kelvarra\\kelvarra-client");
  EXPECT_FALSE(fs::exists(AutostartFile().str()));
  TRegistry readOnly(KEY_READ);
  ASSERT_TRUE(readOnly.OpenKey("\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", false));
  // The delete that succeeds next proves that this refused one left the value in place.
  EXPECT_FALSE(readOnly.DeleteValue("ClientKvR"));
  EXPECT_TRUE(reg.DeleteValue("CLIENTKVR"));
  EXPECT_FALSE(reg.DeleteValue("ClientKvR"));
}

}  // namespace
}  // namespace kv
