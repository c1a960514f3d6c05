#pragma once
// What the update tests share: a private home, the loopback web server, a recording
// `wine` on PATH, minisign keys made for this test run and a main window that answers
// from a script.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/constants.h"
#include "core/state.h"
#include "platform/store/registry.h"
#include "tests/support/fake_window.h"
#include "tests/support/loopback_server.h"
#include "tests/support/test_env.h"
#include "tests/support/wine_standin.h"

namespace kv::test {

// A minisign key pair without a password, made with the real tool.
struct SigningKey {
  std::filesystem::path pub;
  std::filesystem::path key;

  static SigningKey Make(const std::filesystem::path& dir, const std::string& name) {
    SigningKey k{dir / (name + ".pub"), dir / (name + ".key")};
    Run("minisign -G -W -p '" + k.pub.string() + "' -s '" + k.key.string() + "'");
    return k;
  }
  // Writes `file`.minisig with that trusted comment (prehashed; `options` "-l" makes the
  // legacy form).
  void Sign(const std::filesystem::path& file, const std::string& comment,
            const std::string& options = "") const {
    Run("minisign -S " + options + " -s '" + key.string() + "' -m '" + file.string() + "' -t '" +
        comment + "'");
  }
  // Publishes a release as the administrators do (scripts/publish) under `site`/client:
  // `files` are the client's Windows installer and Linux package, or the pack's installer,
  // each with its signature, and the version files.
  void Publish(const std::string& kind, const std::vector<std::filesystem::path>& files,
               const std::string& version, const std::filesystem::path& site) const {
    std::string command =
        "'" + Python() + "' '" + (SourceDir() / "scripts" / "publish").string() + "' " + kind;
    for (const auto& file : files) command += " '" + file.string() + "'";
    Run(command + " '" + version + "' '" + key.string() + "' '" + site.string() + "'");
  }
  // The key's base64 line, the form the store keeps.
  std::string PublicLine() const {
    std::ifstream in(pub);
    std::string line;
    std::getline(in, line);
    std::getline(in, line);
    return line;
  }

  static void Run(const std::string& command) {
    if (std::system((command + " </dev/null >/dev/null 2>&1").c_str()) != 0)
      throw std::runtime_error("failed: " + command);
  }
};

// Trusts a key the way a user would: "PublicKey" under SettingsRoot\aktualizace.
inline void TrustKey(const std::string& text) {
  TRegistry reg(KEY_WRITE);
  reg.SetRootKey(RootKey::CurrentUser);
  if (!reg.OpenKey(SettingsKey("aktualizace"), true))
    throw std::runtime_error("cannot open the key");
  reg.WriteString("PublicKey", text);
}

// How a published installer is signed: as scripts/publish does, or not quite.
enum class Signed { Valid, Missing, WrongKey, Tampered, OtherVersion, OtherInstaller };

class UpdateTest : public ::testing::Test {
 protected:
  static inline std::filesystem::path keyDir;
  static inline SigningKey goodKey, otherKey;

  static void SetUpTestSuite() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kvkeys-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    keyDir = pattern;
    goodKey = SigningKey::Make(keyDir, "good");
    otherKey = SigningKey::Make(keyDir, "other");
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    std::filesystem::remove_all(keyDir, ec);
  }

  TempHome home;
  LoopbackServer server;
  WineStandIn wine{home.Root()};
  OpenerStandIn opener{home.Root()};
  FakeWindow window;
  LauncherState state;

  void SetUp() override { TrustKey(goodKey.PublicLine()); }

  // Publishes an installer at `urlPath` (padded to `size` bytes) offered as `version`, with
  // its signature as `how` says, through scripts/publish; the version file then names
  // `version`. For the client's Linux package the Windows installer is published beside it.
  void PublishInstaller(const std::string& urlPath, const std::string& version,
                        Signed how = Signed::Valid, std::size_t size = 0) const {
    const bool client = urlPath == kClientPackage;
    std::string bytes = Release(client ? "client" : "pack", "installer " + urlPath, size).back();
    const auto file = server.Overlay() / std::filesystem::path(urlPath).relative_path();
    const std::string versionFile =
        client ? "/client/linux/aktualizace.txt" : "/client/aktualizacePack.txt";
    const SigningKey& key = how == Signed::WrongKey ? otherKey : goodKey;
    if (how == Signed::OtherInstaller) {
      // The other kind's validly signed file, copied in place of this one with its signature.
      const auto scratch = home.Root() / "other-site";
      const std::string otherKind = client ? "pack" : "client";
      key.Publish(otherKind, ReleaseFiles(otherKind, "other", 0), version, scratch);
      const auto other =
          scratch / "client" / (client ? "KvRClientPack.exe" : "linux/aktualizace.deb");
      std::filesystem::create_directories(file.parent_path());
      std::filesystem::copy_file(other, file, std::filesystem::copy_options::overwrite_existing);
      std::filesystem::copy_file(other.string() + ".minisig", file.string() + ".minisig",
                                 std::filesystem::copy_options::overwrite_existing);
    } else {
      // An older signed installer offered as the new version is a downgrade.
      key.Publish(client ? "client" : "pack",
                  ReleaseFiles(client ? "client" : "pack", "installer " + urlPath, size),
                  how == Signed::OtherVersion ? "0.9" : version, server.Overlay());
    }
    server.Put(versionFile, version + "\r\n");
    if (how == Signed::Missing) std::filesystem::remove(file.string() + ".minisig");
    if (how == Signed::Tampered) WriteFile(file, bytes + " with something added");
  }

  static constexpr const char* kClientPackage = "/client/linux/aktualizace.deb";

  // The contents of a release of `kind`: for the client a Windows installer and a Linux
  // package, for the pack its installer; each begins as its kind of file does, then `text`,
  // padded to `size` bytes.
  static std::vector<std::string> Release(const std::string& kind, const std::string& text,
                                          std::size_t size) {
    std::vector<std::string> contents = {"MZ " + text};
    if (kind == "client") contents.push_back("!<arch>\n" + text);
    for (std::string& bytes : contents)
      if (bytes.size() < size) bytes.resize(size, '\0');
    return contents;
  }
  // The same, written to files to publish.
  std::vector<std::filesystem::path> ReleaseFiles(const std::string& kind, const std::string& text,
                                                  std::size_t size) const {
    std::vector<std::filesystem::path> files;
    for (const std::string& bytes : Release(kind, text, size)) {
      files.push_back(home.Root() / ("to-publish-" + std::to_string(files.size())));
      WriteFile(files.back(), bytes);
    }
    return files;
  }

  // The private temporary folder on the host.
  std::filesystem::path TempDir() const {
    return home.Root() / "cache" / "kelvarra-client" / "Temp";
  }

  // An installed pack: GameFolder with KvR.txt holding `bytes`.
  void InstallPack(const std::string& bytes) {
    state.GameFolder = "C:\\Games\\WoW\\";
    WriteFile(home.DriveC() / "Games" / "WoW" / "Interface" / "AddOns" / "KvR.txt", bytes);
  }
};

}  // namespace kv::test
